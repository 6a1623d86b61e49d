// The spectrum of one sample block as the chunk processing needs it: the
// plan's window, zero padding to the FFT length, the transform, and the
// kept bins around the step centre as calibrated power in dB.
//
// Windowed samples are written straight into the FFT buffer in the order
// that centred padding followed by a half swap gives (one pass), and the
// kept bins are read from the unshifted spectrum at the indices the half
// swap of the spectrum would have moved them to; the bins come out as the
// step-by-step path (window, centred padding, half swap, transform, half
// swap, selection, power, division by the scale, dB) gives them.
#pragma once

#include "engine/dsp_vector.hpp"

namespace tarvik {

class FFTDirective;

class BlockSpectrum {
public:
    BlockSpectrum();

    // Room for the plan's FFT length (allocated once per plan).
    void size(const FFTDirective &d);

    // The whole block: out = the directive's kept bins, x axis relative to
    // the step centre; in dB (unit 1) unless linear is set (unit 3,
    // converted after averaging).
    void compute(FFTDirective &d, DspVector &samples, bool mirrored, bool linear, double dbOffset, double dbFloor,
                 DspVector &out);

    // The stages of compute, for timing them one by one.
    // Window (coherent gain into the scale), centred zero padding and the
    // half swap in one pass; a complex block of a mirrored spectrum is
    // conjugated, a real block of fewer than 100 samples loses its mean.
    void place(FFTDirective &d, DspVector &samples, bool mirrored);
    void transform();
    // Power of the kept bins divided by the squared scale; unless linear,
    // kept within [dbFloor, largest double] (a NaN gives the floor) and
    // converted to dB by the vectorised kernel.
    void keptBins(const FFTDirective &d, bool linear, double dbOffset, double dbFloor, DspVector &out);

    const DspVector &work() const { return work_; }

private:
    DspVector work_;
    bool complexSamples_ = true;
    bool mirrored_ = false;
};

} // namespace tarvik
