// Closed-form roots of polynomials of degree 1 to 5 (dsps_proots).
// Quadratic with the cancellation-free form, cubic by the trigonometric
// and Cardano forms, quartic by Ferrari's resolvent cubic, quintic by one
// iterated real root and the quartic of the quotient.
#include "poly.hpp"
#include "statistics.hpp"

#include <algorithm>
#include <cmath>

using namespace dsp;
using namespace dsp::poly;

namespace {

constexpr double kSqrt3Half = 0.8660254037844386;
// Rounding slack (8 eps) of the sign tests of the quartic factorisation.
constexpr double kSlack = 8.0 * kEpsilon;
// Largest backward error (|p(z)| over the scale of its rounding) accepted
// for the quartic's roots before other factorisations are tried.
constexpr double kQuarticBackwardTolerance = 1e-14;

// Roots in output order and whether the set is complex.
struct RootSet {
    cplx z[5];
    int count = 0;
    bool complexOut = false;
    void add(double re, double im) { z[count++] = cplx(re, im); }
};

// Insertion sort of a handful of values.
void sortAscending(double *v, int n) {
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j] < v[j - 1]; --j) std::swap(v[j], v[j - 1]);
}

double cbrtByLog(double x) { return x == 0.0 ? 0.0 : std::exp(std::log(x) / 3.0); }

// c0 + c1·x + c2·x², c2 != 0.
RootSet quadratic(double c0, double c1, double c2) {
    RootSet r;
    const double d = c1 * c1 - 4.0 * c2 * c0;
    if (d >= 0.0) {
        const double sd = std::sqrt(d);
        const double q = ((c1 > 0.0 ? -sd : sd) - c1) * 0.5;
        double a = q / c2;
        double b = q == 0.0 ? c0 : c0 / q;
        if (b < a) std::swap(a, b);
        r.add(a, 0.0);
        r.add(b, 0.0);
    } else {
        const double re = -c1 / (2.0 * c2);
        const double s = std::sqrt(-d) / std::fabs(2.0 * c2);
        r.add(re, -s);
        r.add(re, s);
        r.complexOut = true;
    }
    return r;
}

// c0 + c1·x + c2·x² + c3·x³, c3 != 0.
RootSet cubic(double c0, double c1, double c2, double c3) {
    RootSet r;
    const double a2 = c2 / c3, a1 = c1 / c3, a0 = c0 / c3;
    const double k = a2 / 3.0;
    const double b = a1 / 3.0 - k * k;
    const double d = (a1 / 2.0 - k * k) * k - a0 / 2.0;
    const double disc = d * d + b * b * b;
    if (disc <= 0.0) {
        double g = 0.0;
        if (b != 0.0) {
            // Rounding can carry the cosine argument just past ±1 (a double
            // root): keep it inside the domain of acos.
            const double arg = std::max(-1.0, std::min(1.0, d / std::sqrt(-b * b * b)));
            g = std::acos(arg) / 3.0;
        }
        const double h = 2.0 * std::sqrt(-b);
        r.add(-k - h * std::cos(g - kPi / 3.0), 0.0);
        r.add(-k - h * std::cos(g + kPi / 3.0), 0.0);
        r.add(h * std::cos(g) - k, 0.0);
        return r;
    }
    const double f = std::sqrt(disc);
    double G, H;
    if (d > 0.0) {
        H = cbrtByLog(f + d);
        G = -b / H;
    } else {
        G = -cbrtByLog(f - d);
        H = -b / G;
    }
    const double re = -(G + H) / 2.0 - k;
    const double im = (G - H) * kSqrt3Half;
    r.add(G + H - k, 0.0);
    r.add(re, im);
    r.add(re, -im);
    r.complexOut = true;
    return r;
}

