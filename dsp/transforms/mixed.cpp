// The mixed-radix engine for every length that is not a power of two
// (mixed_plan.hpp): self-sorting stages of radix 16, 8, 4, 2, 3, 5, 7,
// 11 and 13, one generic butterfly for other primes up to kMaxButterfly, and
// larger prime factors as cyclic convolutions (Rader's method when p - 1
// has only small factors, else the chirp-z method) through transforms of
// their own.
#include "engine.hpp"

#include "caches.hpp"
#include "mixed_kernels.hpp"
#include "mixed_plan.hpp"
#include "tables.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace dsp {
namespace fft {

bool isSmooth(int64_t n) {
    if (n < 1) return false;
    for (int64_t p = 2; p <= 5; p += (p == 2 ? 1 : 2))
        while (n % p == 0) n /= p;
    return n == 1;
}

namespace {

// Allocations of one cached plan (tables, factors, inner plans), released
// together.
constexpr int kMaxBlocks = 512;
struct Owned {
    void *block[kMaxBlocks];
    int count = 0;
    void *get(size_t bytes) {
        if (count == kMaxBlocks) return nullptr;
        void *p = std::malloc(bytes > 0 ? bytes : 1);
        if (p != nullptr) block[count++] = p;
        return p;
    }
    void release() {
        for (int i = 0; i < count; ++i) std::free(block[i]);
        count = 0;
    }
};

struct PlanEntry {
    MixedPlan *plan = nullptr;
    Owned owned;
    uint64_t used = 0;
};

constexpr int kPlans = 8;
PlanEntry gPlans[kPlans];
uint64_t gPlanClock = 0;

int releasePlans() {
    for (PlanEntry &e : gPlans) {
        e.owned.release();
        e.plan = nullptr;
        e.used = 0;
    }
    gPlanClock = 0;
    return 0;
}

const CacheRegistration kPlanRegistration(CacheSlot::Chirp, releasePlans);

// --------------------------------------------------------------- numbers

int64_t mulMod(int64_t a, int64_t b, int64_t p) { return (a * b) % p; }

int64_t powMod(int64_t g, int64_t e, int64_t p) {
    int64_t r = 1;
    g %= p;
    while (e > 0) {
        if (e & 1) r = mulMod(r, g, p);
        g = mulMod(g, g, p);
        e >>= 1;
    }
    return r;
}

// Smallest prime factor of n >= 2.
int64_t smallestFactor(int64_t n) {
    if (n % 2 == 0) return 2;
    for (int64_t f = 3; f * f <= n; f += 2)
        if (n % f == 0) return f;
    return n;
}

// A generator of the multiplicative group modulo the prime p.
int64_t primitiveRoot(int64_t p) {
    int64_t factors[32], count = 0, rest = p - 1;
    while (rest > 1) {
        const int64_t f = smallestFactor(rest);
        factors[count++] = f;
        while (rest % f == 0) rest /= f;
    }
    for (int64_t g = 2; g < p; ++g) {
        bool ok = true;
        for (int64_t i = 0; i < count && ok; ++i) ok = powMod(g, (p - 1) / factors[i], p) != 1;
        if (ok) return g;
    }
    return 1;
}

// Whether n has no prime factor above 13.
bool hasSmallFactors(int64_t n) {
    for (int64_t p : {2, 3, 5, 7, 11, 13})
        while (n % p == 0) n /= p;
    return n == 1;
}

int radices(int64_t n, int *list);

// Length of the chirp-z convolution of a prime p: at least 2p - 2 (enough,
// as the filter is symmetric: its entries p - 1 and -(p - 1) coincide),
// the next power of two or a 2^a·3^b·5^c·7^d between, whichever is
// estimated faster: a mixed-radix stage costs about one point pass, the
// depth-first power-of-two transform about half a pass per factor 2.
int64_t chirpLength(int64_t p) {
    const int64_t need = 2 * p - 2;
    int64_t pow2 = 1;
    while (pow2 < need) pow2 *= 2;
    int64_t best = pow2;
    double bestCost = double(pow2) * std::log2(double(pow2)) * 0.5;
    for (int64_t a = 1; a <= pow2; a *= 2)
        for (int64_t b = a; b <= pow2; b *= 3)
            for (int64_t c = b; c <= pow2; c *= 5)
                for (int64_t d = c; d < pow2; d *= 7) {
                    if (d < need) continue;
                    int list[kMaxStages];
                    const double cost = double(d) * radices(d, list);
                    if (cost < bestCost) {
                        best = d;
                        bestCost = cost;
                    }
                }
    return best;
}

// ------------------------------------------------------------- building

bool buildPlan(MixedPlan *plan, int32_t n, Owned &owned, int depth);

// Sizes the work vectors of the factor's convolution and builds what its
// transforms need, so that the convolution stage cannot fail.
bool prepareInner(const ConvFactor &f) {
    const double *b = workBuffer(kWorkConvolution, f.len);
    if (b == nullptr) return false;
    if (f.child == nullptr) return fftPow2Ready(b, log2Exact(f.len));
    return workBuffer(kWorkInner, f.len) != nullptr;
}

// The factor of the prime p: its transformed kernel in f.filter.
bool buildFactor(ConvFactor &f, int32_t p, Owned &owned, int depth) {
    f.p = p;
    f.rader = hasSmallFactors(int64_t(p) - 1);
    const int64_t len = f.rader ? int64_t(p) - 1 : chirpLength(p);
    if (len > (int64_t(1) << 30)) return false;
    f.len = int32_t(len);
    f.child = nullptr;
    if (log2Exact(len) < 0) {
        MixedPlan *child = static_cast<MixedPlan *>(owned.get(sizeof(MixedPlan)));
        if (child == nullptr || !buildPlan(child, f.len, owned, depth + 1)) return false;
        f.child = child;
    }
    double *filter = static_cast<double *>(owned.get(size_t(len) * 2 * sizeof(double)));
    if (filter == nullptr) return false;
    std::memset(filter, 0, size_t(len) * 2 * sizeof(double));
    f.gather = f.scatter = nullptr;
    f.chirp = nullptr;
    if (f.rader) {
        int32_t *gather = static_cast<int32_t *>(owned.get(size_t(len) * sizeof(int32_t)));
        int32_t *scatter = static_cast<int32_t *>(owned.get(size_t(len) * sizeof(int32_t)));
        if (gather == nullptr || scatter == nullptr) return false;
        const int64_t g = primitiveRoot(p), gInverse = powMod(g, p - 2, p);
        int64_t up = 1, down = 1;
        for (int64_t i = 0; i < len; ++i) {
            gather[i] = int32_t(up);
            scatter[i] = int32_t(down);
            up = mulMod(up, g, p);
            down = mulMod(down, gInverse, p);
        }
        // b[j] = W^(g^-j), W = e^(-2πi/p).
        for (int64_t j = 0; j < len; ++j) {
            double c, s;
            unitRoot(scatter[j], p, &c, &s);
            filter[2 * j] = c;
            filter[2 * j + 1] = -s;
        }
        f.gather = gather;
        f.scatter = scatter;
    } else {
        double *chirp = static_cast<double *>(owned.get(size_t(p) * 2 * sizeof(double)));
        if (chirp == nullptr) return false;
        // e^(-iπ i²/p) with i² mod 2p accumulated exactly.
        int64_t q = 0;
        for (int64_t i = 0; i < p; ++i) {
            if (i > 0) q = (q + 2 * i - 1) % (2 * int64_t(p));
            double c, s;
            unitRoot(q, 2 * int64_t(p), &c, &s);
            chirp[2 * i] = c;
            chirp[2 * i + 1] = -s;
        }
        filter[0] = 1.0;
        for (int64_t i = 1; i < p; ++i) {
            filter[2 * i] = filter[2 * (len - i)] = chirp[2 * i];
            filter[2 * i + 1] = filter[2 * (len - i) + 1] = -chirp[2 * i + 1];
        }
        f.chirp = chirp;
    }
    if (!prepareInner(f) || (f.child == nullptr && !fftPow2Ready(filter, log2Exact(len)))) return false;
    innerTransform(f, filter, false);
    const double inv = 1.0 / double(len);
    for (int64_t i = 0; i < 2 * len; ++i) filter[i] *= inv;
    f.filter = filter;
    return true;
}

// The radices of n in stage order: powers of two as sixteens, eights and
// fours (a two only for a single factor 2), then 3, 5, 7, 11, 13, other
// primes. -1 when there would be too many stages.
int radices(int64_t n, int *list) {
    int count = 0;
    int64_t rest = n;
    int twos = 0;
    while (rest % 2 == 0) {
        rest /= 2;
        ++twos;
    }
    auto add = [&](int r, int times) {
        for (int i = 0; i < times && count < kMaxStages; ++i) list[count++] = r;
    };
    if (twos == 1) {
        add(2, 1);
    } else {
        int fours = twos % 3 == 1 ? 2 : twos % 3 == 2 ? 1 : 0;
        add(4, fours);
        add(8, (twos - 2 * fours) / 3);
    }
    while (rest > 1 && count < kMaxStages) {
        const int64_t p = smallestFactor(rest);
        list[count++] = int(p);
        rest /= p;
    }
    return rest == 1 ? count : -1;
}

// The plan of n >= 2 (depth 0: a transform, 1: inside a convolution, whose
// lengths have no factor that needs another one).
bool buildPlan(MixedPlan *plan, int32_t n, Owned &owned, int depth) {
    int list[kMaxStages];
    const int count = radices(n, list);
    if (count < 0 || depth > 1) return false;
    plan->n = n;
    plan->stages = count;
    ConvFactor *factors[kMaxStages] = {};
    int factorCount = 0;
    int64_t s = 1;
    for (int t = 0; t < count; ++t) {
        MixedStage &st = plan->stage[t];
        const int P = list[t];
        st.radix = P;
        st.s = int32_t(s);
        st.m = int32_t(n / (s * P));
        st.kind = MixedStage::kFixed;
        st.roots = nullptr;
        st.conv = nullptr;
        st.pairTwiddles = nullptr;
        const bool fixed =
            P == 2 || P == 3 || P == 4 || P == 5 || P == 7 || P == 8 || P == 11 || P == 13 || P == 16;
        if (!fixed && P <= kMaxButterfly) {
            st.kind = MixedStage::kGeneric;
            const int h = (P - 1) / 2;
            double *roots = static_cast<double *>(owned.get(size_t(2 * h) * sizeof(double)));
            if (roots == nullptr) return false;
            for (int k = 1; k <= h; ++k) unitRoot(k, P, &roots[k - 1], &roots[h + k - 1]);
            st.roots = roots;
        } else if (!fixed) {
            st.kind = MixedStage::kConvolution;
            for (int i = 0; i < factorCount && st.conv == nullptr; ++i)
                if (factors[i]->p == P) st.conv = factors[i];
            if (st.conv == nullptr) {
                ConvFactor *f = static_cast<ConvFactor *>(owned.get(sizeof(ConvFactor)));
                if (f == nullptr || !buildFactor(*f, P, owned, depth)) return false;
                factors[factorCount++] = f;
                st.conv = f;
            }
        }
        // W^(q·r) of the sub-transform length m·P, (cos, sin) of the
        // forward kernel.
        const int64_t m = st.m, len = m * P;
        double *tw = static_cast<double *>(owned.get(size_t(m * (P - 1)) * 2 * sizeof(double)));
        if (tw == nullptr) return false;
        for (int64_t q = 0; q < m; ++q)
            for (int r = 1; r < P; ++r) {
                double *e = tw + 2 * (q * (P - 1) + r - 1);
                unitRoot(q * r, len, &e[0], &e[1]);
                e[1] = -e[1];
            }
        st.twiddles = tw;
        if (s == 1 && m > 1 && st.kind != MixedStage::kConvolution) {
            double *pt = static_cast<double *>(owned.get(size_t(m / 2 * (P - 1)) * 4 * sizeof(double)));
            if (pt == nullptr) return false;
            for (int64_t q = 0; q + 1 < m; q += 2)
                for (int r = 1; r < P; ++r) {
                    double *e = pt + 4 * ((q / 2) * (P - 1) + r - 1);
                    std::memcpy(e, tw + 2 * (q * (P - 1) + r - 1), 2 * sizeof(double));
                    std::memcpy(e + 2, tw + 2 * ((q + 1) * (P - 1) + r - 1), 2 * sizeof(double));
                }
            st.pairTwiddles = pt;
        }
        s *= P;
    }
    return true;
}

PlanEntry *findPlan(int32_t n) {
    for (PlanEntry &e : gPlans)
        if (e.plan != nullptr && e.plan->n == n) {
            e.used = ++gPlanClock;
            return &e;
        }
    PlanEntry *slot = &gPlans[0];
    for (PlanEntry &e : gPlans) {
        if (e.plan == nullptr) {
            slot = &e;
            break;
        }
        if (e.used < slot->used) slot = &e;
    }
    slot->owned.release();
    slot->plan = nullptr;
    MixedPlan *plan = static_cast<MixedPlan *>(slot->owned.get(sizeof(MixedPlan)));
    if (plan == nullptr || !buildPlan(plan, n, slot->owned, 0)) {
        slot->owned.release();
        return nullptr;
    }
    slot->plan = plan;
    slot->used = ++gPlanClock;
    return slot;
}

// The stages read one vector and write the other at related places; how
// the two lie within a page changes their speed by up to a factor of two
// (cache sets, store-to-load checks). The work vector has kWorkSlack
// points of room to start 32 bytes past the data's place in the page,
// which measured best (and keeps the alignment of pairs of points).
constexpr int32_t kWorkSlack = 4096 / 16;

double *offsetWork(double *work, const double *data) {
    const uintptr_t want = (reinterpret_cast<uintptr_t>(data) + 32) & 4095;
    const uintptr_t have = reinterpret_cast<uintptr_t>(work) & 4095;
    return work + 2 * (((want - have) & 4095) / 16);
}

using MixedRunner = void (*)(const MixedPlan &, double *, double *, bool, double);

void runBest(const MixedPlan &plan, double *data, double *work, bool inverse, double scale) {
    static const MixedRunner best = haveAvx2() ? mixedAvx2 : runMixed<Cx, Cx>;
    best(plan, data, work, inverse, scale);
}

int mixedImpl(MixedRunner run, double *data, int32_t n, bool inverse, double scale) {
    const PlanEntry *e = findPlan(n);
    if (e == nullptr) return -1;
    const MixedPlan &plan = *e->plan;
    double *work = workBuffer(kWorkStages, n + kWorkSlack);
    if (work == nullptr) return -1;
    work = offsetWork(work, data);
    for (int t = 0; t < plan.stages; ++t)
        if (plan.stage[t].conv != nullptr && !prepareInner(*plan.stage[t].conv)) return -1;
    run(plan, data, work, inverse, scale);
    return 0;
}

} // namespace

void runMixedPlan(const MixedPlan &plan, double *data, double *work, bool inverse, double scale) {
    runBest(plan, data, work, inverse, scale);
}

void innerTransform(const ConvFactor &f, double *data, bool inverse) {
    if (f.child == nullptr)
        fftPow2(data, log2Exact(f.len), inverse, 1.0);
    else
        runMixedPlan(*f.child, data, workBuffer(kWorkInner, f.len), inverse, 1.0);
}

double *convolutionBuffer(const ConvFactor &f) { return workBuffer(kWorkConvolution, f.len); }

int mixedRadix(double *data, int32_t n, bool inverse, double scale) {
    return mixedImpl(runBest, data, n, inverse, scale);
}

int mixedRadixPortable(double *data, int32_t n, bool inverse, double scale) {
    return mixedImpl(runMixed<CxScalar, CxScalar>, data, n, inverse, scale);
}

} // namespace fft
} // namespace dsp
