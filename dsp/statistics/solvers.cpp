// Iterative root solvers: one real root (Laguerre, then Newton, from four
// starts inside the root bounds), one complex root (Laguerre with Newton
// polishing), and all roots by repeated solving and deflation.
#include "poly.hpp"
#include "statistics.hpp"

#include <algorithm>
#include <cmath>

using namespace dsp;
using namespace dsp::poly;

namespace dsp {
namespace poly {

double spread(const double *c, int32_t n) {
    double cmax = 0.0;
    for (int32_t k = 0; k < n; ++k) cmax = std::max(cmax, std::fabs(c[k]));
    if (cmax == 0.0) return 1.0;
    const double floor = cmax * kEps;
    double cmin = cmax;
    for (int32_t k = 0; k < n; ++k) {
        const double a = std::fabs(c[k]);
        if (a >= floor && a < cmin) cmin = a;
    }
    return cmax / cmin;
}

cplx evaluate(const double *c, int32_t n, cplx z) {
    if (n <= 0) return 0.0;
    double pr = c[n - 1], pi = 0.0;
    for (int32_t k = n - 2; k >= 0; --k) {
        const double r = pr * z.real() - pi * z.imag() + c[k];
        pi = pr * z.imag() + pi * z.real();
        pr = r;
    }
    return cplx(pr, pi);
}

double evaluationScale(const double *c, int32_t n, double absZ) {
    double s = 0.0;
    for (int32_t k = n - 1; k >= 0; --k) s = s * absZ + std::fabs(c[k]);
    return s;
}

} // namespace poly
} // namespace dsp

