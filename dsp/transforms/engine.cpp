// The power-of-two FFT engine: radix-4 decimation in frequency, depth
// first (each quarter of a block is finished before the next one starts,
// so the working set soon fits the caches), followed by a blocked
// bit-reversal permutation that also applies the scaling.
//
// The radix-4 butterfly is the product of two radix-2 stages, so the
// stages leave the spectrum in bit-reversed order whatever the parity of
// log2 N; an odd log2 N ends with a radix-2 stage in the 8-point leaf.
#include "engine.hpp"

#include "cx.hpp"
#include "tables.hpp"

#include <cstring>

namespace dsp {
namespace fft {

int log2Exact(int64_t n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int m = 0;
    while ((int64_t(1) << m) < n) ++m;
    return m;
}

namespace {

constexpr double kHalfSqrt2 = 0.70710678118654752440;

// One radix-4 butterfly on x0..x3 (a quarter block apart) with the
// twiddles of position j.
template <class V, bool Inv> inline void butterfly4(V &x0, V &x1, V &x2, V &x3) {
    V a = x0 + x2, b = x1 + x3, c = x0 - x2, d = quarter<V, Inv>(x1 - x3);
    x0 = a + b;
    x1 = a - b;
    x2 = c + d;
    x3 = c - d;
}

// Radix-4 stage over one block of L points (q = L/4) with table tw.
template <class V, bool Inv> void stage4(double *x, int64_t q, const double *tw) {
    double *p0 = x, *p1 = x + 2 * q, *p2 = x + 4 * q, *p3 = x + 6 * q;
    {
        V x0 = V::load(p0), x1 = V::load(p1), x2 = V::load(p2), x3 = V::load(p3);
        butterfly4<V, Inv>(x0, x1, x2, x3);
        V::store(p0, x0);
        V::store(p1, x1);
        V::store(p2, x2);
        V::store(p3, x3);
    }
    for (int64_t j = 1; j < q; ++j) {
        const int64_t o = 2 * j;
        const double *w = tw + 12 * j;
        V x0 = V::load(p0 + o), x1 = V::load(p1 + o), x2 = V::load(p2 + o), x3 = V::load(p3 + o);
        butterfly4<V, Inv>(x0, x1, x2, x3);
        V::store(p0 + o, x0);
        V::store(p1 + o, rotateT<V, Inv>(x1, w + 4));
        V::store(p2 + o, rotateT<V, Inv>(x2, w));
        V::store(p3 + o, rotateT<V, Inv>(x3, w + 8));
    }
}

// 4-point DIF (bit-reversed output).
template <class V, bool Inv> inline void leaf4(double *x) {
    V x0 = V::load(x), x1 = V::load(x + 2), x2 = V::load(x + 4), x3 = V::load(x + 6);
    butterfly4<V, Inv>(x0, x1, x2, x3);
    V::store(x, x0);
    V::store(x + 2, x1);
    V::store(x + 4, x2);
    V::store(x + 6, x3);
}

// 8-point DIF: a radix-2 stage with the eighth-turn twiddles, then two
// 4-point blocks.
template <class V, bool Inv> inline void leaf8(double *x) {
    V a[8];
    for (int i = 0; i < 8; ++i) a[i] = V::load(x + 2 * i);
    const V w1 = V::make(kHalfSqrt2, -kHalfSqrt2), w3 = V::make(-kHalfSqrt2, -kHalfSqrt2);
    V d0 = a[0] - a[4], d1 = a[1] - a[5], d2 = a[2] - a[6], d3 = a[3] - a[7];
    a[0] = a[0] + a[4];
    a[1] = a[1] + a[5];
    a[2] = a[2] + a[6];
    a[3] = a[3] + a[7];
    a[4] = d0;
    a[5] = rotate<V, Inv>(d1, w1);
    a[6] = quarter<V, Inv>(d2);
    a[7] = rotate<V, Inv>(d3, w3);
    butterfly4<V, Inv>(a[0], a[1], a[2], a[3]);
    butterfly4<V, Inv>(a[4], a[5], a[6], a[7]);
    for (int i = 0; i < 8; ++i) V::store(x + 2 * i, a[i]);
}

// 16-point DIF held in registers: a radix-4 stage with the sixteenth-turn
// twiddles, then four 4-point blocks.
template <class V, bool Inv> inline void leaf16(double *x, const double *tw) {
    V a[16];
    for (int i = 0; i < 16; ++i) a[i] = V::load(x + 2 * i);
    for (int j = 0; j < 4; ++j) {
        butterfly4<V, Inv>(a[j], a[j + 4], a[j + 8], a[j + 12]);
        if (j > 0) {
            a[j + 4] = rotateT<V, Inv>(a[j + 4], tw + 12 * j + 4);
            a[j + 8] = rotateT<V, Inv>(a[j + 8], tw + 12 * j);
            a[j + 12] = rotateT<V, Inv>(a[j + 12], tw + 12 * j + 8);
        }
    }
    for (int b = 0; b < 16; b += 4) butterfly4<V, Inv>(a[b], a[b + 1], a[b + 2], a[b + 3]);
    for (int i = 0; i < 16; ++i) V::store(x + 2 * i, a[i]);
}

template <class V, bool Inv> void difRecursive(double *x, int logL, const double *const *tables) {
    if (logL == 4) {
        leaf16<V, Inv>(x, tables[4]);
        return;
    }
    if (logL == 3) {
        leaf8<V, Inv>(x);
        return;
    }
    const int64_t q = int64_t(1) << (logL - 2);
    stage4<V, Inv>(x, q, tables[logL]);
    for (int k = 0; k < 4; ++k) difRecursive<V, Inv>(x + 2 * q * k, logL - 2, tables);
}

template <class V> int fftPow2Impl(double *data, int logN, bool inverse, double scale) {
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
    if (logN == 2) {
        if (inverse)
            leaf4<V, true>(data);
        else
            leaf4<V, false>(data);
        return bitReverse(data, logN, 2, scale);
    }
    // Fetch every table first so that a failure leaves the data untouched.
    const double *tables[32] = {};
    for (int l = logN; l >= 4; l -= 2) {
        tables[l] = stageTable(l);
        if (tables[l] == nullptr) return -1;
    }
    if (permutationList(logN) == nullptr) return -1;
    if (inverse)
        difRecursive<V, true>(data, logN, tables);
    else
        difRecursive<V, false>(data, logN, tables);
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

int fftPow2(double *data, int logN, bool inverse, double scale) {
    return fftPow2Impl<Cx>(data, logN, inverse, scale);
}

int fftPow2Portable(double *data, int logN, bool inverse, double scale) {
    return fftPow2Impl<CxScalar>(data, logN, inverse, scale);
}

} // namespace fft
} // namespace dsp
