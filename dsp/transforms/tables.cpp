// Twiddle tables, bit-reversal lists and work vectors of the transforms,
// with their release by dsp_free_internal.
#include "tables.hpp"

#include "caches.hpp"
#include "cx.hpp"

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
double *gStage[kMaxLog + 1];

// Half-spectrum tables: a small directory keyed by length, the oldest
// entry replaced when it is full (arbitrary lengths are unbounded).
struct HalfEntry {
    int32_t n;
    double *table;
    uint64_t used;
};
constexpr int kHalfEntries = 8;
HalfEntry gHalf[kHalfEntries];
uint64_t gHalfClock = 0;

int releaseTwiddles() {
    for (double *&t : gStage) {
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

int releasePermutations() {
    for (int32_t *&p : gPerm) {
        std::free(p);
        p = nullptr;
    }
    return 0;
}

// ------------------------------------------------------------ work vectors
dsp_object gWork[2] = {{1.0, nullptr, 0, 0, 0, 0}, {1.0, nullptr, 0, 0, 0, 0}};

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

const double *stageTable(int logL) {
    if (logL < 2 || logL > kMaxLog) return nullptr;
    if (gStage[logL] != nullptr) return gStage[logL];
    const int64_t L = int64_t(1) << logL;
    const int64_t q = L / 4;
    const int64_t pairs = (q + 1) / 2;
    if (uint64_t(pairs) * 24 > SIZE_MAX / sizeof(double)) return nullptr;
    double *t = static_cast<double *>(std::malloc(size_t(pairs) * 24 * sizeof(double)));
    if (t == nullptr) return nullptr;
    for (int64_t j = 0; j < 2 * pairs; ++j) {
        for (int m = 1; m <= 3; ++m) {
            double c, s;
            unitRoot(m * j, L, &c, &s);
            double *cc = t + (stageCc(t, j, m) - t);
            putTwiddle(cc, cc + 4, c, -s);
        }
    }
    gStage[logL] = t;
    return t;
}

const double *halfSpectrumTable(int32_t n) {
    for (HalfEntry &e : gHalf) {
        if (e.table != nullptr && e.n == n) {
            e.used = ++gHalfClock;
            return e.table;
        }
    }
    const int64_t count = int64_t(n) / 4 + 1;
    double *t = static_cast<double *>(std::malloc(size_t(count) * 2 * sizeof(double)));
    if (t == nullptr) return nullptr;
    for (int64_t k = 0; k < count; ++k) {
        double c, s;
        unitRoot(k, n, &c, &s);
        t[2 * k] = c;
        t[2 * k + 1] = -s;
    }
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
        const int bits = m - kBlockedBits2;
        const uint32_t n = 1u << bits;
        list = static_cast<int32_t *>(std::malloc((size_t(n) * 2 + 1) * sizeof(int32_t)));
        if (list == nullptr) return nullptr;
        size_t at = 0;
        for (uint32_t c = 0; c < n; ++c) {
            uint32_t r = reverseBits(c, bits);
            if (c <= r) {
                list[at++] = int32_t(c);
                list[at++] = int32_t(r);
            }
        }
        list[at++] = -1;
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