namespace {

enum class Rule { Laguerre, Newton };

// Iterations per degree: real attempts, complex attempts with the per-part
// step test, and complex attempts in all.
constexpr int64_t kRealStepsPerDegree = 16;
constexpr int64_t kPartTestStepsPerDegree = 16;
constexpr int64_t kComplexStepsPerDegree = 20;
// A real step leaving the root bounds lands inside them instead, k/128 of
// the range from the bound it crossed after k such steps.
constexpr double kBoundSteps = 128.0;
// Squared relative step that counts as converged after the per-part test
// (eps²), and the squared step allowed per degree cubed of an attempt
// that did not converge (64·eps²).
constexpr double kConvergedSquaredStep = kEpsilon * kEpsilon;
constexpr double kLooseSquaredStep = 64.0 * kEpsilon * kEpsilon;
// Newton polishing of a deflated root: at most this many steps.
constexpr int kPolishSteps = 8;

// Rounding level of p at |z|: Horner's rule evaluates p within about
// 2N·eps·Σ|c_k||z|^k. A residual that small is as good as zero, whatever
// the coefficients' scale (the fixed residual bound alone rejects converged
// roots of polynomials with large coefficients or large roots).
double roundingLevel(const double *c, int32_t n, double absZ, double level) {
    return 2.0 * double(n) * level * evaluationScale(c, n, absZ);
}

// p, p' and p'' at x (a real or a complex argument).
template <typename T> void horner3(const double *c, int32_t n, T x, T &p, T &dp, T &ddp) {
    p = c[n - 1];
    dp = 0.0;
    T half = 0.0;
    for (int32_t k = n - 2; k >= 0; --k) {
        half = half * x + dp;
        dp = dp * x + p;
        p = p * x + c[k];
    }
    ddp = 2.0 * half;
}

// Upper bound of the positive real roots: 1 + (|m-|/|a|)^(1/k), with a the
// leading nonzero coefficient, k the count of leading coefficients of a's
// sign or zero, m- the most opposite-signed of the rest (none: 1).
// mirrored selects the bound for p(-x).
double positiveBound(const double *c, int32_t n, bool mirrored) {
    int32_t top = n - 1;
    while (top >= 0 && c[top] == 0.0) --top;
    if (top < 0) return 1.0;
    auto coef = [&](int32_t k) { return (mirrored && (k & 1)) ? -c[k] : c[k]; };
    const double a = coef(top);
    const bool positive = a > 0.0;
    int32_t k = top;
    while (k >= 0 && (coef(k) == 0.0 || (coef(k) > 0.0) == positive)) --k;
    if (k < 0) return 1.0;
    const int32_t leading = top - k;
    double worst = 0.0;
    for (int32_t j = k; j >= 0; --j) {
        const double v = coef(j);
        if (v != 0.0 && (v > 0.0) != positive) worst = std::max(worst, std::fabs(v));
    }
    return 1.0 + std::pow(worst / std::fabs(a), 1.0 / double(leading));
}

double realStep(const double *c, int32_t n, double x, Rule rule) {
    double p, dp, ddp;
    horner3(c, n, x, p, dp, ddp);
    if (p == 0.0) return 0.0;
    if (rule == Rule::Newton) return dp != 0.0 ? p / dp : p * kHuge;
    const double deg = double(n - 1);
    const double g = dp / p;
    const double h = g * g - ddp / p;
    const double s = (deg * h - g * g) * (deg - 1.0);
    double denom;
    if (s > 0.0)
        denom = g + (g >= 0.0 ? std::sqrt(s) : -std::sqrt(s));
    else
        denom = g;
    return denom != 0.0 ? deg / denom : kHuge;
}

struct RealProblem {
    const double *c;
    int32_t n;
    double lower, upper;
    double resTol; // N·u/4
};

bool realAttempt(const RealProblem &pb, double x, Rule rule, double &root) {
    const int64_t limit = kRealStepsPerDegree * int64_t(pb.n);
    const double range = pb.upper - pb.lower;
    int32_t replaced = 0;
    bool converged = false;
    double ratio = kHuge;
    for (int64_t it = 0; it < limit; ++it) {
        const double step = realStep(pb.c, pb.n, x, rule);
        double xn = x - step;
        if (xn > pb.upper) {
            xn = pb.upper - range * double(replaced) / kBoundSteps;
            ++replaced;
        } else if (xn < pb.lower) {
            xn = pb.lower + range * double(replaced) / kBoundSteps;
            ++replaced;
        }
        ratio = xn != 0.0 ? std::fabs(step / xn) : std::fabs(step) * kHuge;
        x = xn;
        if (ratio < kEps) {
            converged = true;
            break;
        }
    }
    const double level = converged ? kEps : kEps4;
    const double p = std::fabs(evaluate(pb.c, pb.n, x).real());
    // A point where p is down to its rounding level is a root as good as
    // the arithmetic allows, even where the steps stall without meeting the
    // step test (multiple or clustered roots).
    if (p <= roundingLevel(pb.c, pb.n, std::fabs(x), level)) {
        root = x;
        return true;
    }
    if (!converged && !(ratio < double(pb.n) * kEps4)) return false;
    const double residual = std::fabs(x) > 1.0 ? p / std::fabs(x) : p;
    if (!(residual < pb.resTol * level)) return false;
    root = x;
    return true;
}

// a / b; a divisor of squared modulus below the smallest normal double
// counts as a reciprocal of 1e100.
cplx guardedDiv(cplx a, cplx b) {
    const double m = b.real() * b.real() + b.imag() * b.imag();
    if (m < kSmallestNormal) return a * kHuge;
    return cplx(a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()) / m;
}

double clampedSq(double x) { return std::fabs(x) <= kHuge ? x * x : kHuge * kHuge; }

// Square root by modulus and half angle, parts clamped to ±1e100.
cplx clampedSqrt(cplx t) {
    const double r = std::sqrt(std::hypot(t.real(), t.imag()));
    const double phi = std::atan2(t.imag(), t.real()) * 0.5;
    return cplx(clampPart(r * std::cos(phi)), clampPart(r * std::sin(phi)));
}

cplx complexStep(const double *c, int32_t n, cplx z, Rule rule) {
    cplx p, dp, ddp;
    horner3(c, n, z, p, dp, ddp);
    if (p == cplx(0.0, 0.0)) return 0.0;
    if (rule == Rule::Newton) return guardedDiv(p, dp);
    const double deg = double(n - 1);
    const cplx g = guardedDiv(dp, p);
    const cplx h = g * g - guardedDiv(ddp, p);
    const cplx sq = clampedSqrt((deg - 1.0) * (deg * h - g * g));
    const cplx d1 = g + sq, d2 = g - sq;
    const cplx denom = std::norm(d1) >= std::norm(d2) ? d1 : d2;
    return guardedDiv(cplx(deg, 0.0), denom);
}

struct ComplexProblem {
    const double *c;
    int32_t n;
    double resTol; // N·u/4
};

bool complexAttempt(const ComplexProblem &pb, cplx z, Rule rule, bool final, cplx &root) {
    const int64_t n = pb.n;
    const int64_t partLimit = kPartTestStepsPerDegree * n;
    const int64_t limit = kComplexStepsPerDegree * n;
    bool converged = false;
    double ratio = kHuge;
    for (int64_t it = 0; it < limit; ++it) {
        const cplx step = complexStep(pb.c, pb.n, z, rule);
        const cplx zn = z - step;
        const double num = clampedSq(step.real()) + clampedSq(step.imag());
        const double den = clampedSq(zn.real()) + clampedSq(zn.imag());
        ratio = den != 0.0 ? num / den : num * kHuge;
        z = zn;
        if (it < partLimit) {
            const double rr = zn.real() != 0.0 ? std::fabs(step.real() / zn.real()) : std::fabs(step.real()) * kHuge;
            const double ri = zn.imag() != 0.0 ? std::fabs(step.imag() / zn.imag()) : std::fabs(step.imag()) * kHuge;
            if (rr < kEps && ri < kEps) {
                converged = true;
                break;
            }
        } else if (ratio < kConvergedSquaredStep) {
            converged = true;
            break;
        }
    }
    const double level = converged ? kEps : kEps4;
    const cplx p = evaluate(pb.c, pb.n, z);
    const double az = std::abs(z);
    // Down to the rounding level of p: accepted as it stands (see realAttempt).
    const double noise = roundingLevel(pb.c, pb.n, az, level);
    if (std::fabs(p.real()) <= noise && std::fabs(p.imag()) <= noise) {
        root = z;
        return true;
    }
    if (!converged) {
        const double allowed = final ? double(n) * kEps : double(n) * double(n) * double(n) * kLooseSquaredStep;
        if (!(ratio < allowed)) return false;
    }
    const cplx res = az > 1.0 ? p / az : p;
    const double tol = pb.resTol * level;
    if (!(std::fabs(res.real()) < tol && std::fabs(res.imag()) < tol)) return false;
    root = z;
    return true;
}

// The four starts from (re0, im0); the last attempt is final when asked.
bool complexSequence(const ComplexProblem &pb, cplx z0, Rule rule, bool lastFinal, cplx &root) {
    const double re1 = 1.5 * z0.real() + 1.0, im1 = 1.2 * z0.imag() + 1.2;
    const double re2 = -0.7444444444444445 * re1 - 3.0, im2 = -0.34444444444444444 * im1 - 5.0;
    const cplx starts[4] = {z0, cplx(re1, im1), cplx(re2, im2), cplx(im2, 0.987654321 * re2)};
    for (int s = 0; s < 4; ++s)
        if (complexAttempt(pb, starts[s], rule, lastFinal && s == 3, root)) return true;
    return false;
}

} // namespace

