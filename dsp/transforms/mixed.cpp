// Mixed-radix engine for lengths 2^a·3^b·5^c: self-sorting (Stockham)
// stages of radix 4, 2, 3 and 5 that alternate between the data and a
// work vector, so that no permutation pass is needed and every inner loop
// runs over contiguous points.
#include "engine.hpp"

#include "caches.hpp"
#include "mixed_kernels.hpp"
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

using MixedRunner = void (*)(double *, double *, int32_t, int, const int *, const int64_t *, const double *, bool,
                             double);

int mixedImpl(MixedRunner run, double *data, int32_t n, bool inverse, double scale) {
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
    run(x, y, n, plan->stages, plan->radix, plan->offset, plan->table, inverse, scale);
    return 0;
}

} // namespace

int mixedRadix(double *data, int32_t n, bool inverse, double scale) {
    static const MixedRunner best = haveAvx2() ? mixedStagesAvx2 : runMixed<Cx, Cx>;
    return mixedImpl(best, data, n, inverse, scale);
}

int mixedRadixPortable(double *data, int32_t n, bool inverse, double scale) {
    return mixedImpl(runMixed<CxScalar, CxScalar>, data, n, inverse, scale);
}

} // namespace fft
} // namespace dsp
