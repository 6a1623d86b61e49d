// The complex DFT of any length: power-of-two engine, mixed-radix engine
// for lengths 2^a·3^b·5^c, and Bluestein's chirp-z method for the rest.
#include "engine.hpp"

#include "caches.hpp"
#include "cx.hpp"
#include "tables.hpp"

#include <cmath>
#include <cstring>

namespace dsp {
namespace fft {
namespace {

// Chirp-z: with c[n] = e^(-iπ n²/N), X[k] = c[k] · sum x[n] c[n] conj(c[k-n]),
// a convolution done by transforms of a length M >= 2N - 2 (power of two
// or 2^a·3^b·5^c). The cache keeps, for the last few lengths, the chirp
// and the transformed filter B = FFT(conj c, wrapped around M) / M. The
// inverse direction uses the same entry: IDFT(x) = conj(DFT(conj x)).
struct ChirpEntry {
    int32_t n = 0;
    int32_t m = 0;
    dsp_object chirp{1.0, nullptr, 0, 0, 0, 0};
    dsp_object filter{1.0, nullptr, 0, 0, 0, 0};
    uint64_t used = 0;
};

constexpr int kChirps = 4;
ChirpEntry gChirps[kChirps];
uint64_t gChirpClock = 0;

void clearEntry(ChirpEntry &e) {
    dsp_destroy(&e.chirp);
    dsp_destroy(&e.filter);
    e.n = 0;
    e.m = 0;
    e.used = 0;
}

int releaseChirps() {
    for (ChirpEntry &e : gChirps) clearEntry(e);
    gChirpClock = 0;
    return 0;
}

const CacheRegistration kChirpRegistration(CacheSlot::Chirp, releaseChirps);

// Length of the convolution transforms: at least 2N - 2 (enough, as the
// filter is symmetric: its entries N - 1 and -(N - 1) coincide and are
// equal), either the next power of two or the next 2^a·3^b·5^c, whichever
// is estimated faster (the mixed-radix engine costs more per point).
constexpr double kMixedCost = 1.5;

int64_t convolutionLength(int32_t n) {
    const int64_t need = 2 * int64_t(n) - 2;
    const int64_t pow2 = powerOfTwoAtLeast(need);
    int64_t smooth = pow2;
    for (int64_t a = 1; a <= pow2; a *= 2)
        for (int64_t b = a; b <= pow2; b *= 3)
            for (int64_t c = b; c <= pow2; c *= 5)
                if (c >= need && c < smooth) smooth = c;
    if (smooth < pow2 && double(smooth) * std::log2(double(smooth)) * kMixedCost < double(pow2) * std::log2(double(pow2)))
        return smooth;
    return pow2;
}

// Unscaled transform of the convolution length.
int convolve(double *data, int32_t m, bool inverse) { return dftAny(data, m, inverse, 1.0); }

bool buildChirp(ChirpEntry &e, int32_t n) {
    clearEntry(e);
    const int64_t mLong = convolutionLength(n);
    if (mLong > (int64_t(1) << 30)) return false;
    const int32_t m = int32_t(mLong);
    e.chirp.points = n;
    e.chirp.complex = 1;
    e.filter.points = m;
    e.filter.complex = 1;
    if (growDiscarding(&e.chirp) < 0 || growDiscarding(&e.filter) < 0) {
        clearEntry(e);
        return false;
    }
    double *c = e.chirp.data;
    // q = n² mod 2N, accumulated so that it stays exact.
    int64_t q = 0;
    const int64_t twoN = 2 * int64_t(n);
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0) q = (q + 2 * i - 1) % twoN;
        double cs, sn;
        unitRoot(q, twoN, &cs, &sn);
        c[2 * i] = cs;
        c[2 * i + 1] = -sn;
    }
    double *f = e.filter.data;
    std::memset(f, 0, size_t(m) * 2 * sizeof(double));
    const double inv = 1.0 / double(m);
    f[0] = inv;
    for (int64_t i = 1; i < n; ++i) {
        f[2 * i] = c[2 * i] * inv;
        f[2 * i + 1] = -c[2 * i + 1] * inv;
        f[2 * (m - i)] = f[2 * i];
        f[2 * (m - i) + 1] = f[2 * i + 1];
    }
    if (convolve(f, m, false) < 0) {
        clearEntry(e);
        return false;
    }
    e.n = n;
    e.m = m;
    return true;
}

const ChirpEntry *findChirp(int32_t n) {
    for (ChirpEntry &e : gChirps)
        if (e.n == n) {
            e.used = ++gChirpClock;
            return &e;
        }
    ChirpEntry *slot = &gChirps[0];
    for (ChirpEntry &e : gChirps) {
        if (e.n == 0) {
            slot = &e;
            break;
        }
        if (e.used < slot->used) slot = &e;
    }
    if (!buildChirp(*slot, n)) return nullptr;
    slot->used = ++gChirpClock;
    return slot;
}

template <class V, bool Inv> int chirpApply(const ChirpEntry &e, double *data, double *work, double scale) {
    const int32_t n = e.n, m = e.m;
    const double *c = e.chirp.data;
    const double *f = e.filter.data;
    for (int32_t i = 0; i < n; ++i) {
        V x = V::load(data + 2 * i);
        if (Inv) x = V::conj(x);
        V::store(work + 2 * i, V::mul(x, V::load(c + 2 * i)));
    }
    std::memset(work + 2 * size_t(n), 0, size_t(m - n) * 2 * sizeof(double));
    if (convolve(work, m, false) < 0) return -1;
    for (int32_t i = 0; i < m; ++i) V::store(work + 2 * i, V::mul(V::load(work + 2 * i), V::load(f + 2 * i)));
    if (convolve(work, m, true) < 0) return -1;
    for (int32_t i = 0; i < n; ++i) {
        V y = V::mul(V::load(work + 2 * i), V::load(c + 2 * i));
        if (Inv) y = V::conj(y);
        V::store(data + 2 * i, y * scale);
    }
    return 0;
}

int chirpZ(double *data, int32_t n, bool inverse, double scale) {
    const ChirpEntry *e = findChirp(n);
    if (e == nullptr) return -1;
    double *work = workBuffer(1, e->m);
    if (work == nullptr) return -1;
    return inverse ? chirpApply<Cx, true>(*e, data, work, scale) : chirpApply<Cx, false>(*e, data, work, scale);
}

} // namespace

int dftAny(double *data, int32_t n, bool inverse, double scale) {
    if (n <= 0) return 0;
    const int logN = log2Exact(n);
    if (logN >= 0) return fftPow2(data, logN, inverse, scale);
    if (isSmooth(n)) return mixedRadix(data, n, inverse, scale);
    return chirpZ(data, n, inverse, scale);
}

} // namespace fft
} // namespace dsp

using namespace dsp;
using namespace dsp::fft;

extern "C" DSP_API int dspi_dft(dsp_object *v, int inverse) {
    const int32_t n = v->points;
    if (n <= 1) {
        v->delta = transformedDelta(v->delta, 1);
        return 0;
    }
    if (log2Exact(n) >= 0) return dspi_fft(v, inverse);
    if (!isComplex(v) && dspi_rtoc(v) < 0) return -1;
    if (dftAny(v->data, n, inverse != 0, inverse ? 1.0 : 1.0 / double(n)) < 0) return -1;
    v->delta = transformedDelta(v->delta, n);
    return 0;
}