namespace dsp {
namespace poly {

int realRoot(const double *c, int32_t n, double x0, double &root) {
    if (n <= 0) {
        root = 0.0;
        return 0;
    }
    int32_t top = n - 1;
    while (top >= 0 && c[top] == 0.0) --top;
    if (top < 0) {
        // The zero polynomial vanishes at the start point.
        root = x0;
        return 0;
    }
    RealProblem pb{c, n, 0.0, 0.0, double(n) * spread(c, n) / 4.0};
    pb.upper = positiveBound(c, n, false);
    pb.lower = -positiveBound(c, n, true);
    const double starts[4] = {std::min(std::max(x0, pb.lower), pb.upper), (pb.lower + pb.upper) * 0.5, pb.lower,
                              pb.upper};
    for (Rule rule : {Rule::Laguerre, Rule::Newton})
        for (double s : starts)
            if (realAttempt(pb, s, rule, root)) return 0;
    return -1;
}

int complexRoot(const double *c, int32_t n, double re0, double im0, cplx &root, bool &isComplexRoot) {
    isComplexRoot = false;
    if (n <= 0) {
        root = 0.0;
        return 0;
    }
    const double u = spread(c, n);
    ComplexProblem pb{c, n, double(n) * u / 4.0};
    const cplx z0(re0, im0);
    cplx z;
    if (complexSequence(pb, z0, Rule::Laguerre, false, z)) {
        cplx polished;
        if (complexSequence(pb, z, Rule::Newton, false, polished)) z = polished;
    } else if (!complexSequence(pb, z0, Rule::Newton, true, z)) {
        return -1;
    }
    root = z;
    const double ratio = z.real() != 0.0 ? std::fabs(z.imag() / z.real()) : kHuge;
    isComplexRoot = c[0] != 0.0 && ratio >= pb.resTol * kEps;
    return 0;
}

void polishRoot(const double *c, int32_t n, cplx &z) {
    if (n < 2) return;
    double best = std::abs(evaluate(c, n, z));
    for (int it = 0; it < kPolishSteps && best > 0.0; ++it) {
        cplx p, dp, ddp;
        horner3(c, n, z, p, dp, ddp);
        if (dp == cplx(0.0, 0.0)) return;
        const cplx zn = z - p / dp;
        const double r = std::abs(evaluate(c, n, zn));
        if (!(r < best)) return;
        z = zn;
        best = r;
    }
}

int allRoots(const double *c, int32_t n, std::vector<cplx> &roots) {
    roots.clear();
    int32_t top = n - 1;
    while (top >= 0 && c[top] == 0.0) --top;
    if (top < 1) return 0;
    std::vector<double> a(size_t(top) + 1), q(size_t(top) + 1);
    for (int32_t k = 0; k <= top; ++k) a[size_t(k)] = c[k] / c[top];
    int32_t deg = top;
    while (deg >= 1) {
        cplx z;
        bool isComplexRoot;
        const int rc = complexRoot(a.data(), deg + 1, 0.0, 0.0, z, isComplexRoot);
        if (rc != 0) return rc;
        if (isComplexRoot && z.imag() != 0.0 && deg >= 2) {
            roots.push_back(cplx(z.real(), z.imag()));
            roots.push_back(cplx(z.real(), -z.imag()));
            // Divide by x² - s·x + t, dropping the remainder.
            const double s = 2.0 * z.real(), t = std::norm(z);
            q[size_t(deg - 2)] = a[size_t(deg)];
            if (deg >= 3) q[size_t(deg - 3)] = a[size_t(deg - 1)] + s * q[size_t(deg - 2)];
            for (int32_t k = deg - 4; k >= 0; --k)
                q[size_t(k)] = a[size_t(k + 2)] + s * q[size_t(k + 1)] - t * q[size_t(k + 2)];
            deg -= 2;
        } else {
            roots.push_back(cplx(z.real(), 0.0));
            // Divide by x - r, dropping the remainder.
            const double r = z.real();
            q[size_t(deg - 1)] = a[size_t(deg)];
            for (int32_t k = deg - 2; k >= 0; --k) q[size_t(k)] = a[size_t(k + 1)] + r * q[size_t(k + 1)];
            deg -= 1;
        }
        for (int32_t k = 0; k <= deg; ++k) a[size_t(k)] = q[size_t(k)];
    }
    // Deflation passes rounding on to the later roots: polish every root on
    // the whole polynomial (conjugates stay exact conjugates, real roots
    // stay real).
    for (int32_t k = 0; k <= top; ++k) a[size_t(k)] = c[k] / c[top];
    for (cplx &z : roots) polishRoot(a.data(), top + 1, z);
    return 0;
}

} // namespace poly
} // namespace dsp

