// Two-operand routines: point-by-point arithmetic, division with its
// zero-divisor rule, minimum and maximum by value or squared magnitude,
// the polynomial product, interleaving, parts to complex and the dot
// product. A real operand counts as having imaginary part 0.
#include "internal.hpp"
#include "pointloop.hpp"

#include <cstring>

using namespace dsp;
using namespace dsp::pointwise;

namespace {

// The method letters give the kinds of a and b: rr takes two reals, cr a complex a with a real b,
// rc the reverse, cc two complex operands. The other operator structs follow the same scheme, so
// binaryPointwise can take each of them.
struct AddOp {
    double rr(double a, double b) const { return a + b; }
    void cr(double ar, double ai, double b, double &re, double &im) const {
        re = ar + b;
        im = ai;
    }
    void rc(double a, double br, double bi, double &re, double &im) const {
        re = a + br;
        im = bi;
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        re = ar + br;
        im = ai + bi;
    }
};

struct SubOp {
    double rr(double a, double b) const { return a - b; }
    void cr(double ar, double ai, double b, double &re, double &im) const {
        re = ar - b;
        im = ai;
    }
    void rc(double a, double br, double bi, double &re, double &im) const {
        re = a - br;
        // The real a has imaginary part 0, so the result is 0 - bi: 5 - (2+3i) gives 3-3i.
        im = -bi;
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        re = ar - br;
        im = ai - bi;
    }
};

struct MulOp {
    double rr(double a, double b) const { return a * b; }
    void cr(double ar, double ai, double b, double &re, double &im) const {
        re = ar * b;
        im = ai * b;
    }
    void rc(double a, double br, double bi, double &re, double &im) const {
        re = a * br;
        im = a * bi;
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        re = ar * br - ai * bi;
        // With a = 1+2i and b = 3+4i, re is 3 - 8 = -5 and im is 6 + 4 = 10.
        im = ai * br + ar * bi;
    }
};

// Multiplies a by the conjugate of b. rr and cr are inherited, because conjugating a real b
// changes nothing. rc and cc hide the base versions without being virtual, so the object must be
// passed on as ConjMulOp; through a MulOp reference the plain product would come out.
struct ConjMulOp : MulOp {
    void rc(double a, double br, double bi, double &re, double &im) const {
        re = a * br;
        im = -(a * bi);
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        re = ar * br + ai * bi;
        // For a = 1+2i and b = 3+4i this gives 11+2i, where the plain product gives -5+10i.
        im = ai * br - ar * bi;
    }
};

// Division by zero gives 0 for a zero numerator, else DSP_HUGE (always
// positive); it never fails.
struct DivOp {
    double rr(double a, double b) const {
        if (b != 0.0) return a / b;
        // A divisor of -0.0 compares equal to 0 and also ends here. The sign of a is dropped: -5/0
        // gives +kHuge.
        return a == 0.0 ? 0.0 : kHuge;
    }
    void cr(double ar, double ai, double b, double &re, double &im) const {
        if (b != 0.0) {
            const double r = 1.0 / b;
            re = ar * r;
            im = ai * r;
        } else {
            // One nonzero part is enough to set both: (3+0i)/0 gives kHuge in re and in im.
            re = im = (ar != 0.0 || ai != 0.0) ? kHuge : 0.0;
        }
    }
    void rc(double a, double br, double bi, double &re, double &im) const {
        // The quotient is a·conj(b)/|b|², and m is |b|². With a = 50 and b = 3+4i, m is 25 and the
        // result is 6-8i.
        const double m = br * br + bi * bi;
        if (m > 0.0) {
            const double r = 1.0 / m;
            re = (br * a) * r;
            im = (-bi * a) * r;
        } else {
            // m can also be 0 when br and bi are not, since parts near 1e-200 have squares that
            // underflow. Testing br and bi as well sends such divisors to kHuge; 0 is left for the
            // case where everything is 0.
            re = im = (a != 0.0 || br != 0.0 || bi != 0.0) ? kHuge : 0.0;
        }
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        const double m = br * br + bi * bi;
        if (m > 0.0) {
            const double r = 1.0 / m;
            // (1+2i)/(3+4i) has m = 25, so re is (3+8)/25 = 0.44 and im is (6-4)/25 = 0.08.
            re = (ar * br + ai * bi) * r;
            im = (ai * br - ar * bi) * r;
        } else {
            re = im = (ar != 0.0 || ai != 0.0 || br != 0.0 || bi != 0.0) ? kHuge : 0.0;
        }
    }
};

// (a - b)·w + b.
struct AvgAddOp {
    // Weight of a: 0 gives b, and 1 gives a up to rounding. With a = 10, b = 2 and w = 0.25 the
    // result is 4. It isn't clamped, so values outside 0..1 extrapolate.
    double w;
    double rr(double a, double b) const { return (a - b) * w + b; }
    void cr(double ar, double ai, double b, double &re, double &im) const {
        re = (ar - b) * w + b;
        im = w * ai;
    }
    void rc(double a, double br, double bi, double &re, double &im) const {
        re = (a - br) * w + br;
        // The general formula with ai = 0: (0 - bi)·w + bi.
        im = bi * (1.0 - w);
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        re = (ar - br) * w + br;
        im = (ai - bi) * w + bi;
    }
};

// Minimum or maximum: by value when both are real, else by squared
// magnitude with overflow guard; ties take b. The chosen point is written
// whole.
template <bool Max>
struct PickOp {
    // The comparison is strict, so equal values return false and b is taken. A NaN on either side
    // also compares false and selects b.
    static bool takeA(double qa, double qb) { return Max ? qa > qb : qa < qb; }
    double rr(double a, double b) const { return takeA(a, b) ? a : b; }
    void cr(double ar, double ai, double b, double &re, double &im) const {
        // The real b enters as the point (b, 0), so its sign doesn't count here: the maximum of
        // 3+0i and -5 is -5, while rr would pick 3 from the same two values.
        const bool t = takeA(guardedMagSq(ar, ai), guardedMagSq(b, 0.0));
        re = t ? ar : b;
        im = t ? ai : 0.0;
    }
    void rc(double a, double br, double bi, double &re, double &im) const {
        const bool t = takeA(guardedMagSq(a, 0.0), guardedMagSq(br, bi));
        re = t ? a : br;
        im = t ? 0.0 : bi;
    }
    void cc(double ar, double ai, double br, double bi, double &re, double &im) const {
        const bool t = takeA(guardedMagSq(ar, ai), guardedMagSq(br, bi));
        re = t ? ar : br;
        im = t ? ai : bi;
    }
};

// Add and subtract allow unequal lengths: the shorter operand is replaced
// by a zero-padded copy of itself (operand order kept).
template <class Op>
int lengthMatched(const dsp_object *a, const dsp_object *b, dsp_object *out, const Op &op) {
    // Equal lengths need no copy, so the operands go through directly.
    if (a->points == b->points) return binaryPointwise(a, b, out, op);
    const bool aShorter = a->points < b->points;
    const dsp_object *shorter = aShorter ? a : b;
    const dsp_object *longer = aShorter ? b : a;
    dsp_object padded;
    // Initialised before the first step that can fail, so the single dsp_destroy below is valid on
    // every path.
    dsp_init(&padded);
    int rc = dsp_copy(&padded, shorter);
    // With lengths 3 and 5, the last two points of the shorter operand become 0. For subtraction
    // with a shorter, those results are therefore -b.
    if (rc == 0) rc = dspi_zpad(&padded, longer->points);
    if (rc == 0) rc = aShorter ? binaryPointwise(&padded, b, out, op) : binaryPointwise(a, &padded, out, op);
    dsp_destroy(&padded);
    return rc < 0 ? -1 : 0;
}

// Accumulating product of a polynomial's coefficient a_i with the run
// b[0..nb) into o[i..i+nb).
template <bool AC, bool BC>
void pmulRows(const double *__restrict a, const double *__restrict b, double *__restrict o, size_t na,
              size_t nb) {
    const MulOp mul;
    // Doubles per coefficient: a complex one takes two, a real one takes one.
    constexpr size_t sa = AC ? 2 : 1;
    constexpr size_t sb = BC ? 2 : 1;
    // Coefficient i+j of the result collects a_i·b_j. For a = {1, 2} and b = {3, 4}, the first row
    // leaves 3, 4, 0 and the second adds 6, 8 one place on, giving 3, 10, 8. The rows only add, so
    // o must be zeroed beforehand, and it must not overlap a or b.
    for (size_t i = 0; i < na; ++i) {
        const double ar = a[i * sa];
        const double ai = AC ? a[i * sa + 1] : 0.0;
        double *row = o + i * ((AC || BC) ? 2 : 1);
        for (size_t j = 0; j < nb; ++j) {
            const double br = b[j * sb];
            if constexpr (!AC && !BC) {
                row[j] += mul.rr(ar, br);
            } else {
                double re, im;
                // The imaginary part of b is read only in the branches where BC holds; a real b
                // has no such element and the index would run past its data.
                if constexpr (AC && BC)
                    mul.cc(ar, ai, br, b[j * sb + 1], re, im);
                else if constexpr (AC)
                    mul.cr(ar, ai, br, re, im);
                else
                    mul.rc(ar, br, b[j * sb + 1], re, im);
                row[2 * j] += re;
                row[2 * j + 1] += im;
            }
        }
    }
}

// Reshapes and clears out before reading the coefficients, so neither operand may share out's
// buffer. dspb_pmul ensures this.
int pmulInto(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    const bool ac = isComplex(a), bc = isComplex(b);
    const int64_t na = pointCount(a), nb = pointCount(b);
    // Lengths 3 and 4 give 6 coefficients, and an empty operand gives an empty product. The sum is
    // formed in 64 bits so that the limit can be tested before narrowing to int32_t.
    const int64_t n = (na == 0 || nb == 0) ? 0 : na + nb - 1;
    if (n > INT32_MAX) return -1;
    out->delta = (a->delta + b->delta) * 0.5;
    out->complex = (ac || bc) ? 1 : 0;
    out->points = int32_t(n);
    if (growDiscarding(out) < 0) return -1;
    // pmulRows accumulates, so leftover values in the buffer would be added to the product.
    if (dspi_zero(out) < 0) return -1;
    if (n == 0) return 0;
    if (ac && bc)
        pmulRows<true, true>(a->data, b->data, out->data, size_t(na), size_t(nb));
    else if (ac)
        pmulRows<true, false>(a->data, b->data, out->data, size_t(na), size_t(nb));
    else if (bc)
        pmulRows<false, true>(a->data, b->data, out->data, size_t(na), size_t(nb));
    else
        pmulRows<false, false>(a->data, b->data, out->data, size_t(na), size_t(nb));
    return 0;
}

// Interleaving, from the last point down so that an operand sharing out's
// buffer is read before it is overwritten.
template <bool AC, bool BC>
void interleave(const double *x, const double *y, double *o, size_t n) {
    constexpr bool oc = AC || BC;
    // The test comes before the decrement, so the unsigned index runs from n-1 to 0 and the body
    // is skipped for n = 0.
    for (size_t i = n; i-- > 0;) {
        // All parts of point i are loaded before any are stored. The writes start at double 2i, or
        // 4i for complex output, so the lower points still to be read stay intact.
        const double ar = x[AC ? 2 * i : i];
        const double ai = AC ? x[2 * i + 1] : 0.0;
        const double br = y[BC ? 2 * i : i];
        const double bi = BC ? y[2 * i + 1] : 0.0;
        if constexpr (oc) {
            o[4 * i] = ar;
            o[4 * i + 1] = ai;
            o[4 * i + 2] = br;
            o[4 * i + 3] = bi;
        } else {
            o[2 * i] = ar;
            o[2 * i + 1] = br;
        }
    }
}

} // namespace

