// Twiddle tables, bit-reversal lists and work vectors of the transforms,
// with their release by dsp_free_internal.
#include "tables.hpp"

#include "caches.hpp"
#include "cx.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dsp {
namespace fft {

void unitRoot(int64_t k, int64_t n, double *c, double *s) {
    k %= n;
    if (k < 0) k += n;
    // 4k = q·n + r: the angle is (π/2)(q + r/n) with 0 <= r < n.
    const int64_t q = (4 * k) / n;
    const int64_t r = 4 * k - q * n;
    double cr, sr;
    if (2 * r <= n) {
        const double a = kHalfPi * (double(r) / double(n));
        cr = std::cos(a);
        sr = std::sin(a);
    } else {
        const double a = kHalfPi * (double(n - r) / double(n));
        cr = std::sin(a);
        sr = std::cos(a);
    }
    switch (q & 3) {
    case 0: *c = cr; *s = sr; break;
    case 1: *c = -sr; *s = cr; break;
    case 2: *c = -cr; *s = -sr; break;
    default: *c = sr; *s = -cr; break;
    }
}

namespace {

// ---------------------------------------------------------------- twiddles
constexpr int kMaxLog = 31;

// Power-of-two plans by layout and length, and the stage tables they
// point to, by layout, block length and radix (4 or 8).
Pow2Plan *gPlan[kLayouts][kMaxLog + 1];
double *gStage[kLayouts][kMaxLog + 1][2];

// Half-spectrum tables: by log2 of the length for powers of two, else a
// small directory keyed by length, the oldest entry replaced when it is
// full (arbitrary lengths are unbounded).
double *gHalfPow2[kMaxLog + 1];
struct HalfEntry {
    int32_t n;
    double *table;
    uint64_t used;
};
constexpr int kHalfEntries = 8;
HalfEntry gHalf[kHalfEntries];
uint64_t gHalfClock = 0;

int releaseTwiddles() {
    for (auto &byLayout : gPlan)
        for (Pow2Plan *&p : byLayout) {
            std::free(p);
            p = nullptr;
        }
    for (auto &byLayout : gStage)
        for (auto &byLength : byLayout)
            for (double *&t : byLength) {
                std::free(t);
                t = nullptr;
            }
    for (double *&t : gHalfPow2) {
        std::free(t);
        t = nullptr;
    }
    for (HalfEntry &e : gHalf) {
        std::free(e.table);
        e = HalfEntry{0, nullptr, 0};
    }
    gHalfClock = 0;
    return 0;
}

// ------------------------------------------------------------ permutations
int32_t *gPerm[kMaxLog + 1];
int32_t *gPairs[kMaxLog + 1];

int releasePermutations() {
    for (int32_t *&p : gPerm) {
        std::free(p);
        p = nullptr;
    }
    for (int32_t *&p : gPairs) {
        std::free(p);
        p = nullptr;
    }
    return 0;
}

// ------------------------------------------------------------ work vectors
dsp_object gWork[kWorkSlots] = {
    {1.0, nullptr, 0, 0, 0, 0}, {1.0, nullptr, 0, 0, 0, 0}, {1.0, nullptr, 0, 0, 0, 0}, {1.0, nullptr, 0, 0, 0, 0}};

int releaseWork() {
    for (dsp_object &w : gWork) dsp_destroy(&w);
    return 0;
}

const CacheRegistration kPermRegistration(CacheSlot::FftPermutations, releasePermutations);
const CacheRegistration kWorkRegistration(CacheSlot::Chirp, releaseWork);
const CacheRegistration kTwiddleRegistration(CacheSlot::FftTwiddles, releaseTwiddles);

uint32_t reverseBits(uint32_t x, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (x & 1u);
        x >>= 1;
    }
    return r;
}

} // namespace

namespace {

// A table of doubles on a 64-byte boundary, so that no vector load of an
// entry crosses a cache line. Released by free.
double *allocTable(size_t doubles) {
    const size_t bytes = (doubles * sizeof(double) + 63) / 64 * 64;
    return static_cast<double *>(std::aligned_alloc(64, bytes > 0 ? bytes : 64));
}

// Twiddles of a radix-2^rb stage over blocks of 2^l points (see Pow2Plan;
// a shifted layout starts at position 1 and ends with the entry of
// positions 0 and q - 1).
const double *stageTable(int layout, int l, int rb) {
    double *&slot = gStage[layout][l][rb - 2];
    if (slot != nullptr) return slot;
    const LayoutInfo &info = kLayoutInfo[layout];
    const int64_t q = int64_t(1) << (l - rb);
    const int radix = 1 << rb;
    const int64_t groups = (q - 2 * info.shift) / info.points;
    const uint64_t total = uint64_t(groups + info.shift) * uint64_t(info.doubles) * uint64_t(radix - 1);
    if (total > SIZE_MAX / sizeof(double)) return nullptr;
    double *t = allocTable(size_t(total));
    if (t == nullptr) return nullptr;
    double *e = t;
    auto put = [&](int64_t first, int64_t second) {
        const int n = info.points;
        for (int k = 1; k < radix; ++k) {
            const int64_t power = reverseBits(uint32_t(k), rb);
            double c[2] = {}, sn[2] = {};
            for (int p = 0; p < n; ++p) {
                unitRoot((p == 0 ? first : second) * power, int64_t(1) << l, &c[p], &sn[p]);
                // Stored for the forward kernel e^(-2πi/L): the sine negated.
                sn[p] = -sn[p];
            }
            putTwiddleEntry(layout, n, e, c, sn);
            e += info.doubles;
        }
    };
    for (int64_t g = 0; g < groups; ++g) put(info.shift + g * info.points, info.shift + g * info.points + 1);
    if (info.shift != 0) put(0, q - 1);
    slot = t;
    return t;
}

// Radix bits of the next stage when `remaining` bits are left for the
// stages: radix 4, and one radix-8 stage last when the count is odd (so
// that odd powers of two need no radix-2 stage).
int radixBitsFor(int remaining) { return remaining == 3 ? 3 : 2; }

// Stages over blocks of at least 2^10 points read the compact layout
// where the layout has one (half the bytes, two shuffles more per
// product): their tables no longer fit the first-level cache beside the
// data.
int compactFrom(int layout) { return kLayoutInfo[layout].compact != layout ? 10 : kMaxLog + 1; }

} // namespace

