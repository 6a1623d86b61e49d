#include "engine/block_spectrum.hpp"

#include "engine/db_kernel.hpp"
#include "engine/fft_directive.hpp"

#include <support/floors.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tarvik {

namespace {
constexpr int kMeanRemovalBelow = 100; // real blocks shorter than this lose their mean
// dB of power per neper of its natural logarithm.
const double kPowerDbPerNeper = 10.0 / std::log(10.0);

// count samples from src into consecutive pairs of dst, times the window.
template <bool Complex, bool Windowed>
void placeRun(double *dst, const double *src, const double *window, int count, double mean, double imagSign) {
    for (int k = 0; k < count; ++k) {
        const double g = Windowed ? window[k] : 1.0;
        if (Complex) {
            dst[2 * k] = src[2 * k] * g;
            dst[2 * k + 1] = src[2 * k + 1] * g * imagSign;
        } else {
            dst[2 * k] = (src[k] - mean) * g;
            dst[2 * k + 1] = 0.0;
        }
    }
}

template <bool Complex, bool Windowed>
void placeWrapped(double *dst, int length, const double *src, const double *window, int n, int shift, double mean,
                  double imagSign) {
    const int perSample = Complex ? 2 : 1;
    // Samples shift .. n-1 open the buffer, zeros follow, samples 0 ..
    // shift-1 close it.
    placeRun<Complex, Windowed>(dst, src + perSample * shift, Windowed ? window + shift : nullptr, n - shift, mean,
                                imagSign);
    std::fill(dst + 2 * (n - shift), dst + 2 * (length - shift), 0.0);
    placeRun<Complex, Windowed>(dst + 2 * (length - shift), src, window, shift, mean, imagSign);
}

// |X|^2 / scale^2 of count pairs, within [floor, DBL_MAX] (a NaN gives the
// floor, an overflow the largest double).
void gatherPower(double *out, const double *pairs, int count, double inverse, double floor) {
    for (int j = 0; j < count; ++j) {
        const double re = pairs[2 * j], im = pairs[2 * j + 1];
        const double p = (re * re + im * im) * inverse;
        const double q = p > floor ? p : floor;
        out[j] = q < DBL_MAX ? q : DBL_MAX;
    }
}

void gatherPower(double *out, const double *pairs, int count, double inverse) {
    for (int j = 0; j < count; ++j) {
        const double re = pairs[2 * j], im = pairs[2 * j + 1];
        out[j] = (re * re + im * im) * inverse;
    }
}
} // namespace

BlockSpectrum::BlockSpectrum() { work_.setRegistryName("ChP FftWork"); }

void BlockSpectrum::size(const FFTDirective &d) { work_.reserve(d.fftLength2(), true, false); }

void BlockSpectrum::compute(FFTDirective &d, DspVector &samples, bool mirrored, bool linear, double dbOffset,
                            double dbFloor, DspVector &out) {
    place(d, samples, mirrored);
    transform();
    keptBins(d, linear, dbOffset, dbFloor, out);
}

void BlockSpectrum::place(FFTDirective &d, DspVector &samples, bool mirrored) {
    const int length = std::max(d.fftLength2(), 0);
    const WindowVec *window = d.planWindow();
    complexSamples_ = samples.isComplex();
    mirrored_ = mirrored;
    // Every copy is bounded by what exists: the block, the FFT length and a
    // window that is not empty (an empty one leaves the block unwindowed,
    // coherent gain 1).
    int n = std::clamp(samples.points(), 0, length);
    const int windowLength = window != nullptr ? window->points() : 0;
    const double *w = windowLength > 0 ? window->data() : nullptr;
    if (w != nullptr) n = std::min(n, windowLength);

    double scale = samples.meta().scale * (w != nullptr ? window->windowMean() : 1.0);
    if (n < length) scale *= double(n) / double(length);
    if (!complexSamples_) scale *= 0.5;

    const double mean = !complexSamples_ && samples.points() < kMeanRemovalBelow ? samples.mean() : 0.0;
    const double imagSign = complexSamples_ && mirrored ? -1.0 : 1.0;

    work_.resize(length, true);
    work_.meta() = samples.meta();
    work_.meta().scale = scale;
    if (work_.points() != length || length == 0) return;

    // Centred padding puts sample k at (L - n) / 2 + k; the half swap moves
    // it left by L / 2.
    const int shift = length / 2 - (length - n) / 2;
    double *dst = work_.data();
    const double *src = samples.data();
    if (complexSamples_) {
        if (w) placeWrapped<true, true>(dst, length, src, w, n, shift, mean, imagSign);
        else placeWrapped<true, false>(dst, length, src, w, n, shift, mean, imagSign);
    } else {
        if (w) placeWrapped<false, true>(dst, length, src, w, n, shift, mean, imagSign);
        else placeWrapped<false, false>(dst, length, src, w, n, shift, mean, imagSign);
    }
}

void BlockSpectrum::transform() { work_.transform(); }

void BlockSpectrum::keptBins(const FFTDirective &d, bool linear, double dbOffset, double dbFloor, DspVector &out) {
    const int length = work_.points();
    const int b = length > 0 ? std::clamp(d.keptBins(), 0, length) : 0;
    const int half = b / 2;
    out.resize(b, false);
    out.meta() = work_.meta();
    out.setAxis(work_.meta().domainCode, -double(half) * work_.xStep(), work_.xStep());
    out.setUnit(linear ? kUnitLinearPower : kUnitDb, 0.0, 1.0);
    if (out.points() != b || b == 0) return;

    // Bin j of the kept range: the shifted spectrum's bin o + j, o = L/2 -
    // b/2 for complex blocks (0 Hz at L/2), L/4 - b/2 (3L/4 - b/2 when
    // mirrored) for real ones; complex blocks read it unshifted at o + j -
    // L/2.
    int start;
    if (complexSamples_) start = -half;
    else start = (mirrored_ ? 3 * (length / 4) : length / 4) - half;
    start = ((start % length) + length) % length;
    const int first = std::min(b, length - start);

    const double s = work_.meta().scale;
    const double s2 = s * s;
    const double inverse = s2 != 0.0 && s2 != 1.0 ? 1.0 / s2 : 1.0;
    const double *spectrum = work_.data();
    double *p = out.data();
    if (linear) {
        gatherPower(p, spectrum + 2 * start, first, inverse);
        gatherPower(p + first, spectrum, b - first, inverse);
        return;
    }
    // A floor below the smallest normal double gives the logarithm's own
    // floor, as it does in the vector's dB conversion.
    const double floor = std::max(dbFloor, support::kLogFloorInput);
    gatherPower(p, spectrum + 2 * start, first, inverse, floor);
    gatherPower(p + first, spectrum, b - first, inverse, floor);
    levelsInDb(p, b, kPowerDbPerNeper, dbOffset);
}

} // namespace tarvik
