// Point loops of the element-wise routines. Each member supplies the
// formula of one point per operand kind (a small functor); the loops here
// carry the real/complex strides and the aliasing decisions as template
// parameters, so every inner loop is a plain indexed loop the compiler can
// vectorise. Every loop reads all values of a point into locals before it
// writes that point, which makes an output that is an operand's buffer safe.
#pragma once

#include "internal.hpp"

#include <cstddef>

namespace dsp {
namespace pointwise {

// Remembers out's buffer before it is grown, so that an operand sharing it
// can be found again afterwards.
struct OutBefore {
    const double *data;
    bool owned;
    explicit OutBefore(const dsp_object *out) : data(out->data), owned(out->allocated > 0) {}

    // Where operand x is to be read once out has been grown. x may be out
    // itself (its data moved with it; a lent buffer is read where the caller
    // keeps it, since the move copies no more than out's new size), or a
    // record that borrowed out's owned buffer: when growth moved that
    // buffer, x's old pointer is gone and its values are at the start of
    // out's new buffer.
    const double *operand(const dsp_object *x, const dsp_object *out) const {
        if (x == out) return (!owned && data != nullptr) ? data : out->data;
        if (owned && data != nullptr && x->data == data && out->data != data) return out->data;
        return x->data;
    }
};

// Two operands, one output point per point.
//
// Op supplies, for operand kinds real (r) and complex (c):
//   double rr(double a, double b)
//   void cr(double ar, double ai, double b, double &re, double &im)
//   void rc(double a, double br, double bi, double &re, double &im)
//   void cc(double ar, double ai, double br, double bi, double &re, double &im)
// Functors are taken by value so that their parameters stay in registers.
// AOut / BOut: the operand is read from the output buffer itself.
// Backward: points from last to first (a real operand in a complex out).
template <class Op, bool AC, bool BC, bool AOut, bool BOut, bool Backward>
void binaryLoop(double *__restrict o, const double *__restrict x, const double *__restrict y, size_t n,
                const Op op) {
    constexpr size_t sa = AC ? 2 : 1;
    constexpr size_t sb = BC ? 2 : 1;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = Backward ? n - 1 - k : k;
        const double *pa = (AOut ? o : x) + i * sa;
        const double *pb = (BOut ? o : y) + i * sb;
        if constexpr (!AC && !BC) {
            o[i] = op.rr(pa[0], pb[0]);
        } else {
            const double ar = pa[0];
            const double br = pb[0];
            double re, im;
            if constexpr (AC && BC) {
                const double ai = pa[1], bi = pb[1];
                op.cc(ar, ai, br, bi, re, im);
            } else if constexpr (AC) {
                const double ai = pa[1];
                op.cr(ar, ai, br, re, im);
            } else {
                const double bi = pb[1];
                op.rc(ar, br, bi, re, im);
            }
            o[2 * i] = re;
            o[2 * i + 1] = im;
        }
    }
}

template <class Op, bool AC, bool BC>
void binaryKinds(const double *x, const double *y, double *o, size_t n, const Op &op) {
    // A real operand read from a complex output's buffer must be consumed
    // from the last point down, before the widened points overwrite it.
    constexpr bool mixed = AC != BC;
    const bool xo = x == o;
    const bool yo = y == o;
    if (xo && yo)
        binaryLoop<Op, AC, BC, true, true, mixed>(o, nullptr, nullptr, n, op);
    else if (xo)
        binaryLoop<Op, AC, BC, true, false, mixed && !AC>(o, nullptr, y, n, op);
    else if (yo)
        binaryLoop<Op, AC, BC, false, true, mixed && !BC>(o, x, nullptr, n, op);
    else
        binaryLoop<Op, AC, BC, false, false, false>(o, x, y, n, op);
}

template <class Op>
void binaryDispatch(bool ac, bool bc, const double *x, const double *y, double *o, size_t n, const Op &op) {
    if (n == 0) return;
    if (ac && bc)
        binaryKinds<Op, true, true>(x, y, o, n, op);
    else if (ac)
        binaryKinds<Op, true, false>(x, y, o, n, op);
    else if (bc)
        binaryKinds<Op, false, true>(x, y, o, n, op);
    else
        binaryKinds<Op, false, false>(x, y, o, n, op);
}

// The point-by-point members: output preparation, then one loop.
template <class Op>
int binaryPointwise(const dsp_object *a, const dsp_object *b, dsp_object *out, const Op &op) {
    // Read the operands' shape first: out may be a or b.
    const bool ac = isComplex(a);
    const bool bc = isComplex(b);
    const size_t n = size_t(pointCount(a));
    const OutBefore before(out);
    if (prepareOutput(a, b, out, ac || bc) < 0) return -1;
    const double *x = before.operand(a, out);
    const double *y = before.operand(b, out);
    binaryDispatch(ac, bc, x, y, out->data, n, op);
    return 0;
}

// One operand, one output point per point.
//
// F supplies the formula for the kinds it is used with:
//   double rr(double x)                                   real -> real
//   void rc(double x, double &re, double &im)             real -> complex
//   double cr(double re, double im)                       complex -> real
//   void cc(double re, double im, double &yr, double &yi) complex -> complex
template <bool InC, bool OutC, class F>
inline void unaryPoint(const double *p, double *q, const F &f) {
    if constexpr (!InC && !OutC) {
        q[0] = f.rr(p[0]);
    } else if constexpr (!InC) {
        const double x = p[0];
        double re, im;
        f.rc(x, re, im);
        q[0] = re;
        q[1] = im;
    } else if constexpr (!OutC) {
        const double re = p[0], im = p[1];
        q[0] = f.cr(re, im);
    } else {
        const double re = p[0], im = p[1];
        double yr, yi;
        f.cc(re, im, yr, yi);
        q[0] = yr;
        q[1] = yi;
    }
}

// In place. Widening (real -> complex) runs from the last point down,
// narrowing and same-kind maps from the first point up: either way no
// value is overwritten before it is read.
template <bool InC, bool OutC, class F>
void unaryInPlace(double *x, size_t n, const F f) {
    constexpr size_t si = InC ? 2 : 1;
    constexpr size_t so = OutC ? 2 : 1;
    if constexpr (!InC && OutC) {
        for (size_t k = n; k-- > 0;) unaryPoint<InC, OutC>(x + k * si, x + k * so, f);
    } else {
        for (size_t k = 0; k < n; ++k) unaryPoint<InC, OutC>(x + k * si, x + k * so, f);
    }
}

template <bool InC, bool OutC, class F>
void unarySeparate(const double *__restrict x, double *__restrict y, size_t n, const F f) {
    constexpr size_t si = InC ? 2 : 1;
    constexpr size_t so = OutC ? 2 : 1;
    for (size_t k = 0; k < n; ++k) unaryPoint<InC, OutC>(x + k * si, y + k * so, f);
}

template <bool InC, bool OutC, class F>
void unaryMap(const double *x, double *y, size_t n, const F &f) {
    if (n == 0) return;
    if (x == y)
        unaryInPlace<InC, OutC>(y, n, f);
    else
        unarySeparate<InC, OutC>(x, y, n, f);
}

// A functor of one real value from a lambda.
template <class L>
struct RealFn {
    L fn;
    double rr(double x) const { return fn(x); }
};
template <class L>
RealFn<L> realFn(L fn) {
    return RealFn<L>{fn};
}

} // namespace pointwise
} // namespace dsp
