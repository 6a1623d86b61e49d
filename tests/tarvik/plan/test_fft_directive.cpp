// The measurement plan: hand-checked plans, the documented adjustments and
// the window and transform steps.
#include "engine/fft_directive.hpp"
#include "engine/window_figures.hpp"
#include "tarvik_testing.hpp"
#include "plan_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

using tarvik::FFTDirective;
using tarvik::SequencerSettings;

namespace {

using Directive = plantest::PlanFixture;
using plantest::startup;

// Follows one plan through its numbers: sample rate 2.5 MHz, RBW 50 kHz and span 5 MHz give the
// record length, that gives the FFT length and bin width, and the bin width shapes the steps. An
// error early in this chain spreads to later values, so start with the first check that fails.
TEST_F(Directive, StartupPlanByHand) {
    FFTDirective d(0);
    d.configure(startup());
    const double bw3 = tarvik::windowFigures(12)->bw3;
    EXPECT_NEAR(bw3, 1.83, 0.01); // Kaiser, beta = 3.5 pi
    EXPECT_DOUBLE_EQ(d.usableWidth(), 1020000.0);
    // The span is divided by 136, the gaps between 137 trace points, which gives about 36764.7 Hz.
    EXPECT_EQ(d.bucketSpacing(), 5000000.0 / 136.0);
    EXPECT_EQ(d.recordLength(), int(std::floor(2500000.0 * (bw3 / 50000.0) + 0.5)));
    // 50 x bw3 is about 91.44; adding 0.5 and taking the floor gives 91.
    EXPECT_EQ(d.recordLength(), 91);
    EXPECT_EQ(d.fftLength(), 128);
    EXPECT_EQ(d.binWidth(), 19531.25);
    // The total width of 137 x 36764.7 = 5036764.7 Hz, divided by 980937.5 Hz (the usable width
    // less two bins), is 5.13 and is rounded up to 6.
    EXPECT_EQ(d.stepCount(), 6);
    // This is 44.02 bins. Six such steps cover 5158593.75 Hz, more than the 5036764.7 Hz needed,
    // so no gap is left between them.
    EXPECT_EQ(d.stepWidth(), 859765.625);
    // Six steps lie symmetrically about 0, which puts the first centre 2.5 step widths below it.
    EXPECT_EQ(d.firstOffset(), -2149414.0625);
    EXPECT_TRUE(d.signalSearch()); // misc 7 not set without a domain
    EXPECT_EQ(d.keptBins(), 55);
    // The plan above was made without this switch, so configure must run again before the flags
    // and the kept bins are compared.
    d.setMiscDiagParm(7, 1.0);
    d.configure(startup());
    EXPECT_FALSE(d.signalSearch());
    EXPECT_FALSE(d.signalRender());
    EXPECT_FALSE(d.skirts());
    EXPECT_EQ(d.keptBins(), 51);
    // 51 bins have 50 gaps between their centres: 976562.5 Hz, still wider than the step width
    // found above.
    EXPECT_EQ(d.keptWidth(), 50 * 19531.25);
    // Setting a diagnostic switch does not count as an adjustment of the settings.
    EXPECT_FALSE(d.changed());
    EXPECT_TRUE(d.configured());
    // The fine adjustment: N / (sampleRate x bw3 / RBW) = 91 / 91.44 is off
    // by more than 0.2 %.
    const double r = (91.0 / 2500000.0) / (bw3 / 50000.0);
    // r x bw3 is 91 / 50 = 1.82, about 0.009 below bw3, so the parameter drops from 3.5 to roughly
    // 3.464.
    EXPECT_DOUBLE_EQ(d.windowParam(), 3.5 + (r * bw3 - bw3) * 4.11522633744856);
    EXPECT_EQ(d.shapeParam(), d.windowParam());
}

// Settings whose RBW rule gives a record of exactly n samples.
SequencerSettings forRecordLength(int n) {
    // The figures must exist before bw3 is read. Unbuilt figures report bw3 = 1.0, and the RBW
    // derived from that would give about 183 samples where 100 were asked for.
    tarvik::ensureWindowFigures(12);
    SequencerSettings s = startup();
    // Solves N = sampleRate x bw3 / RBW for the RBW. The quotient then comes out at n, and the
    // plan's rounding to the nearest integer absorbs floating-point error.
    s.rbw = s.sampleRate * tarvik::windowFigures(12)->bw3 / n;
    return s;
}

TEST_F(Directive, RecordLengthBoundsAndRbwAdjustment) {
    FFTDirective d(0);
    d.configure(startup());
    // An RBW so large that N < 5 is halved until N >= 5.
    SequencerSettings wide = startup();
    wide.rbw = 2e6;
    d.configure(wide);
    EXPECT_EQ(d.recordLength(), 5);
    EXPECT_EQ(d.rbw(), 1e6); // N = 2.3 + 0.5 -> 2; halved once: 4.6 + 0.5 -> 5
    EXPECT_TRUE(d.settingsAdjusted());
    EXPECT_TRUE(d.changed());
    EXPECT_EQ(d.fftLength(), 32); // no margin once adjusted: 5 -> 32
    // A bound of 2048 and an RBW that needs N = 5000: doubled until N <= 2048.
    FFTDirective bounded(2048);
    // Each doubling of the RBW halves the record: 5000, 2500, 1250. Two doublings are enough for
    // the bound of 2048, hence the factor 4 and a length between 1024 and 2048 below.
    SequencerSettings narrow = forRecordLength(5000);
    // Both frame counts start above 1, so that the 1s expected below show that the plan has
    // reduced them.
    narrow.framesAveraged = 4;
    narrow.framesPerStep = 3;
    bounded.configure(narrow);
    EXPECT_LE(bounded.recordLength(), 2048);
    EXPECT_GT(bounded.recordLength(), 1024);
    EXPECT_DOUBLE_EQ(bounded.rbw(), narrow.rbw * 4);
    EXPECT_EQ(bounded.framesAveraged(), 1);
    EXPECT_EQ(bounded.framesPerStep(), 1);
    EXPECT_TRUE(bounded.settingsAdjusted());
    EXPECT_FALSE(bounded.pairedSteps()); // N > bound / 2
}

TEST_F(Directive, FftLengthWithMarginAndExtraPadding) {
    FFTDirective d(0);
    d.setMiscDiagParm(4, 1.0); // keep the window parameter: the cases are about lengths
    // A value of -1 leaves a switch unset. Lengths 107 and 108 sit on either side of the margin's
    // limit for an FFT of 128. Values of misc13 add doublings: 0.4 adds none, 1.4 adds one (256),
    // and 9.0 and 1e300 both end at four (128 x 16 = 2048).
    struct Case { int n; double misc12, misc13; int fftLength; };
    const Case cases[] = {
        {100, -1, -1, 128}, {110, -1, -1, 256}, {5, -1, -1, 32}, {107, -1, -1, 128}, {108, -1, -1, 256},
        {110, 1, -1, 128},  // no margin
        {100, -1, 1.4, 256}, {100, -1, 0.4, 128}, {100, -1, 9.0, 2048}, {100, -1, 1e300, 2048},
        {100, -1, NAN, 128}, // not a number: not set
    };
    for (const Case &c : cases) {
        // One directive serves all the cases, so both switches are written on every pass;
        // otherwise the previous case's value would carry over.
        d.setMiscDiagParm(12, c.misc12);
        d.setMiscDiagParm(13, c.misc13);
        d.configure(forRecordLength(c.n));
        EXPECT_EQ(d.recordLength(), c.n);
        EXPECT_EQ(d.fftLength(), c.fftLength) << c.n << " " << c.misc12 << " " << c.misc13;
        EXPECT_EQ(d.fftLength2(), d.fftLength());
    }
    // Margin and padding go back to unset, so that the next plan differs by switch 3 alone.
    d.setMiscDiagParm(12, -1);
    d.setMiscDiagParm(13, -1);
    // A value of 0.0 counts as set, because -1 marks an unset switch.
    d.setMiscDiagParm(3, 0.0); // one sample longer, at every recompute
    d.configure(forRecordLength(100));
    EXPECT_EQ(d.recordLength(), 101);
}

TEST_F(Directive, MiscellaneousSwitches) {
    FFTDirective d(0);
    SequencerSettings s = startup();
    s.ifCorrection = 1;
    d.configure(s);
    EXPECT_TRUE(d.ifCorrection());
    // Tests the threshold from both sides: 1.9 leaves the correction on and 2.0 turns it off.
    d.setMiscDiagParm(2, 1.9);
    d.configure(s);
    EXPECT_TRUE(d.ifCorrection());
    d.setMiscDiagParm(2, 2.0);
    d.configure(s);
    EXPECT_FALSE(d.ifCorrection());
    // Unset again, so that the adjusted RBW is the sole cause of the correction being off.
    d.setMiscDiagParm(2, -1);
    s.rbw = 2e6; // an adjusted plan switches the correction off
    d.configure(s);
    EXPECT_FALSE(d.ifCorrection());
    s = startup();
    d.setMiscDiagParm(8, 0.0);
    d.configure(s);
    EXPECT_TRUE(d.signalSearch());
    EXPECT_FALSE(d.signalRender());
    // Half the bucket spacing is about 18382 Hz.
    EXPECT_TRUE(d.skirts()); // RBW 50 kHz >= half the bucket spacing
    d.setMiscDiagParm(9, 0.0);
    d.configure(s);
    EXPECT_FALSE(d.skirts());
    // 0.0 works like the 1.0 used in other tests: the parameter stays at 3.5.
    d.setMiscDiagParm(4, 0.0);
    d.configure(s);
    EXPECT_EQ(d.windowParam(), 3.5);
    // Indexes outside 0 .. 16 are ignored.
    d.setMiscDiagParm(17, 5.0);
    d.setMiscDiagParm(-1, 5.0);
    // Reading outside the range gives the same -1 as an unset switch. Index 16, the last valid
    // one, must not have been touched by the write to 17.
    EXPECT_EQ(d.miscDiagParm(17), -1.0);
    EXPECT_EQ(d.miscDiagParm(16), -1.0);
}

TEST_F(Directive, RatesAndPairing) {
    FFTDirective d(0);
    SequencerSettings s = startup();
    // Zero for the rate and for the usable percentage selects the defaults, 2.5 MHz and 40.8 %,
    // which give 1020000 Hz.
    s.sampleRate = 0.0;
    s.usablePercent = 0.0;
    s.pairedSteps = 1;
    d.configure(s);
    EXPECT_EQ(d.sampleRate(), 2500000.0);
    EXPECT_EQ(d.usableWidth(), 2500000.0 * 0.408);
    EXPECT_EQ(tarvik::processUsableWidth(), d.usableWidth());
    EXPECT_TRUE(d.pairedSteps());
    EXPECT_TRUE(d.complexSamples());
    EXPECT_FALSE(d.changed()); // the documented defaults are no adjustment
    // NaN takes the same route as 0 and ends at the default rate.
    s.sampleRate = NAN;
    d.configure(s);
    EXPECT_EQ(d.sampleRate(), 2500000.0);
}

TEST_F(Directive, ShapeVectorFollowsTheWindowParameter) {
    FFTDirective d(0);
    d.setMiscDiagParm(4, 1.0); // parameter exactly 3.5: the kind's table
    d.configure(startup());
    EXPECT_EQ(d.shapeParam(), 3.5);
    EXPECT_EQ(tarviktest::values(d.shapeVector()), tarviktest::values(*tarvik::windowFigures(12)->table));
    d.setMiscDiagParm(4, -1.0);
    d.configure(startup()); // fine-adjusted: rebuilt from a Kaiser window of that parameter
    // The fatal check matters here: at exactly 3.5 the comparison below would no longer test the
    // rebuilt vector.
    ASSERT_NE(d.windowParam(), 3.5);
    tarvik::WindowVec w(256, tarvik::kOwnKaiser, d.windowParam());
    tarvik::DspVector expected(257, false);
    w.powerResponse(3.01, 16384, nullptr, &expected);
    EXPECT_EQ(tarviktest::values(d.shapeVector()), tarviktest::values(expected));
    EXPECT_EQ(d.shapeVector().points(), 257);
    // Another kind at parameter 3.5: that kind's table.
    SequencerSettings hann = startup();
    // Switch 4 is unset here, yet the parameter remains 3.5, because the fine adjustment applies
    // to kind 12 only.
    hann.windowKind = 2;
    d.configure(hann);
    EXPECT_EQ(tarviktest::values(d.shapeVector()), tarviktest::values(*tarvik::windowFigures(2)->table));
}

using cl = std::complex<long double>;

// The spectrum the transform step must give: x zero-padded to L with the
// data centred, halves swapped (sample L/2 first), DFT scaled by 1/L.
std::vector<cl> expectedSpectrum(const std::vector<cl> &x, int length) {
    std::vector<cl> padded(length);
    // Integer division puts an odd spare zero behind the data: 91 samples in 128 get 18 zeros
    // before and 19 after.
    const int before = (length - int(x.size())) / 2;
    for (size_t i = 0; i < x.size(); ++i) padded[before + i] = x[i];
    std::vector<cl> rotated(length);
    // For an even length of 128 this reads from sample 64 onwards and wraps round, so the centre
    // of the record comes first and a centred record gets no linear phase ramp.
    for (int i = 0; i < length; ++i) rotated[i] = padded[(i + (length + 1) / 2) % length];
    std::vector<cl> out(length);
    const long double pi = 3.14159265358979323846264L;
    for (int k = 0; k < length; ++k) {
        cl sum = 0;
        for (int j = 0; j < length; ++j) {
            // Reducing k x j modulo the length keeps the angle within one turn, where cos and sin
            // lose no accuracy to a large argument. The product is formed in long long so that it
            // cannot overflow int.
            const long double a = -2.0L * pi * (long double)((long long)k * j % length) / length;
            sum += rotated[j] * cl(std::cos(a), std::sin(a));
        }
        out[k] = sum / (long double)length;
    }
    return out;
}

TEST_F(Directive, WindowAndTransformAgainstDirectSpectrum) {
    FFTDirective d(0);
    d.configure(startup());
    const int n = d.recordLength(), length = d.fftLength();
    // The fixed seed makes each run use the same samples.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (bool complexSamples : {true, false}) {
        tarvik::DspVector v(n, complexSamples);
        std::vector<cl> x(n);
        for (int i = 0; i < n; ++i) {
            x[i] = cl(u(rng), complexSamples ? u(rng) : 0.0);
            // Complex data is interleaved, real part first; real data takes one double per sample.
            // The reference x holds the same values, so both paths start equal.
            v.data()[complexSamples ? 2 * i : i] = double(x[i].real());
            if (complexSamples) v.data()[2 * i + 1] = double(x[i].imag());
        }
        v.setUnit(15, 0.0, 2.0);
        d.applyWindow(v);
        const tarvik::WindowVec &w = *d.windowRequest().window;
        // Must hold before the loop below reads n window values.
        ASSERT_EQ(w.points(), n);
        EXPECT_EQ(w.ownKind(), tarvik::kOwnKaiser);
        EXPECT_EQ(w.param(), d.windowParam());
        EXPECT_DOUBLE_EQ(v.meta().scale, 2.0 * w.windowMean());
        // The reference is weighted with the window that applyWindow built, including its adjusted
        // parameter, so the comparison covers the multiplication and the transform together.
        for (int i = 0; i < n; ++i) x[i] *= (long double)w.data()[i];
        d.padAndTransform(v);
        ASSERT_EQ(v.points(), length);
        ASSERT_TRUE(v.isComplex());
        // The window's mean, the share n / length of real samples in the padded record and, for
        // real input, a factor of one half all enter the scale.
        const double scale = 2.0 * w.windowMean() * n / length * (complexSamples ? 1.0 : 0.5);
        EXPECT_DOUBLE_EQ(v.meta().scale, scale);
        const std::vector<cl> expected = expectedSpectrum(x, length);
        const auto got = tarviktest::pairs(v);
        for (int k = 0; k < length; ++k) {
            EXPECT_NEAR(got[k].real(), double(expected[k].real()), 1e-14) << complexSamples << " " << k;
            EXPECT_NEAR(got[k].imag(), double(expected[k].imag()), 1e-14) << complexSamples << " " << k;
        }
    }
}

