// The stages of the mixed-radix engine (mixed_plan.hpp), templates over
// the complex value types of cx.hpp: VP runs one or two points at a time,
// V1 the single points beside it. Internal linkage: included by each unit
// that instantiates them.
#pragma once

#include "cx.hpp"
#include "kernels.hpp"
#include "mixed_plan.hpp"

#include <cstdint>
#include <cstring>

namespace dsp {
namespace fft {
namespace {

constexpr double kSin60 = 0.86602540378443864676; // sin(2π/3)
constexpr double kC1 = 0.30901699437494742410;    // cos(2π/5)
constexpr double kC2 = -0.80901699437494742410;   // cos(4π/5)
constexpr double kS1 = 0.95105651629515357212;    // sin(2π/5)
constexpr double kS2 = 0.58778525229247312917;    // sin(4π/5)

// cos(2πk/P) and sin(2πk/P), k = 1..(P-1)/2, of the odd radices that run
// from constants.
template <int P> struct OddRoots;
template <> struct OddRoots<7> {
    static constexpr double c[3] = {0.623489801858733530525, -0.222520933956314404289, -0.900968867902419126236};
    static constexpr double s[3] = {0.781831482468029808708, 0.974927912181823607018, 0.433883739117558120476};
};
template <> struct OddRoots<11> {
    static constexpr double c[5] = {0.841253532831181168862, 0.415415013001886425529, -0.142314838273285140444,
                                    -0.654860733945285064057, -0.95949297361449738989};
    static constexpr double s[5] = {0.540640817455597582108, 0.909631995354518371412, 0.989821441880932732376,
                                    0.755749574354258283774, 0.281732556841429697711};
};
template <> struct OddRoots<13> {
    static constexpr double c[6] = {0.8854560256532098959,  0.568064746731155802512,  0.120536680255323053349,
                                    -0.35460488704253562597, -0.748510748171101098635, -0.970941817426052027157};
    static constexpr double s[6] = {0.464723172043768545656, 0.82298386589365639458,  0.992708874098053992801,
                                    0.93501624268541482344,  0.663122658240795202377, 0.239315664287557767149};
};

// The symmetric form of an odd DFT of P points (h = (P-1)/2): with
// t_k = a_k + a_(P-k) and u_k = a_k - a_(P-k),
//   y_j = a_0 + Σ t_k cos(2πjk/P) ∓ i Σ u_k sin(2πjk/P),
//   y_(P-j) the same with the other sign of i (- forward, + inverse).
// cosAt(i), sinAt(i) give cos and sin of 2πi/P for 1 <= i <= h.
// P: the radix when it is known at compile time (the loops then run
// unrolled, every root index a constant), else 0 and p.
template <class V, bool Inv, int P, class Roots> inline void oddDft(V *a, int p, Roots roots) {
    constexpr int kMax = P != 0 ? (P - 1) / 2 : (kMaxButterfly - 1) / 2;
    if (P != 0) p = P;
    const int h = (p - 1) / 2;
    V t[kMax], u[kMax];
    if constexpr (P == 0)
        for (int k = 0; k < kMax; ++k) t[k] = u[k] = V{};
    const V x0 = a[0];
    V sum = a[0];
    DSP_UNROLL
    for (int k = 1; k <= h; ++k) {
        t[k - 1] = a[k] + a[p - k];
        u[k - 1] = a[k] - a[p - k];
        sum = sum + t[k - 1];
    }
    a[0] = sum;
    DSP_UNROLL
    for (int j = 1; j <= h; ++j) {
        V re = x0, im = u[0] * roots.sine(j);
        re = mulAdd(re, t[0], roots.cosine(j));
        int jk = j; // j·k mod p
        DSP_UNROLL
        for (int k = 2; k <= h; ++k) {
            jk = P != 0 ? j * k % P : (jk + j >= p ? jk + j - p : jk + j);
            // cos and sin of 2π·jk/P from the first half.
            const bool upper = jk > h;
            const int i = upper ? p - jk : jk;
            re = mulAdd(re, t[k - 1], roots.cosine(i));
            im = mulAdd(im, u[k - 1], upper ? -roots.sine(i) : roots.sine(i));
        }
        const V q = quarter<V, Inv>(im);
        a[j] = re + q;
        a[p - j] = re - q;
    }
}

template <int P> struct FixedRoots {
    static double cosine(int i) { return OddRoots<P>::c[i - 1]; }
    static double sine(int i) { return OddRoots<P>::s[i - 1]; }
};
struct TableRoots {
    const double *c; // cosines, then h sines
    int h;
    double cosine(int i) const { return c[i - 1]; }
    double sine(int i) const { return c[h + i - 1]; }
};

// Small DFTs in place, natural order (forward kernel e^(-2πi/P),
// conjugated for Inv).
template <class V, bool Inv, int P> struct Small {
    static void run(V *a) {
        static_assert(P == 7 || P == 11 || P == 13, "odd radices with constants");
        oddDft<V, Inv, P>(a, P, FixedRoots<P>());
    }
};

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

template <class V, bool Inv> struct Small<V, Inv, 8> {
    static void run(V *a) {
        Dif<V, Inv, 8>::run(a);
        // Bit-reversed to natural order: swap positions 1, 4 and 3, 6.
        V t = a[1];
        a[1] = a[4];
        a[4] = t;
        t = a[3];
        a[3] = a[6];
        a[6] = t;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 16> {
    static void run(V *a) {
        Dif<V, Inv, 16>::run(a);
        // Bit-reversed to natural order.
        V b[16];
        DSP_UNROLL
        for (int i = 0; i < 16; ++i) b[i] = a[Reversal<4>::r[i]];
        DSP_UNROLL
        for (int i = 0; i < 16; ++i) a[i] = b[i];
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

// The P-point DFT of a butterfly: fixed radices unrolled, generic ones
// from the stage's table of roots.
template <class V, bool Inv, int P> struct Butterfly {
    static constexpr int kSize = P;
    static void run(V *a, const MixedStage &) { Small<V, Inv, P>::run(a); }
};
template <class V, bool Inv> struct Butterfly<V, Inv, 0> {
    static constexpr int kSize = kMaxButterfly;
    static void run(V *a, const MixedStage &st) {
        oddDft<V, Inv, 0>(a, st.radix, TableRoots{st.roots, (st.radix - 1) / 2});
    }
};

// The twiddles of one group q: read from the table (cos, sin pairs) at
// each use, or made into rotors once for a long k range.
template <class V> struct TableTwiddles {
    const double *e;
    typename V::Rotor operator()(int r) const { return V::rotor(e[2 * r - 2], e[2 * r - 1]); }
};
template <class V> struct HeldTwiddles {
    const typename V::Rotor *w;
    typename V::Rotor operator()(int r) const { return w[r - 1]; }
};

// One group q of a stage over the k range [k0, k1) (stride kPoints of V):
// the butterflies of x + 2(k + s(q + m·r)) into y + 2(k + s(P·q + r)),
// outputs r > 0 rotated by the twiddles when rotate.
template <class V, bool Inv, int P, bool Scaled, class Twiddles>
inline void stageGroup(const double *in, double *out, Index k0, Index k1, Index s, Index sm, const MixedStage &st,
                       Twiddles w, bool rotate, double scale) {
    const int radix = P != 0 ? P : st.radix;
    if (radix < 2) return;
    for (Index k = k0; k < k1; k += V::kPoints) {
        V a[Butterfly<V, Inv, P>::kSize];
        for (int r = 0; r < radix; ++r) a[r] = V::load(in + 2 * (k + sm * r));
        Butterfly<V, Inv, P>::run(a, st);
        for (int r = 0; r < radix; ++r) {
            V b = a[r];
            if (rotate && r > 0) b = rotateBy<V, Inv>(b, w(r));
            if (Scaled) b = b * scale;
            V::store(out + 2 * (k + s * r), b);
        }
    }
}

// k ranges from this length on hold their twiddles as rotors (two-point
// types, whose rotors take shuffles to make; a scalar rotor is the table
// entry itself).
constexpr Index kHeldFrom = 8;

// A stage whose k range holds at least two points (or any stage of
// one-point types): for each q the k range by VP, with a V1 point at the
// end when the range is odd.
template <class VP, class V1, bool Inv, int P, bool Scaled>
void stageK(const double *x, double *y, const MixedStage &st, double scale) {
    const int radix = P != 0 ? P : st.radix;
    const Index s = st.s, m = st.m, sm = s * m;
    const Index pairs = s - s % VP::kPoints;
    for (Index q = 0; q < m; ++q) {
        const double *e = st.twiddles + 2 * q * (radix - 1);
        const double *in = x + 2 * s * q;
        double *out = y + 2 * s * radix * q;
        const bool rotate = q != 0;
        bool held = false;
        if constexpr (VP::kPoints == 2) {
            if (s >= kHeldFrom && rotate) {
                typename VP::Rotor w[Butterfly<VP, Inv, P>::kSize];
                for (int r = 1; r < radix; ++r) w[r - 1] = TableTwiddles<VP>{e}(r);
                stageGroup<VP, Inv, P, Scaled>(in, out, 0, pairs, s, sm, st, HeldTwiddles<VP>{w}, true, scale);
                held = true;
            }
        }
        if (!held) stageGroup<VP, Inv, P, Scaled>(in, out, 0, pairs, s, sm, st, TableTwiddles<VP>{e}, rotate, scale);
        if (pairs != s)
            stageGroup<V1, Inv, P, Scaled>(in, out, pairs, s, s, sm, st, TableTwiddles<V1>{e}, rotate, scale);
    }
}

// The first stage (s = 1) of the two-point types: the groups q, q + 1
// side by side (neighbours in x, P points apart in y), the last group
// alone when m is odd.
template <class VP, class V1, bool Inv, int P, bool Scaled>
void stageQ(const double *x, double *y, const MixedStage &st, double scale) {
    const int radix = P != 0 ? P : st.radix;
    const Index m = st.m;
    if (radix < 2) return;
    Index q = 0;
    for (; q + 2 <= m; q += 2) {
        VP a[Butterfly<VP, Inv, P>::kSize];
        for (int r = 0; r < radix; ++r) a[r] = VP::load(x + 2 * (q + m * r));
        Butterfly<VP, Inv, P>::run(a, st);
        const double *e = st.pairTwiddles + 4 * (q / 2) * (radix - 1);
        double *lo = y + 2 * radix * q;
        for (int r = 0; r < radix; ++r) {
            VP b = r == 0 ? a[0] : rotate<VP, Inv>(a[r], VP::load(e + 4 * (r - 1)));
            if (Scaled) b = b * scale;
            VP::storeRows(lo + 2 * r, lo + 2 * (radix + r), b);
        }
    }
    if (q < m)
        stageGroup<V1, Inv, P, Scaled>(x + 2 * q, y + 2 * radix * q, 0, 1, 1, m, st,
                                       TableTwiddles<V1>{st.twiddles + 2 * q * (radix - 1)}, true, scale);
}

template <class VP, class V1, bool Inv, int P, bool Scaled>
void runStage(const double *x, double *y, const MixedStage &st, double scale) {
    if (VP::kPoints == 2 && st.s == 1 && st.m > 1) {
        if constexpr (VP::kPoints == 2) stageQ<VP, V1, Inv, P, Scaled>(x, y, st, scale);
    } else {
        stageK<VP, V1, Inv, P, Scaled>(x, y, st, scale);
    }
}

// b[i] *= w[i] for i < n, by VP and a V1 point at the end.
template <class VP, class V1> void multiplyPoints(double *b, const double *w, Index n) {
    Index i = 0;
    for (; i + VP::kPoints <= n; i += VP::kPoints) VP::store(b + 2 * i, VP::mul(VP::load(b + 2 * i), VP::load(w + 2 * i)));
    for (; i < n; ++i) V1::store(b + 2 * i, V1::mul(V1::load(b + 2 * i), V1::load(w + 2 * i)));
}

// The stage of a convolution radix: each P-point transform gathered into
// the factor's buffer, convolved, and stored with the stage's twiddles
// (the inverse through the forward convolution: IDFT(z) = conj DFT(conj z)).
template <class VP, class V1, bool Inv, bool Scaled>
void convolutionStage(const MixedStage &st, const double *x, double *y, double scale) {
    const ConvFactor &f = *st.conv;
    const int32_t p = st.radix, len = f.len;
    const Index s = st.s, m = st.m, sm = s * m;
    double *b = convolutionBuffer(f);
    auto in1 = [](V1 z) { return Inv ? V1::conj(z) : z; };
    for (Index q = 0; q < m; ++q) {
        const double *tw = st.twiddles + 2 * q * (p - 1);
        for (Index k = 0; k < s; ++k) {
            const double *in = x + 2 * (k + s * q);
            double *out = y + 2 * (k + s * p * q);
            // Output r (conjugated back, rotated, scaled).
            auto put = [&](int32_t r, V1 v) {
                v = in1(v);
                if (r > 0 && q > 0) v = Inv ? V1::mulConj(v, V1::load(tw + 2 * (r - 1))) : V1::mul(v, V1::load(tw + 2 * (r - 1)));
                V1::store(out + 2 * s * r, Scaled ? v * scale : v);
            };
            if (f.rader) {
                const V1 x0 = in1(V1::load(in));
                V1 sum = x0;
                for (int32_t i = 0; i < len; ++i) {
                    const V1 z = in1(V1::load(in + 2 * sm * f.gather[i]));
                    sum = sum + z;
                    V1::store(b + 2 * i, z);
                }
                innerTransform(f, b, false);
                multiplyPoints<VP, V1>(b, f.filter, len);
                innerTransform(f, b, true);
                put(0, sum);
                for (int32_t j = 0; j < len; ++j) put(f.scatter[j], x0 + V1::load(b + 2 * j));
                continue;
            }
            int32_t i = 0;
            if (sm == 1)
                for (; i + VP::kPoints <= p; i += VP::kPoints) {
                    const VP z = VP::load(in + 2 * i);
                    VP::store(b + 2 * i, VP::mul(Inv ? VP::conj(z) : z, VP::load(f.chirp + 2 * i)));
                }
            for (; i < p; ++i) V1::store(b + 2 * i, V1::mul(in1(V1::load(in + 2 * sm * i)), V1::load(f.chirp + 2 * i)));
            std::memset(b + 2 * p, 0, size_t(len - p) * 2 * sizeof(double));
            innerTransform(f, b, false);
            multiplyPoints<VP, V1>(b, f.filter, len);
            innerTransform(f, b, true);
            // X[r] = chirp[r]·v[r]; whole pairs when nothing rotates.
            i = 0;
            if (s == 1 && q == 0)
                for (; i + VP::kPoints <= p; i += VP::kPoints) {
                    const VP v = VP::mul(VP::load(b + 2 * i), VP::load(f.chirp + 2 * i));
                    const VP w = Inv ? VP::conj(v) : v;
                    VP::store(out + 2 * i, Scaled ? w * scale : w);
                }
            for (; i < p; ++i) put(i, V1::mul(V1::load(b + 2 * i), V1::load(f.chirp + 2 * i)));
        }
    }
}

template <class VP, class V1, bool Inv, bool Scaled>
void runStageRadix(const double *x, double *y, const MixedStage &st, double scale) {
    if (st.kind == MixedStage::kConvolution) {
        convolutionStage<VP, V1, Inv, Scaled>(st, x, y, scale);
        return;
    }
    if (st.kind == MixedStage::kGeneric) {
        runStage<VP, V1, Inv, 0, Scaled>(x, y, st, scale);
        return;
    }
    switch (st.radix) {
    case 2: runStage<VP, V1, Inv, 2, Scaled>(x, y, st, scale); break;
    case 3: runStage<VP, V1, Inv, 3, Scaled>(x, y, st, scale); break;
    case 4: runStage<VP, V1, Inv, 4, Scaled>(x, y, st, scale); break;
    case 5: runStage<VP, V1, Inv, 5, Scaled>(x, y, st, scale); break;
    case 7: runStage<VP, V1, Inv, 7, Scaled>(x, y, st, scale); break;
    case 8: runStage<VP, V1, Inv, 8, Scaled>(x, y, st, scale); break;
    case 11: runStage<VP, V1, Inv, 11, Scaled>(x, y, st, scale); break;
    case 13: runStage<VP, V1, Inv, 13, Scaled>(x, y, st, scale); break;
    default: runStage<VP, V1, Inv, 16, Scaled>(x, y, st, scale); break;
    }
}

// All stages of the plan on data (n points) with a work vector of n
// points; the result lands in data, multiplied by scale.
template <class VP, class V1, bool Inv> void runMixedDir(const MixedPlan &plan, double *data, double *work, double scale) {
    const int count = plan.stages;
    // With an odd count the last stage runs in place (m = 1 reads and
    // writes the same points), else it writes the work vector back.
    double *x = data, *y = work;
    for (int t = 0; t < count; ++t) {
        const bool last = t == count - 1;
        if (last && count % 2 != 0) y = x;
        if (last && scale != 1.0)
            runStageRadix<VP, V1, Inv, true>(x, y, plan.stage[t], scale);
        else
            runStageRadix<VP, V1, Inv, false>(x, y, plan.stage[t], scale);
        double *t2 = x;
        x = y;
        y = t2;
    }
}

template <class VP, class V1> void runMixed(const MixedPlan &plan, double *data, double *work, bool inverse, double scale) {
    if (inverse)
        runMixedDir<VP, V1, true>(plan, data, work, scale);
    else
        runMixedDir<VP, V1, false>(plan, data, work, scale);
}

} // namespace
} // namespace fft
} // namespace dsp