extern "C" {

DSP_API int dspb_add(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return lengthMatched(a, b, out, AddOp{});
}

DSP_API int dspb_sub(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return lengthMatched(a, b, out, SubOp{});
}

// Unlike add and sub, this doesn't pad a shorter operand; unequal lengths go to binaryPointwise as
// they are.
DSP_API int dspb_mul(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return binaryPointwise(a, b, out, MulOp{});
}

DSP_API int dspb_conj_mul(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return binaryPointwise(a, b, out, ConjMulOp{});
}

DSP_API int dspb_div(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return binaryPointwise(a, b, out, DivOp{});
}

DSP_API int dspb_avg_add(const dsp_object *a, const dsp_object *b, dsp_object *out, double w) {
    return binaryPointwise(a, b, out, AvgAddOp{w});
}

DSP_API int dspb_min(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return binaryPointwise(a, b, out, PickOp<false>{});
}

DSP_API int dspb_max(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    return binaryPointwise(a, b, out, PickOp<true>{});
}

DSP_API int dspb_pmul(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    if (!(sameBuffer(out, a) || sameBuffer(out, b))) return pmulInto(a, b, out);
    // The sums accumulate in out, so an operand in out's buffer is first
    // multiplied into a temporary.
    dsp_object product;
    dsp_init(&product);
    // If the product fails, out has not been touched yet, as it is written only by the copy that
    // follows.
    int rc = pmulInto(a, b, &product);
    if (rc == 0) rc = dsp_copy(out, &product);
    dsp_destroy(&product);
    return rc;
}

DSP_API int dspb_ritoc(const dsp_object *re, const dsp_object *im, dsp_object *out) {
    if (isComplex(re) || isComplex(im) || re->points != im->points) return -1;
    const size_t n = size_t(pointCount(re));
    // Taken before out's fields change. The operand pointers are looked up through it after the
    // growth, so that an operand sharing out's buffer is still found.
    const OutBefore before(out);
    // The next lines overwrite the shape, and growKeeping needs the old one to know which contents
    // to keep.
    const int32_t oldPoints = out->points, oldComplex = out->complex;
    out->complex = 1;
    out->points = re->points;
    out->delta = (re->delta + im->delta) * 0.5;
    if (growKeeping(out, oldPoints, oldComplex) < 0) return -1;
    const double *x = before.operand(re, out);
    const double *y = before.operand(im, out);
    double *o = out->data;
    // Runs downwards and reads both values first: the pair goes to doubles 2i and 2i+1, which
    // never lie below i, so a shared buffer keeps its unread values.
    for (size_t i = n; i-- > 0;) {
        const double r = x[i], j = y[i];
        o[2 * i] = r;
        o[2 * i + 1] = j;
    }
    return 0;
}

DSP_API int dspbs_dot(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    if (a->points != b->points) return -1;
    // The kinds and the length are read before shapeOutput, which gives out a single point; out
    // may itself be an operand.
    const bool ac = isComplex(a), bc = isComplex(b);
    const size_t n = size_t(pointCount(a));
    const OutBefore before(out);
    if (shapeOutput(a, b, out, 1, ac || bc) < 0) return -1;
    const double *x = before.operand(a, out);
    const double *y = before.operand(b, out);
    if (!ac && !bc) {
        // Summed in a local and stored after the loop, so an operand in out's buffer is not
        // changed while it is read. Empty operands give 0.
        double s = 0.0;
        for (size_t i = 0; i < n; ++i) s += y[i] * x[i];
        out->data[0] = s;
        return 0;
    }
    double re = 0.0, im = 0.0;
    if (ac && bc) {
        for (size_t i = 0; i < n; ++i) {
            // Neither operand is conjugated: the single points 1+2i and 3+4i give -5+10i.
            re += y[2 * i] * x[2 * i] - y[2 * i + 1] * x[2 * i + 1];
            im += y[2 * i] * x[2 * i + 1] + y[2 * i + 1] * x[2 * i];
        }
    } else if (bc) {
        for (size_t i = 0; i < n; ++i) {
            re += y[2 * i] * x[i];
            im += y[2 * i + 1] * x[i];
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            re += y[i] * x[2 * i];
            im += y[i] * x[2 * i + 1];
        }
    }
    out->data[0] = re;
    out->data[1] = im;
    return 0;
}

DSP_API int dspb_inter(const dsp_object *a, const dsp_object *b, dsp_object *out) {
    if (a->points != b->points) return -1;
    const bool ac = isComplex(a), bc = isComplex(b);
    const int64_t n = pointCount(a);
    if (2 * n > INT32_MAX) return -1;
    const OutBefore before(out);
    // The mean of the two spacings, halved because twice as many points cover the same span: two
    // operands with delta 1 give 0.5.
    out->delta = (a->delta + b->delta) * 0.25;
    if (shapeOutput(a, b, out, int32_t(2 * n), ac || bc) < 0) return -1;
    const double *x = before.operand(a, out);
    const double *y = before.operand(b, out);
    if (ac && bc)
        interleave<true, true>(x, y, out->data, size_t(n));
    else if (ac)
        interleave<true, false>(x, y, out->data, size_t(n));
    else if (bc)
        interleave<false, true>(x, y, out->data, size_t(n));
    else
        interleave<false, false>(x, y, out->data, size_t(n));
    return 0;
}

} // extern "C"