// Real roots ascending first, then the complex pairs (negative imaginary
// part first), the pair with the smaller real (then imaginary) part first.
RootSet orderQuartic(const RootSet &f1, const RootSet &f2) {
    RootSet r;
    double reals[4];
    int nr = 0;
    for (const RootSet *f : {&f1, &f2})
        if (!f->complexOut)
            for (int i = 0; i < f->count; ++i) reals[nr++] = f->z[i].real();
    sortAscending(reals, nr);
    for (int i = 0; i < nr; ++i) r.add(reals[i], 0.0);
    const RootSet *pairs[2];
    int np = 0;
    for (const RootSet *f : {&f1, &f2})
        if (f->complexOut) pairs[np++] = f;
    if (np == 2) {
        const cplx a = pairs[0]->z[0], b = pairs[1]->z[0];
        if (b.real() < a.real() || (b.real() == a.real() && b.imag() < a.imag())) std::swap(pairs[0], pairs[1]);
    }
    for (int p = 0; p < np; ++p) {
        r.add(pairs[p]->z[0].real(), pairs[p]->z[0].imag());
        r.add(pairs[p]->z[1].real(), pairs[p]->z[1].imag());
    }
    r.complexOut = np > 0;
    return r;
}

// Ferrari's factorisation for one root y of the resolvent cubic.
RootSet ferrari(const double a[4], double y) {
    const double a3 = a[3], a2 = a[2], a1 = a[1], a0 = a[0];
    const double f = a3 * a3 / 4.0 - a2;
    double P = std::sqrt(std::max(y + f, 0.0));
    const double Q = std::sqrt(std::max(y * y / 4.0 - a0, 0.0));
    if (y / 2.0 * a3 - a1 < 0.0) P = -P;
    double e1;
    const double denom = y / 2.0 + Q;
    if (y / 2.0 >= 0.0 && a0 != 0.0 && denom != 0.0)
        e1 = a0 / denom;
    else
        e1 = y / 2.0 - Q;
    const double e2 = e1 != 0.0 ? a0 / e1 : 2.0 * Q;
    return orderQuartic(quadratic(e1, a3 / 2.0 - P, 1.0), quadratic(e2, a3 / 2.0 + P, 1.0));
}

// Largest backward error of the roots: |p(z)| over the sum of |c_k||z|^k.
double backwardError(const double *c, int32_t n, const RootSet &r) {
    double worst = 0.0;
    for (int i = 0; i < r.count; ++i) {
        const double scale = evaluationScale(c, n, std::abs(r.z[i]));
        const double e = scale > 0.0 ? std::abs(evaluate(c, n, r.z[i])) / scale : 0.0;
        if (!(e <= worst)) worst = e; // NaN counts as worst
    }
    return worst;
}

// Roots found by iteration, put in the quartic's output order.
int iteratedQuartic(const double *c, RootSet &out) {
    std::vector<cplx> roots;
    if (allRoots(c, 5, roots) != 0 || roots.size() != 4) return -1;
    RootSet f[2];
    // allRoots gives conjugate pairs adjacent and real roots alone.
    RootSet reals;
    int np = 0;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (roots[i].imag() != 0.0 && i + 1 < roots.size() && np < 2) {
            const cplx z = roots[i];
            f[np].add(z.real(), -std::fabs(z.imag()));
            f[np].add(z.real(), std::fabs(z.imag()));
            f[np].complexOut = true;
            ++np;
            ++i;
        } else {
            reals.add(roots[i].real(), 0.0);
        }
    }
    if (np == 0) {
        out = orderQuartic(reals, RootSet());
    } else if (np == 1) {
        out = orderQuartic(reals, f[0]);
    } else {
        out = orderQuartic(f[0], f[1]);
    }
    return 0;
}

