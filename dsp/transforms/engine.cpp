// The power-of-two FFT engine: dispatch to the kernels of this processor
// (kernels.hpp) and the plain bit-reversal permutations.
#include "engine.hpp"

#include "kernels.hpp"
#include "tables.hpp"

#include <cstdint>
#include <cstring>

namespace dsp {
namespace fft {

namespace {

using Pow2Runner = void (*)(double *, double *, const Pow2Plan &, bool, double);

// Lengths up to 2^kTinyLog need no plan (tinyTransform).
constexpr int kTinyLog = 4;

// The two-point layout whose pairs of points stay within 32-byte units
// of this buffer.
int pairLayout(const double *data) {
    return (reinterpret_cast<uintptr_t>(data) & 31) == 16 ? kLayoutPairShifted : kLayoutPair;
}

// The AVX2 transform, which runs in place (faster there than from one
// buffer into another, measured), into out.
void pow2Avx2Into(double *x, double *out, const Pow2Plan &plan, bool inverse, double scale) {
    pow2Avx2(x, plan, inverse, scale);
    if (out != x) std::memcpy(out, x, (size_t(2) << plan.m) * sizeof(double));
}

template <class V>
int fftPow2With(Pow2Runner run, int layout, double *data, double *out, int logN, bool inverse, double scale) {
    if (logN <= kTinyLog) {
        if (inverse)
            tinyTransform<V, true>(data, out, logN, scale);
        else
            tinyTransform<V, false>(data, out, logN, scale);
        return 0;
    }
    const Pow2Plan *plan = pow2Plan(logN, layout);
    if (plan == nullptr) return -1;
    run(data, out, *plan, inverse, scale);
    return 0;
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
    static_assert(b == 3, "reversal table of 3 bits");
    const int *rev = Reversal<3>::r;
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
    case 0: return fftPow2With<CxScalar>(pow2Run<CxScalar>, kLayoutScalar, data, data, logN, inverse, scale);
#if DSP_SIMD_HAVE_SSE2
    case 1: return fftPow2With<CxSse2>(pow2Run<CxSse2>, kLayoutSse2, data, data, logN, inverse, scale);
#endif
    case 2:
        if (haveAvx2()) return fftPow2With<Cx>(pow2Avx2Into, pairLayout(data), data, data, logN, inverse, scale);
        break;
    default: break;
    }
    return -1;
}

int fftPow2Into(double *data, double *out, int logN, bool inverse, double scale) {
    static const bool avx2 = haveAvx2();
    if (avx2) return fftPow2With<Cx>(pow2Avx2Into, pairLayout(data), data, out, logN, inverse, scale);
    return fftPow2With<Cx>(pow2Run<Cx>, Cx::kLayout, data, out, logN, inverse, scale);
}

int fftPow2(double *data, int logN, bool inverse, double scale) {
    return fftPow2Into(data, data, logN, inverse, scale);
}

bool fftPow2Ready(const double *data, int logN) {
    if (logN <= kTinyLog) return true;
    return pow2Plan(logN, haveAvx2() ? pairLayout(data) : int(Cx::kLayout)) != nullptr;
}

int fftPow2Portable(double *data, int logN, bool inverse, double scale) {
    return fftPow2Variant(0, data, logN, inverse, scale);
}

} // namespace fft
} // namespace dsp
