/*
 * Combines the digital and analog stage responses into one net correction in dB and removes it
 * from a chunk's bins. The plant methods store tables under an id, and prepare resamples a
 * correction only when its id or grid has changed. correctBins calls prepare, adds the digital
 * value of each bin to the analog value at its IF position and passes the sum to applyCorrection.
 * apply then evens out the bins of the found tones. The net vector is rebuilt for each corrected
 * chunk.
 */
#include "correction/if_compensator.hpp"

#include "engine/conversions.hpp"
#include "trace/conv_chunk.hpp"

#include <support/rounding.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace tarvik {

using support::saturatingInt;

// difFrv_ is declared after the two corrections and so is not yet constructed here; they only
// store its address. netCorr_ is never resampled from it, as correctBins writes its samples
// directly.
IFCompensator::IFCompensator()
    : LabelledObject("IFCompensator"), netCorr_(&difFrv_), difCorr_(&difFrv_) {
    netCorr_.setRegistryName("NET FCORR");
    difFrv_.setRegistryName("DIF FRV");
    difCorr_.setRegistryName("DIF FCORR");
}

IFCompensator::~IFCompensator() = default;

FreqResponseVec *IFCompensator::plantDif(int id, const double *values, int count, double spacing) {
    if (id <= 0 || !FreqResponseVec::plantable(values, count, spacing)) return nullptr;
    // An equal id skips the copy, so changed values need a new id. Accepted ids are positive and
    // cannot match the initial -1.
    if (id != difFrv_.plantId()) difFrv_.plant(id, values, count, spacing);
    return &difFrv_;
}

FreqResponseVec *IFCompensator::plantAif(int id, int band, int lastBand, const double *values, int count,
                                         double spacing) {
    if (id <= 0 || !FreqResponseVec::plantable(values, count, spacing)) return nullptr;
    FreqResponseVec *slot = ensureBands(band, lastBand);
    if (slot != nullptr && id != slot->plantId()) slot->plant(id, values, count, spacing);
    return slot;
}

FreqResponseVec *IFCompensator::ensureSlot(int k) {
    if (!aifFrv_[k]) {
        // A slot whose objects cannot be made stays empty (its plant is ignored).
        std::unique_ptr<FreqResponseVec> response(new (std::nothrow) FreqResponseVec);
        if (!response) return nullptr;
        aifCorr_[k].reset(new (std::nothrow) FreqCorrBehavior(response.get()));
        if (!aifCorr_[k]) return nullptr;
        // Stored only once the correction exists, so a slot with a response also has a correction,
        // which prepare relies on. Moving the pointer leaves the object in place, and the
        // correction's source pointer stays good.
        aifFrv_[k] = std::move(response);
        aifFrv_[k]->setRegistryNameFormatted("b%d FRV AIF", k);
        aifCorr_[k]->setRegistryNameFormatted("b%d FCORR AIF", k);
        aifIdInUse_[k] = 0;
    }
    return aifFrv_[k].get();
}

void IFCompensator::emptySlot(int k) {
    // The correction goes first because it points to the response. An id in use of 0 matches
    // neither -1 nor an accepted plant id, so a refilled slot is resampled.
    aifCorr_[k].reset();
    aifFrv_[k].reset();
    aifIdInUse_[k] = 0;
}

FreqResponseVec *IFCompensator::ensureBands(int band, int lastBand) {
    if (band < 0 || band >= kBandCount) return nullptr;
    lastBand = std::clamp(lastBand, -1, kBandCount - 1);
    ensureSlot(band);
    for (int k = band + 1; k <= lastBand; ++k) emptySlot(k);
    // For band 2 and lastBand 5, slots 3 to 5 are emptied and slot 6 exists: band 4 falls back to
    // slot 2, while band 7 stops at slot 6.
    if (lastBand < kBandCount - 1) ensureSlot(lastBand + 1);
    return aifFrv_[band].get();
}

int IFCompensator::slotFor(int band) const {
    for (int k = std::min(band, kBandCount - 1); k >= 1; --k) {
        if (aifFrv_[k]) return k;
    }
    return -1;
}

const FreqResponseVec *IFCompensator::aifResponse(int k) const {
    return k >= 0 && k < kBandCount ? aifFrv_[k].get() : nullptr;
}

const FreqCorrBehavior *IFCompensator::aifCorrection(int k) const {
    return k >= 0 && k < kBandCount ? aifCorr_[k].get() : nullptr;
}

int IFCompensator::aifIdInUse(int k) const { return k >= 0 && k < kBandCount ? aifIdInUse_[k] : 0; }

