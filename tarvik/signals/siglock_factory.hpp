// SiglockFactory: finds tones in FFT bins by the analysis window's shape.
// Its tests are derived from the window's power response (257 linear
// entries 1/64 natural bin apart, 1 at zero offset): a peak is a tone when
// its neighbours at 1, F/2 and F bins fall off as the window allows for a
// tone within +-0.55 bin of the peak bin; the ratio of the two mid
// neighbours then gives the tone's offset, and the shape at that offset its
// scalloping loss.
#pragma once

#include "engine/labelled_object.hpp"
#include "engine/window_figures.hpp" // kShapeTablePoints
#include "signals/siglock.hpp"

namespace tarvik {

class DspVector;

// Allowed ratio value-at-offset / value-at-peak of a tone, offset bins away.
struct ShapeTest {
    int offset = 0;
    double low = 0.0, high = 0.0;     // linear
    double lowDb = 0.0, highDb = 0.0; // 10 log10 of low and high

    // From a table of kShapeTablePoints values, B table entries per bin.
    void build(int atOffset, const double *shape, double entriesPerBin);
    bool passesLinear(double v, double peak) const {
        const double r = v / peak;
        return r >= low && r <= high;
    }
    bool passesDb(double v, double peak) const {
        const double d = v - peak;
        return d >= lowDb && d <= highDb;
    }
};

class SiglockFactory : public LabelledObject {
public:
    SiglockFactory();

    // Derives the tests from shape (at least kShapeTablePoints real
    // entries, x step the natural bins per entry) for z FFT bins per natural
    // bin. Nothing happens when the same table with the same checksum and
    // the same z is configured already. A shorter table, a step or z that is
    // not finite and positive leaves the factory unconfigured (it then finds
    // nothing).
    void configure(DspVector &shape, double z);
    // First tone whose peak bin lies in [start, end] of data (dB data when
    // its unit code says so, else linear); record.found tells the outcome.
    // Bins outside data are never read: a test that would need one fails
    // the candidate, or is skipped in edge mode (far tests only).
    void search(Siglock &record, int start, int end, DspVector &data, bool edgeMode);

    bool configured() const { return configured_; }
    double z() const { return z_; }
    double shapeStep() const { return shapeStep_; }
    int farOffset() const { return far_.offset; }  // F
    int midOffset() const { return mid_.offset; }  // floor(F / 2)
    double entriesPerBin() const { return entriesPerBin_; } // B
    const ShapeTest &nearTest() const { return near_; }
    const ShapeTest &midTest() const { return mid_; }
    const ShapeTest &farTest() const { return far_; }
    double shapeChecksum() const { return shapeChecksum_; }

private:
    bool passes(const ShapeTest &test, double v, double peak) const {
        return dbData_ ? test.passesDb(v, peak) : test.passesLinear(v, peak);
    }
    // Offset (bins) and scalloping attenuation (linear) of a tone whose mid
    // neighbours show the linear ratios below / above.
    void estimateOffset(double ratioBelow, double ratioAbove, const double *shape, double &offset,
                        double &attenuation) const;

    bool configured_ = false;
    DspVector *shape_ = nullptr;
    double shapeChecksum_ = -987.654;
    double z_ = 0.0;
    double inverseZ_ = 0.0;
    double shapeStep_ = 0.0;
    double entriesPerBin_ = 0.0;
    ShapeTest near_, mid_, far_;
    bool dbData_ = false;
};

} // namespace tarvik
