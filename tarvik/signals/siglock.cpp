/*
 * Reads a bin vector at a tone's fractional position, changing nothing in the record but the
 * stored result.
 */
#include "signals/siglock.hpp"

#include "engine/conversions.hpp"
#include "engine/dsp_vector.hpp"

#include <cmath>

namespace tarvik {

double Siglock::correctionAt(DspVector &v) {
    const SpanRef all = v.realSpan();
    const int n = all.count;
    double result = 0.0;
    if (n > 0) {
        const int k = clampIndex(peakBin, n);
        const int neighbour = offset >= 0.0 ? k + 1 : k - 1;
        result = all.first[k];
        // Offset -0.25, peak 8, lower neighbour 4: 8 + (4 - 8) x 0.25 = 7.
        if (neighbour >= 0 && neighbour < n) result += (all.first[neighbour] - result) * std::fabs(offset);
    }
    interpolatedCorrection = result;
    return result;
}

} // namespace tarvik
