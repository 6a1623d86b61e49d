// Output preparation shared by the two-operand routines.
#include "internal.hpp"

namespace dsp {

int shapeOutput(const dsp_object *a, const dsp_object *b, dsp_object *out, int32_t points, bool outComplex) {
    const bool shares = sameBuffer(out, a) || sameBuffer(out, b);
    const int32_t oldPoints = out->points;
    const int32_t oldComplex = out->complex;
    out->complex = outComplex ? 1 : 0;
    out->points = points;
    // Growing keeping contents when out shares a buffer with an operand lets
    // the operand values survive a widening from real to complex.
    return shares ? growKeeping(out, oldPoints, oldComplex) : growDiscarding(out);
}

int prepareOutput(const dsp_object *a, const dsp_object *b, dsp_object *out, bool outComplex) {
    if (a->points != b->points) return -1;
    const double delta = (a->delta + b->delta) * 0.5;
    const int32_t points = a->points;
    out->delta = delta;
    return shapeOutput(a, b, out, points, outComplex);
}

} // namespace dsp
