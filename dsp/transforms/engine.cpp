// The power-of-two FFT engine: radix-4 decimation in frequency, depth
// first (each quarter of a block is finished before the next one starts,
// so the working set soon fits the caches), followed by a blocked
// bit-reversal permutation that also applies the scaling.
//
// The radix-4 butterfly is the product of two radix-2 stages, so the
// stages leave the spectrum in bit-reversed order whatever the parity of
// log2 N; an odd log2 N ends with a radix-2 stage in the 8-point leaf.
#include "engine.hpp"

#include "kernels.hpp"
#include "tables.hpp"

#include <cstring>

namespace dsp {
namespace fft {

namespace {

using DifRunner = void (*)(double *, int, bool, const double *const *);

template <class V> int fftPow2Impl(DifRunner run, double *data, int logN, bool inverse, double scale) {
    if (logN == 0) {
        if (scale != 1.0) {
            data[0] *= scale;
            data[1] *= scale;
        }
        return 0;
    }
    if (logN == 1) {
        V a = V::load(data), b = V::load(data + 2);
        V::store(data, (a + b) * scale);
        V::store(data + 2, (a - b) * scale);
        return 0;
    }
    // Fetch every table first so that a failure leaves the data untouched.
    const double *tables[32] = {};
    for (int l = logN; l >= 4; l -= 2) {
        tables[l] = stageTable(l);
        if (tables[l] == nullptr) return -1;
    }
    if (permutationList(logN) == nullptr) return -1;
    run(data, logN, inverse, tables);
    return bitReverse(data, logN, 2, scale);
}

// Bit reversal of 2^m elements; E moves one element (a double or a
// complex pair), multiplying it by the scale when Scale is set.
struct RealElement {
    static void swap(double *data, int64_t i, int64_t j, double scale, bool doScale) {
        const double u = data[i], v = data[j];
        data[i] = doScale ? v * scale : v;
        data[j] = doScale ? u * scale : u;
    }
    static void scale(double *data, int64_t i, double s) { data[i] *= s; }
};

template <class V> struct ComplexElement {
    static void swap(double *data, int64_t i, int64_t j, double scale, bool doScale) {
        const V u = V::load(data + 2 * i), v = V::load(data + 2 * j);
        V::store(data + 2 * i, doScale ? v * scale : v);
        V::store(data + 2 * j, doScale ? u * scale : u);
    }
    static void scale(double *data, int64_t i, double s) { V::store(data + 2 * i, V::load(data + 2 * i) * s); }
};

template <class E, bool Scale> void bitReverseImpl(double *data, int m, const int32_t *list, double scale) {
    if (m < kBlockedBits2) {
        const int32_t *p = list;
        for (; *p >= 0; p += 2) E::swap(data, p[0], p[1], scale, Scale);
        for (++p; *p >= 0; ++p)
            if (Scale) E::scale(data, *p, scale);
        return;
    }
    // Index = a·2^(m-b) + c·2^b + d with a, d of b bits; its reversal is
    // r(d)·2^(m-b) + r(c)·2^b + r(a). Each pair (c, r(c)) exchanges two
    // 2^b x 2^b blocks transposed, rows of which are contiguous runs.
    constexpr int b = kBlockBits;
    constexpr int B = 1 << b;
    static const int rev[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    static_assert(B == 8, "reversal table of 3 bits");
    const int high = m - b;
    for (const int32_t *p = list; *p >= 0; p += 2) {
        const int64_t c = p[0], rc = p[1];
        const int64_t baseI = c << b, baseJ = rc << b;
        if (c != rc) {
            for (int a = 0; a < B; ++a)
                for (int d = 0; d < B; ++d)
                    E::swap(data, (int64_t(a) << high) + baseI + d, (int64_t(rev[d]) << high) + baseJ + rev[a], scale,
                            Scale);
        } else {
            for (int a = 0; a < B; ++a)
                for (int d = 0; d < B; ++d) {
                    if (a < rev[d])
                        E::swap(data, (int64_t(a) << high) + baseI + d, (int64_t(rev[d]) << high) + baseI + rev[a],
                                scale, Scale);
                    else if (Scale && a == rev[d])
                        E::scale(data, (int64_t(a) << high) + baseI + d, scale);
                }
        }
    }
}

} // namespace

int bitReverse(double *data, int m, int width, double scale) {
    const int32_t *list = permutationList(m);
    if (list == nullptr) return -1;
    const bool s = scale != 1.0;
    if (width == 2) {
        if (s)
            bitReverseImpl<ComplexElement<Cx>, true>(data, m, list, scale);
        else
            bitReverseImpl<ComplexElement<Cx>, false>(data, m, list, scale);
    } else {
        if (s)
            bitReverseImpl<RealElement, true>(data, m, list, scale);
        else
            bitReverseImpl<RealElement, false>(data, m, list, scale);
    }
    return 0;
}

int fftPow2Variant(int variant, double *data, int logN, bool inverse, double scale) {
    switch (variant) {
    case 0: return fftPow2Impl<CxScalar>(difTransform<CxScalar, CxScalar>, data, logN, inverse, scale);
#if DSP_TRANSFORMS_HAVE_SSE2
    case 1: return fftPow2Impl<CxSse2>(difTransform<CxSse2, CxSse2>, data, logN, inverse, scale);
#endif
    case 2:
        if (haveAvx2()) return fftPow2Impl<Cx>(difTransformAvx2, data, logN, inverse, scale);
        break;
    default: break;
    }
    return -1;
}

int fftPow2(double *data, int logN, bool inverse, double scale) {
    static const DifRunner best = haveAvx2() ? difTransformAvx2 : difTransform<Cx, Cx>;
    return fftPow2Impl<Cx>(best, data, logN, inverse, scale);
}

int fftPow2Portable(double *data, int logN, bool inverse, double scale) {
    return fftPow2Variant(0, data, logN, inverse, scale);
}

} // namespace fft
} // namespace dsp