// c0..c4 with c4 != 0.
int quartic(const double *c, RootSet &out) {
    const double a[4] = {c[0] / c[4], c[1] / c[4], c[2] / c[4], c[3] / c[4]};
    const double f = a[3] * a[3] / 4.0 - a[2];
    const RootSet res = cubic(4.0 * a[0] * a[2] - a[1] * a[1] - a[0] * a[3] * a[3], a[1] * a[3] - 4.0 * a[0], -a[2], 1.0);
    double y;
    if (res.complexOut) {
        y = res.z[0].real();
    } else {
        y = res.z[0].real();
        for (int idx : {1, 2, 0}) {
            const double t = res.z[idx].real();
            if (t + f >= -kSlack && t * t / 4.0 - a[0] >= -kSlack) {
                y = t;
                break;
            }
        }
    }
    out = ferrari(a, y);
    if (backwardError(c, 5, out) <= kQuarticBackwardTolerance) return 0;

    // Rounding can split a double root of the resolvent into a complex pair
    // (a repeated complex pair of the quartic, such as (x² - 2x + 2)²), and
    // the remaining real root does not factor the quartic over the reals.
    // Try every real candidate the resolvent offers, the pair's real part
    // included, and keep the best factorisation.
    double best = backwardError(c, 5, out);
    const int candidates = res.count;
    for (int i = 0; i < candidates; ++i) {
        const double t = res.z[i].real();
        if (t == y) continue;
        const RootSet trial = ferrari(a, t);
        const double e = backwardError(c, 5, trial);
        if (e < best) {
            best = e;
            out = trial;
        }
    }
    if (best <= kQuarticBackwardTolerance) return 0;
    // No factorisation is good enough: iterate on the quartic itself.
    RootSet iterated;
    if (iteratedQuartic(c, iterated) == 0 && backwardError(c, 5, iterated) < best) out = iterated;
    return 0;
}

int quintic(const double *c, RootSet &out) {
    double r;
    if (realRoot(c, 6, 0.0, r) != 0) return -1;
    // Synthetic division by (x - r), remainder dropped.
    double q[5];
    q[4] = c[5];
    for (int k = 4; k >= 1; --k) q[k - 1] = c[k] + r * q[k];
    RootSet four;
    if (quartic(q, four) != 0) return -1;
    // The quotient carries the rounding of the division: polish its roots on
    // the quintic itself (real roots stay real, pairs stay conjugate).
    for (int i = 0; i < four.count; ++i) polishRoot(c, 6, four.z[i]);
    out = RootSet();
    if (!four.complexOut) {
        double v[5];
        for (int i = 0; i < 4; ++i) v[i] = four.z[i].real();
        v[4] = r;
        sortAscending(v, 5);
        for (double x : v) out.add(x, 0.0);
        return 0;
    }
    // Insert (r, 0) among the leading real roots in ascending order.
    int i = 0;
    while (i < four.count && four.z[i].imag() == 0.0 && four.z[i].real() < r) out.add(four.z[i++].real(), 0.0);
    out.add(r, 0.0);
    for (; i < four.count; ++i) out.add(four.z[i].real(), four.z[i].imag());
    out.complexOut = true;
    return 0;
}

int closedFormRoots(const dsp_object *poly, dsp_object *roots) {
    if (isComplex(poly)) return -1;
    const int32_t n = pointCount(poly);
    if (n > 6) return -1;
    double c[6] = {0, 0, 0, 0, 0, 0};
    for (int32_t k = 0; k < n; ++k) c[k] = poly->data[k];
    int deg = n - 1;
    while (deg > 1 && c[deg] == 0.0) --deg;

    RootSet r;
    if (n >= 2) {
        switch (deg) {
        case 1:
            if (c[1] != 0.0) r.add(-c[0] / c[1], 0.0);
            break;
        case 2:
            r = quadratic(c[0], c[1], c[2]);
            break;
        case 3:
            r = cubic(c[0], c[1], c[2], c[3]);
            break;
        case 4:
            if (quartic(c, r) != 0) return -1;
            break;
        default:
            if (quintic(c, r) != 0) return -1;
            break;
        }
    }
    if (stats::shapeResult(roots, r.count, r.complexOut) != 0) return -1;
    for (int i = 0; i < r.count; ++i) {
        if (r.complexOut) {
            roots->data[2 * i] = r.z[i].real();
            roots->data[2 * i + 1] = r.z[i].imag();
        } else {
            roots->data[i] = r.z[i].real();
        }
    }
    return 0;
}

} // namespace

extern "C" DSP_API int dsps_proots(const dsp_object *poly, dsp_object *roots) {
    return guardAllocations(-1, [&] { return closedFormRoots(poly, roots); });
}
