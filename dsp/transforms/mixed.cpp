// Mixed-radix engine for lengths 2^a·3^b·5^c: self-sorting (Stockham)
// stages of radix 4, 2, 3 and 5 that alternate between the data and a
// work vector, so that no permutation pass is needed and every inner loop
// runs over contiguous points.
#include "engine.hpp"

#include "caches.hpp"
#include "cx.hpp"
#include "tables.hpp"

#include <cstdlib>
#include <cstring>

namespace dsp {
namespace fft {

bool isSmooth(int64_t n) {
    if (n < 1) return false;
    for (int64_t p = 2; p <= 5; p += (p == 2 ? 1 : 2))
        while (n % p == 0) n /= p;
    return n == 1;
}

namespace {

constexpr int kMaxStages = 40;

struct Plan {
    int32_t n = 0;
    int stages = 0;
    int radix[kMaxStages] = {};
    int64_t offset[kMaxStages] = {}; // start of each stage's twiddles in table
    double *table = nullptr;
    uint64_t used = 0;
};

constexpr int kPlans = 8;
Plan gPlans[kPlans];
uint64_t gPlanClock = 0;

int releasePlans() {
    for (Plan &p : gPlans) {
        std::free(p.table);
        p = Plan{};
    }
    gPlanClock = 0;
    return 0;
}

const CacheRegistration kPlanRegistration(CacheSlot::Chirp, releasePlans);

// Builds the plan of n: the radices (fours first, then a two, threes and
// fives) and for each stage the twiddles W^(q·r), q < m, r = 1..p-1, of
// its sub-transform length m·p.
bool buildPlan(Plan &plan, int32_t n) {
    Plan p;
    p.n = n;
    int64_t rest = n;
    while (rest % 4 == 0) {
        p.radix[p.stages++] = 4;
        rest /= 4;
    }
    if (rest % 2 == 0) {
        p.radix[p.stages++] = 2;
        rest /= 2;
    }
    while (rest % 3 == 0) {
        p.radix[p.stages++] = 3;
        rest /= 3;
    }
    while (rest % 5 == 0) {
        p.radix[p.stages++] = 5;
        rest /= 5;
    }
    int64_t total = 0, len = n;
    for (int s = 0; s < p.stages; ++s) {
        const int64_t m = len / p.radix[s];
        p.offset[s] = total;
        total += m * (p.radix[s] - 1) * 4;
        len = m;
    }
    p.table = static_cast<double *>(std::malloc(size_t(total > 0 ? total : 1) * sizeof(double)));
    if (p.table == nullptr) return false;
    len = n;
    for (int s = 0; s < p.stages; ++s) {
        const int radix = p.radix[s];
        const int64_t m = len / radix;
        double *t = p.table + p.offset[s];
        for (int64_t q = 0; q < m; ++q)
            for (int r = 1; r < radix; ++r) {
                double c, si;
                unitRoot(q * r, len, &c, &si);
                double *e = t + 4 * (q * (radix - 1) + r - 1);
                putTwiddle(e, e + 2, c, -si);
            }
        len = m;
    }
    plan = p;
    return true;
}

const Plan *findPlan(int32_t n) {
    for (Plan &p : gPlans)
        if (p.table != nullptr && p.n == n) {
            p.used = ++gPlanClock;
            return &p;
        }
    Plan *slot = &gPlans[0];
    for (Plan &p : gPlans) {
        if (p.table == nullptr) {
            slot = &p;
            break;
        }
        if (p.used < slot->used) slot = &p;
    }
    Plan fresh;
    if (!buildPlan(fresh, n)) return nullptr;
    std::free(slot->table);
    *slot = fresh;
    slot->used = ++gPlanClock;
    return slot;
}

constexpr double kSin60 = 0.86602540378443864676;  // sin(2π/3)
constexpr double kC1 = 0.30901699437494742410;     // cos(2π/5)
constexpr double kC2 = -0.80901699437494742410;    // cos(4π/5)
constexpr double kS1 = 0.95105651629515357212;     // sin(2π/5)
constexpr double kS2 = 0.58778525229247312917;     // sin(4π/5)

// Small DFTs in place (forward kernel e^(-2πi/p), conjugated for Inv).
template <class V, bool Inv, int P> struct Small;

template <class V, bool Inv> struct Small<V, Inv, 2> {
    static void run(V *a) {
        V t = a[0] - a[1];
        a[0] = a[0] + a[1];
        a[1] = t;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 4> {
    static void run(V *a) {
        V t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], t3 = quarter<V, Inv>(a[1] - a[3]);
        a[0] = t0 + t2;
        a[1] = t1 + t3;
        a[2] = t0 - t2;
        a[3] = t1 - t3;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 3> {
    static void run(V *a) {
        V t1 = a[1] + a[2];
        V t2 = a[0] - t1 * 0.5;
        V t3 = quarter<V, Inv>(a[1] - a[2]) * kSin60;
        a[0] = a[0] + t1;
        a[1] = t2 + t3;
        a[2] = t2 - t3;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 5> {
    static void run(V *a) {
        V t1 = a[1] + a[4], t2 = a[2] + a[3], t3 = a[1] - a[4], t4 = a[2] - a[3];
        V b1 = a[0] + t1 * kC1 + t2 * kC2;
        V b2 = a[0] + t1 * kC2 + t2 * kC1;
        V e1 = quarter<V, Inv>(t3 * kS1 + t4 * kS2);
        V e2 = quarter<V, Inv>(t3 * kS2 - t4 * kS1);
        a[0] = a[0] + t1 + t2;
        a[1] = b1 + e1;
        a[4] = b1 - e1;
        a[2] = b2 + e2;
        a[3] = b2 - e2;
    }
};

// One stage: radix P, stride s (product of the radices before), m = the
// remaining length / P. Reads x[k + s(q + m r)], writes
// y[k + s(P q + r)] = W^(q r) · DFT_P(...)[r].
template <class V, bool Inv, int P, bool Scaled>
void stage(const double *x, double *y, int64_t s, int64_t m, const double *tw, double scale) {
    for (int64_t q = 0; q < m; ++q) {
        const double *w = tw + 4 * q * (P - 1); // entry of r at w + 4(r - 1)
        const double *in = x + 2 * s * q;
        double *out = y + 2 * s * P * q;
        for (int64_t k = 0; k < s; ++k) {
            V a[P];
            for (int r = 0; r < P; ++r) a[r] = V::load(in + 2 * (k + s * m * r));
            Small<V, Inv, P>::run(a);
            if (Scaled) a[0] = a[0] * scale;
            V::store(out + 2 * k, a[0]);
            for (int r = 1; r < P; ++r) {
                V b = q == 0 ? a[r] : rotateT<V, Inv>(a[r], w + 4 * (r - 1), w + 4 * (r - 1) + 2);
                if (Scaled) b = b * scale;
                V::store(out + 2 * (k + s * r), b);
            }
        }
    }
}

template <class V, bool Inv, bool Scaled>
void runStage(int radix, const double *x, double *y, int64_t s, int64_t m, const double *tw, double scale) {
    switch (radix) {
    case 2: stage<V, Inv, 2, Scaled>(x, y, s, m, tw, scale); break;
    case 3: stage<V, Inv, 3, Scaled>(x, y, s, m, tw, scale); break;
    case 4: stage<V, Inv, 4, Scaled>(x, y, s, m, tw, scale); break;
    default: stage<V, Inv, 5, Scaled>(x, y, s, m, tw, scale); break;
    }
}

template <class V, bool Inv> int mixedImpl(double *data, int32_t n, double scale) {
    const Plan *plan = findPlan(n);
    if (plan == nullptr) return -1;
    double *work = workBuffer(0, n);
    if (work == nullptr) return -1;
    // An odd stage count starts from the work vector so that the last
    // stage writes the data.
    double *x = data, *y = work;
    if (plan->stages % 2 != 0) {
        std::memcpy(work, data, size_t(n) * 2 * sizeof(double));
        x = work;
        y = data;
    }
    int64_t s = 1, len = n;
    for (int st = 0; st < plan->stages; ++st) {
        const int radix = plan->radix[st];
        const int64_t m = len / radix;
        const double *tw = plan->table + plan->offset[st];
        if (st == plan->stages - 1 && scale != 1.0)
            runStage<V, Inv, true>(radix, x, y, s, m, tw, scale);
        else
            runStage<V, Inv, false>(radix, x, y, s, m, tw, scale);
        double *t = x;
        x = y;
        y = t;
        s *= radix;
        len = m;
    }
    return 0;
}

template <class V> int mixedDispatch(double *data, int32_t n, bool inverse, double scale) {
    return inverse ? mixedImpl<V, true>(data, n, scale) : mixedImpl<V, false>(data, n, scale);
}

} // namespace

int mixedRadix(double *data, int32_t n, bool inverse, double scale) {
    return mixedDispatch<Cx>(data, n, inverse, scale);
}

int mixedRadixPortable(double *data, int32_t n, bool inverse, double scale) {
    return mixedDispatch<CxScalar>(data, n, inverse, scale);
}

} // namespace fft
} // namespace dsp