TEST_F(Directive, WindowRequestIsBuiltOnceAndReused) {
    FFTDirective d(1000);
    // The constructor's argument becomes the process-wide bound, which the fixture resets after
    // the test.
    EXPECT_EQ(tarvik::recordLengthBound(), 1000);
    const tarvik::WindowVec *empty = d.windowRequest().window.get();
    ASSERT_NE(empty, nullptr); // created empty with the bound's room
    EXPECT_EQ(empty->points(), 0);
    EXPECT_GE(empty->allocatedDoubles(), 1000);
    d.configure(startup());
    tarvik::DspVector v(d.recordLength(), true);
    d.applyWindow(v);
    const tarvik::WindowVec *first = d.windowRequest().window.get();
    EXPECT_EQ(first, empty); // re-parameterised in place
    EXPECT_STREQ(tarvik::vectorRegistry().entry(first->registryIndex()).name, "Window   91");
    d.applyWindow(v); // same request: nothing rebuilt
    // Identity of the object is what is compared here, so a window replaced by a new allocation
    // would be noticed.
    EXPECT_EQ(d.windowRequest().window.get(), first);
    SequencerSettings s = startup();
    s.windowKind = 2; // Hann from the dsp library
    d.configure(s);
    tarvik::DspVector h(d.recordLength(), false);
    // With ones as input the output is the window itself, which can be compared value by value
    // with the reference.
    h.fill(1.0);
    d.applyWindow(h);
    const tarvik::WindowVec &hann = *d.windowRequest().window;
    EXPECT_EQ(hann.dspKind(), DSP_WINDOW_HANN);
    tarvik::WindowVec reference(d.recordLength(), DSP_WINDOW_HANN, 2.5, DSP_WINDOW_NORM_PEAK);
    EXPECT_EQ(tarviktest::values(h), tarviktest::values(reference));
    EXPECT_EQ(d.windowParam(), 3.5); // the fine adjustment is tuned to kind 12 only
}

TEST_F(Directive, ProcessWideReferenceFollowsTheLiveDirective) {
    // Holds only if directives from earlier tests are gone by now.
    EXPECT_EQ(FFTDirective::current(), nullptr);
    {
        FFTDirective d(0);
        // The inner block ends the directive's life, and its destruction must clear the reference
        // again.
        EXPECT_EQ(FFTDirective::current(), &d);
    }
    EXPECT_EQ(FFTDirective::current(), nullptr);
}

} // namespace