const Pow2Plan *pow2Plan(int m, int layout) {
    if (m < 4 || m > kMaxLog || layout < 0 || layout >= kLayouts) return nullptr;
    if (gPlan[layout][m] != nullptr) return gPlan[layout][m];
    Pow2Plan plan{};
    plan.m = m;
    plan.shifted = kLayoutInfo[layout].shift != 0;
    plan.leafBits = std::min(kLayoutInfo[layout].leafBits, m / 2);
    for (int l = m; l > plan.leafBits;) {
        const int rb = radixBitsFor(l - plan.leafBits);
        plan.radixBits[l] = rb;
        plan.compact[l] = l >= compactFrom(layout);
        plan.table[l] = stageTable(plan.compact[l] ? kLayoutInfo[layout].compact : layout, l, rb);
        if (plan.table[l] == nullptr) return nullptr;
        l -= rb;
    }
    plan.pairs = reversalPairs(m - 2 * plan.leafBits);
    if (plan.pairs == nullptr) return nullptr;
    if (kLayoutInfo[layout].points == 1 && m == kLayoutInfo[layout].leafBits + 2) {
        plan.apart = stageTable(layout, m, 2);
        if (plan.apart == nullptr) return nullptr;
    }
    Pow2Plan *p = static_cast<Pow2Plan *>(std::malloc(sizeof(Pow2Plan)));
    if (p == nullptr) return nullptr;
    *p = plan;
    gPlan[layout][m] = p;
    return p;
}

const int32_t *reversalPairs(int bits) {
    if (bits < 0 || bits > kMaxLog) return nullptr;
    if (gPairs[bits] != nullptr) return gPairs[bits];
    const uint32_t n = 1u << bits;
    int32_t *list = static_cast<int32_t *>(std::malloc((size_t(n) * 2 + 1) * sizeof(int32_t)));
    if (list == nullptr) return nullptr;
    size_t at = 0;
    for (uint32_t c = 0; c < n; ++c) {
        const uint32_t r = reverseBits(c, bits);
        if (c <= r) {
            list[at++] = int32_t(c);
            list[at++] = int32_t(r);
        }
    }
    list[at++] = -1;
    gPairs[bits] = list;
    return list;
}

namespace {

// The half-spectrum table of n (see halfSpectrumTable), newly built.
double *newHalfTable(int32_t n) {
    const int64_t count = int64_t(n) / 4 + 1;
    double *t = static_cast<double *>(std::malloc(size_t(count) * 4 * sizeof(double)));
    if (t == nullptr) return nullptr;
    const double f = 0.5 / double(n);
    double *scaled = t + 2 * count;
    for (int64_t k = 0; k < count; ++k) {
        double c, s;
        unitRoot(k, n, &c, &s);
        t[2 * k] = c;
        t[2 * k + 1] = -s;
        scaled[2 * k] = c * f;
        scaled[2 * k + 1] = -s * f;
    }
    return t;
}

} // namespace

const double *halfSpectrumTable(int32_t n) {
    const int logN = log2Exact(n);
    if (logN >= 0) {
        double *&slot = gHalfPow2[logN];
        if (slot == nullptr) slot = newHalfTable(n);
        return slot;
    }
    for (HalfEntry &e : gHalf) {
        if (e.table != nullptr && e.n == n) {
            e.used = ++gHalfClock;
            return e.table;
        }
    }
    double *t = newHalfTable(n);
    if (t == nullptr) return nullptr;
    HalfEntry *slot = &gHalf[0];
    for (HalfEntry &e : gHalf) {
        if (e.table == nullptr) {
            slot = &e;
            break;
        }
        if (e.used < slot->used) slot = &e;
    }
    std::free(slot->table);
    *slot = HalfEntry{n, t, ++gHalfClock};
    return t;
}

const int32_t *permutationList(int m) {
    if (m < 0 || m > kMaxLog) return nullptr;
    if (gPerm[m] != nullptr) return gPerm[m];
    int32_t *list;
    if (m < kBlockedBits2) {
        const uint32_t n = 1u << m;
        // At most n/2 pairs and n fixed points, plus two end markers.
        list = static_cast<int32_t *>(std::malloc((size_t(n) * 2 + 2) * sizeof(int32_t)));
        if (list == nullptr) return nullptr;
        size_t at = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t r = reverseBits(i, m);
            if (i < r) {
                list[at++] = int32_t(i);
                list[at++] = int32_t(r);
            }
        }
        list[at++] = -1;
        for (uint32_t i = 0; i < n; ++i)
            if (reverseBits(i, m) == i) list[at++] = int32_t(i);
        list[at++] = -1;
    } else {
        // The blocked form is the pair list of the middle bits.
        return reversalPairs(m - kBlockedBits2);
    }
    gPerm[m] = list;
    return list;
}

double *workBuffer(int index, int32_t points) {
    dsp_object *w = &gWork[index];
    if (w->points < points || !w->complex) {
        w->points = points;
        w->complex = 1;
        if (growDiscarding(w) < 0) {
            dsp_destroy(w);
            return nullptr;
        }
    }
    return w->data;
}

} // namespace fft
} // namespace dsp