extern "C" DSP_API int dsps_psolve(const dsp_object *poly, dsp_object *root, double x0) {
    if (isComplex(poly)) return -1;
    double r;
    if (realRoot(poly->data, pointCount(poly), x0, r) != 0) return -1;
    return stats::storeReal(root, r);
}

extern "C" DSP_API int dsps_pcsolve(const dsp_object *poly, dsp_object *root, double re0, double im0) {
    if (isComplex(poly)) return -1;
    cplx z;
    bool isComplexRoot;
    if (complexRoot(poly->data, pointCount(poly), re0, im0, z, isComplexRoot) != 0) return -1;
    // A real classification keeps the imaginary part stored behind the value.
    if (stats::shapeResult(root, 1, true) != 0) return -1;
    root->data[0] = z.real();
    root->data[1] = z.imag();
    root->complex = isComplexRoot ? 1 : 0;
    return 0;
}

namespace {

// The roots of v's polynomial, sorted, replace v.
int rootsReplacingPolynomial(dsp_object *v) {
    std::vector<cplx> roots;
    const int rc = allRoots(v->data, pointCount(v), roots);
    if (rc != 0) return rc;
    dsp_object sorted;
    dsp_init(&sorted);
    sorted.points = int32_t(roots.size());
    sorted.complex = 1;
    if (growDiscarding(&sorted) != 0) {
        dsp_destroy(&sorted);
        return -1;
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        sorted.data[2 * i] = roots[i].real();
        sorted.data[2 * i + 1] = roots[i].imag();
    }
    int out = dspi_sort(&sorted);
    if (out == 0) {
        sorted.delta = v->delta;
        out = dsp_copy(v, &sorted);
    }
    dsp_destroy(&sorted);
    return out;
}

} // namespace

extern "C" DSP_API int dspi_proots(dsp_object *v) {
    if (isComplex(v)) return -1;
    return guardAllocations(-1, [v] { return rootsReplacingPolynomial(v); });
}
