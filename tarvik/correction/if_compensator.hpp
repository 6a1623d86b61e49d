// IFCompensator: the planted responses of the digital IF stage (fixed
// relative to the FFT centre) and of the analog IF stage (one per band
// slot, seen at the acquisition's IF offset), combined per chunk into one
// net correction of the chunk's bins (dB).
#pragma once

#include "correction/freq_correction.hpp"
#include "engine/labelled_object.hpp"

#include <memory>

namespace tarvik {

class ConvChunk;

class IFCompensator : public LabelledObject {
public:
    static constexpr int kBandCount = 12;
    // Target of the analog grid: about 5 kHz between samples.
    static constexpr double kAifGridHz = 5000.0;
    // Largest analog grid (odd): 2^20 + 1 samples, 5 GHz of response at
    // 5 kHz; a wider table is cut symmetrically to it.
    static constexpr int kMaxAifGrid = (1 << 20) + 1;

    IFCompensator();
    ~IFCompensator() override;

    // The digital response is replaced unless id equals its plant id. A
    // plant is ignored (null) for id <= 0 or a table that is not plantable.
    FreqResponseVec *plantDif(int id, const double *values, int count, double spacing);
    // Slot = ensureBands(band, lastBand); its response is replaced unless
    // id equals its plant id. Ignored (null) as plantDif, and for a band
    // outside 0 .. 11.
    FreqResponseVec *plantAif(int id, int band, int lastBand, const double *values, int count, double spacing);

    // Slot band exists; slots band + 1 .. lastBand are emptied; the slot
    // after lastBand exists (an empty one stops higher bands from falling
    // back onto this response). Null for a band outside 0 .. 11; lastBand
    // is clamped to [-1, 11].
    FreqResponseVec *ensureBands(int band, int lastBand);
    // Creates slot k's response and correction when missing (0 <= k < 12).
    FreqResponseVec *ensureSlot(int k);

    // Brings the digital correction onto the bins' grid and the analog
    // correction of the band's slot onto its ~5 kHz grid (resolution: grid
    // step / bin spacing); each is resampled only when its plant or grid
    // changed. True when both are valid.
    bool prepare(DspVector &bins, int band, double &resolution);

    enum class Outcome { Missing, Outside, Corrected };
    // Subtracts the net correction (digital at each bin's offset from the
    // centre, analog at its IF offset, read in reverse when inverted) from
    // the bins, which keeps it in netCorrection(). Missing: prepare failed,
    // bins untouched; Outside: the chunk's IF range is not covered by the
    // analog response, bins untouched.
    Outcome correctBins(DspVector &bins, int band, bool inverted, double ifOffset);
    // correctBins on the chunk's bins; then each counted tone record is
    // corrected by the one net value at its position (its bins keep their
    // differences, its correction is that value). False when prepare
    // failed (bins untouched).
    bool apply(ConvChunk &chunk, int band, bool inverted, double ifOffset);

    // State, for the chunk processing and diagnostics.
    const FreqResponseVec &difResponse() const { return difFrv_; }
    const FreqCorrBehavior &difCorrection() const { return difCorr_; }
    FreqCorrBehavior &netCorrection() { return netCorr_; }
    int difIdInUse() const { return difIdInUse_; }
    const FreqResponseVec *aifResponse(int k) const;
    const FreqCorrBehavior *aifCorrection(int k) const;
    int aifIdInUse(int k) const;
    // Slot of the last successful prepare (-1 before).
    int slotInUse() const { return slotInUse_; }

private:
    // Highest slot 1 .. min(band, 11) that has a response object, or -1.
    int slotFor(int band) const;
    void emptySlot(int k);

    std::unique_ptr<FreqResponseVec> aifFrv_[kBandCount];
    std::unique_ptr<FreqCorrBehavior> aifCorr_[kBandCount];
    int aifIdInUse_[kBandCount] = {};
    // Destroyed in the order difFrv, difCorr, netCorr, then the slots.
    FreqCorrBehavior netCorr_;
    FreqCorrBehavior difCorr_;
    FreqResponseVec difFrv_;
    int difIdInUse_ = -1;
    int slotInUse_ = -1;
};

} // namespace tarvik