bool IFCompensator::prepare(DspVector &bins, int band, double &resolution) {
    const int n = bins.points();
    const double binSpacing = bins.xStep();
    const double x0 = bins.meta().xOrigin;
    if (!finitePositive(binSpacing) || !std::isfinite(x0)) return false;

    // upToDate sees only the grid, so the id comparison is what catches a new plant.
    if (difIdInUse_ != difFrv_.plantId() || !difCorr_.upToDate(n, x0, binSpacing)) {
        difCorr_.recompute(n, x0, binSpacing);
        difIdInUse_ = difFrv_.plantId();
    }

    const int k = slotFor(band);
    if (k < 0) return false;

    // An integer multiple or an integer fraction of the bin spacing.
    const double h = kAifGridHz / binSpacing;
    // Bins of 1200 Hz give h = 4.17, r = 4 and a step of 4800 Hz. Bins of 12000 Hz give 1/h = 2.4,
    // m = 2, r = 0.5 and a step of 6000 Hz.
    double r;
    if (h >= 1.0) {
        r = double(saturatingInt(h));
    } else {
        const int m = saturatingInt(1.0 / h + 0.5);
        r = m <= 1 ? 1.0 : 1.0 / double(m);
    }
    resolution = r;
    const double gridStep = r * binSpacing;

    const FreqResponseVec &response = *aifFrv_[k];
    int g = saturatingInt(double(response.points() - 1) * response.xStep() / gridStep);
    if (g < 0) g = 0;
    // An odd count puts a sample exactly on zero offset, at index (g - 1) / 2. The saturated
    // maximum 2147483647 is already odd, so the increment cannot overflow.
    if (g % 2 == 0) ++g;
    if (g > kMaxAifGrid) g = kMaxAifGrid;
    const double gridOrigin = -double((g - 1) / 2) * gridStep;

    FreqCorrBehavior &aif = *aifCorr_[k];
    if (aifIdInUse_[k] != response.plantId() || !aif.upToDate(g, gridOrigin, gridStep)) {
        aif.recompute(g, gridOrigin, gridStep);
        aifIdInUse_[k] = response.plantId();
    }
    slotInUse_ = k;
    return difCorr_.valid() && aif.valid();
}

IFCompensator::Outcome IFCompensator::correctBins(DspVector &bins, int band, bool inverted, double ifOffset) {
    double r = 1.0;
    if (!prepare(bins, band, r)) return Outcome::Missing;
    const FreqCorrBehavior &aif = *aifCorr_[slotInUse_];
    const int d = aif.points();
    const int n = bins.points();
    const double s = inverted ? -1.0 : 1.0;
    const double binSpacing = bins.xStep();

    // Analog index of bin i: g0 + i s / r, rounded (the +0.5), where the
    // grid's centre sample (d - 1) / 2 is zero IF offset.
    const double c = double(d - 1) * r / 2.0 - double(n / 2) * s + ifOffset / binSpacing;
    // With d = 5, r = 4, n = 8, no inversion and no offset, c is 4: g0 = 1.5 reads sample 1, bin 4
    // reaches 2.5 and reads the centre sample 2, and gL = 3.25 reads sample 3.
    const double g0 = c / r + 0.5;
    const double gL = (double(n - 1) * s + c) / r + 0.5;
    // Needed before the conversion, since saturatingInt turns NaN into 0, which would pass as a
    // valid index.
    if (!std::isfinite(g0) || !std::isfinite(gL)) return Outcome::Outside;
    const int first = saturatingInt(g0), last = saturatingInt(gL);
    // The index runs in one direction over the bins, so testing both ends covers the bins between.
    if (first < 0 || first >= d || last < 0 || last >= d) return Outcome::Outside;

    netCorr_.resize(n, false);
    // applyCorrection left netCorr_ in the unit of the previous data; copying the meta marks the
    // new sums as dB again.
    netCorr_.meta() = difCorr_.meta();
    double *net = netCorr_.data();
    const double *dif = difCorr_.data();
    const double *a = aif.data();
    const int m = std::min({n, netCorr_.points(), difCorr_.points()});
    for (int i = 0; i < m; ++i) {
        // Between g0 and gL up to rounding, so within (-1, d): truncated,
        // clamped against the last ulp.
        net[i] = dif[i] + a[clampIndex(truncIndex(g0 + double(i) * s / r), d)];
    }
    applyCorrection(netCorr_, bins);
    return Outcome::Corrected;
}

bool IFCompensator::apply(ConvChunk &chunk, int band, bool inverted, double ifOffset) {
    DspVector &bins = chunk.BinVec;
    const Outcome outcome = correctBins(bins, band, inverted, ifOffset);
    // Outside counts as success, with bins and tone records left as they were.
    if (outcome != Outcome::Corrected) return outcome == Outcome::Outside;
    // The counted records only (one more may hold an uncounted result).
    const int records = std::clamp(chunk.siglockCount, 0, ConvChunk::kMaxSiglocks);
    const int n = std::min(bins.points(), netCorr_.points());
    double *b = bins.data();
    const double *net = netCorr_.data();
    for (int r = 0; r < records; ++r) {
        Siglock &tone = chunk.siglocks[r];
        if (!tone.found) continue;
        const double cs = tone.correctionAt(netCorr_);
        const int last = std::min(tone.lastBin, n - 1);
        // Swaps the bin's own correction for the tone's, which relies on bins in dB: -50 less a
        // net 2 is -52, and adding 2 - 1.5 gives -51.5, the original less 1.5.
        for (int j = std::max(tone.firstBin, 0); j <= last; ++j) b[j] += net[j] - cs;
        tone.setCorrection(cs);
    }
    return true;
}

} // namespace tarvik
