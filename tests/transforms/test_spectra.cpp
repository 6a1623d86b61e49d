// Spectra under one flag word, the averager and the sliding correlation,
// against direct long-double formulas: amplitude of a tone at its bin
// (one-sided and centred two-sided), plain sums, padding and fill, back
// transforms, every averaging mode over a sequence of records, and the
// correlation of real and complex records.
#include "testing.hpp"
#include "windows/windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

using dsptest::setComplex;
using dsptest::setReal;
using dsptest::Vec;
using Cx = std::complex<double>;
using LD = long double;

namespace {

// The reference sums run in long double, so pi carries more digits than M_PI; a double constant
// would put its own rounding error into every angle wherever long double is the wider type.
const LD kPiL = 3.141592653589793238462643383279502884L;

// Every test in this file uses this fixture. googletest runs TearDown even when a fatal assertion
// has ended the test body early, so tables cached by one test do not carry over into the next.
class Spectra : public ::testing::Test {
  protected:
    void TearDown() override { dsp_free_internal(); }
};

// Direct DFT with the library's conventions (forward scaled by 1/N).
std::vector<Cx> directDft(const std::vector<Cx> &x, bool scaled = true) {
    // This is the plain O(n^2) sum, with both accumulators in long double and rounding to double
    // only when a bin is stored. An empty x gives an empty result, because neither loop runs.
    const size_t n = x.size();
    std::vector<Cx> y(n);
    for (size_t k = 0; k < n; ++k) {
        LD re = 0, im = 0;
        for (size_t j = 0; j < n; ++j) {
            // The exponential repeats every n steps, so reducing j*k modulo n changes nothing
            // mathematically but keeps the angle within one turn, where cos and sin lose less
            // accuracy. With n = 8, j = 3 and k = 5, the product 15 becomes 7 and the angle is -2
            // pi * 7/8.
            const LD a = -2 * kPiL * LD((j * k) % n) / LD(n);
            re += LD(x[j].real()) * std::cos(a) - LD(x[j].imag()) * std::sin(a);
            im += LD(x[j].real()) * std::sin(a) + LD(x[j].imag()) * std::cos(a);
        }
        y[k] = scaled ? Cx(double(re / n), double(im / n)) : Cx(double(re), double(im));
    }
    return y;
}

std::vector<Cx> toComplex(const std::vector<double> &x) { return std::vector<Cx>(x.begin(), x.end()); }
// Drops the imaginary parts, so it suits only values built with a zero imaginary part; the callers
// use it on their real cases.
std::vector<double> reals(const std::vector<Cx> &z) {
    std::vector<double> r;
    for (const Cx &v : z) r.push_back(v.real());
    return r;
}

// Cyclic shift to the left: element s moves to index 0 and the first s elements wrap to the end,
// so {0,1,2,3,4} with s = 2 gives {2,3,4,0,1}. Applied to a record with s = n/2 it puts the centre
// sample first; applied to a spectrum with s = (n+1)/2 it puts bin 0 at index n/2. The two shifts
// differ for odd n.
std::vector<Cx> rotatedBy(const std::vector<Cx> &x, size_t s) {
    std::vector<Cx> r(x.size());
    for (size_t k = 0; k < x.size(); ++k) r[k] = x[(k + s) % x.size()];
    return r;
}

// Accepts real and complex results alike by giving real points a zero imaginary part, so one
// expected list serves both layouts. A length mismatch ends only this helper, before any point is
// read; the calling test carries on.
void expectComplexNear(const dsp_object *v, const std::vector<Cx> &want, double tol) {
    ASSERT_EQ(v->points, int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const Cx got = v->complex ? Cx(v->data[2 * i], v->data[2 * i + 1]) : Cx(v->data[i], 0);
        EXPECT_NEAR(got.real(), want[i].real(), tol) << i;
        EXPECT_NEAR(got.imag(), want[i].imag(), tol) << i;
    }
}

// A real tone A cos(2 pi k (n - N/2) / N + phi): phase referred to the
// record centre, where the rotated layout puts index 0.
std::vector<double> centredTone(int n, double bin, double amplitude, double phase) {
    // The integer n / 2 makes the argument exactly phase at sample n/2, for odd n as well: with n
    // = 45 the centre is sample 22, the same one that rotatedBy(x, n / 2) moves to index 0.
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = amplitude * std::cos(2 * M_PI * bin * (i - n / 2) / n + phase);
    return x;
}

// The mean of the window is the factor by which it scales a tone that sits exactly on a bin. The
// status check is an EXPECT because the ASSERT macros return without a value and so cannot be used
// in a function returning double.
double windowMean(int code, int n) {
    Vec w;
    EXPECT_EQ(dsp::generateWindow(w, n, code, 0, 0.0), 0);
    double s = 0;
    for (int i = 0; i < n; ++i) s += w[i];
    return s / n;
}

TEST_F(Spectra, DftOfACosineOneSidedAndCentred) {
    Vec in, out;
    std::vector<double> x(8);
    for (int i = 0; i < 8; ++i) x[size_t(i)] = 3 * std::cos(2 * M_PI * i / 8);
    setReal(in, x, 0.5);
    ASSERT_EQ(dsph_dft(in, out, 0, 0), 0);
    ASSERT_EQ(out->points, 5);
    // A cosine of amplitude 3 splits into two halves of 1.5 at bins 1 and -1; the one-sided form
    // doubles the half it keeps, so bin 1 reads 3. The new spacing is 1 / (8 * 0.5) = 0.25.
    EXPECT_NEAR(std::abs(out.at(1)), 3.0, 1e-14);
    EXPECT_NEAR(out->delta, 0.25, 1e-15);
    for (int k : {0, 2, 3, 4}) EXPECT_NEAR(std::abs(out.at(k)), 0.0, 1e-14) << k;
    EXPECT_EQ(dsptest::realValues(in), x); // input untouched

    ASSERT_EQ(dsph_dft(in, out, 0, 2), 0);
    ASSERT_EQ(out->points, 8);
    std::vector<Cx> want(8, 0.0);
    // In the two-sided layout zero frequency is at index 4 of 8, so bins -1 and 1 are at indexes 3
    // and 5. Nothing is doubled here and each holds 1.5.
    want[3] = want[5] = 1.5;
    expectComplexNear(out, want, 1e-14);
}

TEST_F(Spectra, ToneReadsItsAmplitudeAndCentrePhaseAtItsBin) {
    // Windows normalised to mean 1 read the amplitude (the flat-tops read
    // it times their own c0) and rotation refers the phase to the centre;
    // the cosine sums do so exactly (their spectra reach only a few bins),
    // the other families leak a little from the image at -6 bins, so the
    // whole spectrum is also compared with the direct formula.
    for (int code : {0, 2, 6, 9, 14, 20, 24}) {
        // 64 is the one length both transforms can take, 48 is even but not a power of two, and 45
        // is odd, which makes the rounding of n / 2 matter. Bin 6 lies well inside the one-sided
        // range of all three.
        for (int n : {48, 64, 45}) {
            const double amplitude = 2.5, phase = 0.7;
            const int bin = 6;
            const std::vector<double> tone = centredTone(n, bin, amplitude, phase);
            Vec in, out, w;
            setReal(in, tone);
            ASSERT_EQ(dsp::generateWindow(w, n, code, 0, 0.0), 0);
            std::vector<Cx> rec(static_cast<size_t>(n));
            // The factor 2 is the one-sided doubling. It is applied to the whole record, so the
            // expected values at bin 0 and bin n/2 are doubled too, not just the bins that have a
            // mirror image.
            for (int i = 0; i < n; ++i) rec[size_t(i)] = 2.0 * tone[size_t(i)] * w[i];
            // Code 0 is expected without rotation while the other windows have the record centre
            // moved to index 0. The transform is then cut to bins 0 to n/2, for example 23 points
            // for n = 45.
            std::vector<Cx> want = directDft(code == 0 ? rec : rotatedBy(rec, size_t(n / 2)));
            want.resize(size_t(n / 2 + 1));
            const double gain = windowMean(code, n);
            for (int useFft = 0; useFft < 2; ++useFft) {
                // n & (n - 1) is zero only for powers of two: 64 & 63 is 0, whereas 48 & 47 is 32,
                // so 48 and 45 go through dsph_dft alone.
                if (useFft && (n & (n - 1))) continue;
                // Codes outside the cosine sums take no length: dsph_fft refuses them.
                if (useFft && code > 13) {
                    EXPECT_EQ(dsph_fft(in, out, 0, 1.0, code, 0), -1);
                    continue;
                }
                ASSERT_EQ(useFft ? dsph_fft(in, out, 0, 1.0, code, 0) : dsph_dft(in, out, code, 0), 0) << code;
                expectComplexNear(out, want, 1e-13);
                if (code > 13) continue;
                const Cx x = out.at(bin);
                EXPECT_NEAR(std::abs(x), amplitude * gain, 1e-12) << code << " n=" << n;
                // Without rotation the phase is measured at sample 0, not at the centre. For n =
                // 45 that would be 0.7 - 2 pi * 6 * 22 / 45 instead of 0.7, so code 0 is left out
                // of this check.
                if (code != 0) {
                    EXPECT_NEAR(std::arg(x), phase, 1e-12) << code << " n=" << n;
                }
            }
        }
    }
}

TEST_F(Spectra, TwoSidedCentredSpectrumOfAComplexTone) {
    const int n = 32;
    std::vector<Cx> z(n);
    // The tone turns in one direction only, at bin +5, and has phase 0.3 at sample n/2. Its energy
    // should therefore appear at index 16 + 5 = 21, with nothing at the mirror index 11.
    for (int i = 0; i < n; ++i) z[size_t(i)] = 1.5 * std::polar(1.0, 2 * M_PI * 5 * (i - n / 2) / n + 0.3);
    for (int flags : {2, 0}) {
        Vec in, out;
        setComplex(in, z);
        ASSERT_EQ(dsph_fft(in, out, 0, 1.0, 2, unsigned(flags)), 0);
        ASSERT_EQ(out->points, n);
        // Zero frequency at index n/2; a complex record is always two-sided,
        // doubled unless bit 1 asks for the plain two-sided form.
        const double scale = flags == 2 ? 1.0 : 2.0;
        EXPECT_NEAR(std::abs(out.at(n / 2 + 5)), 1.5 * scale, 1e-12);
        EXPECT_NEAR(std::arg(out.at(n / 2 + 5)), 0.3, 1e-12);
        EXPECT_NEAR(std::abs(out.at(n / 2 - 5)), 0.0, 1e-12);
        Vec dft;
        ASSERT_EQ(dsph_dft(in, dft, 2, unsigned(flags)), 0);
        // The fast result, already checked above against known values, now serves as the reference
        // for the direct transform, which ties the two entry points to the same layout, scale and
        // phase.
        expectComplexNear(dft, dsptest::complexValues(out), 1e-13);
    }
}

TEST_F(Spectra, PlainSumsMatchTheDirectSumOfTheRotatedRecord) {
    for (int n : {16, 12}) {
        std::vector<double> x(static_cast<size_t>(n));
        // The quadratic phase and the linear ramp leave the record without a simple symmetry, so a
        // wrong rotation or a reversed order would show in the sums.
        for (int i = 0; i < n; ++i) x[size_t(i)] = std::sin(0.37 * i * i) + 0.1 * i;
        Vec in, out;
        setReal(in, x);
        // Rectangle, rotated (bit 2 rotates code 0 too), one-sided, unscaled.
        std::vector<Cx> want = directDft(rotatedBy(toComplex(x), size_t(n / 2)), false);
        want.resize(size_t(n / 2 + 1));
        ASSERT_EQ(dsph_dft(in, out, 0, 4), 0);
        expectComplexNear(out, want, 1e-12);
        if ((n & (n - 1)) == 0) {
            // If the requested length of 64 were honoured for n = 16, the result would have 33
            // points; the comparison below demands 9.
            ASSERT_EQ(dsph_fft(in, out, 4 * n, 0.5, 0, 4), 0); // length and fill ignored
            expectComplexNear(out, want, 1e-12);
        }
        // Two-sided and raw forms.
        std::vector<Cx> full = directDft(rotatedBy(toComplex(x), size_t(n / 2)), false);
        ASSERT_EQ(dsph_dft(in, out, 0, 4 | 2), 0);
        // The shift by (n + 1) / 2 brings bin 0 to index n/2: for n = 12 the element at 6 + 6 = 12
        // wraps round to bin 0. The sums stay unscaled, as in the one-sided case.
        expectComplexNear(out, rotatedBy(full, size_t((n + 1) / 2)), 1e-12);
        ASSERT_EQ(dsph_dft(in, out, 2, 128), 0); // raw: no window, no rotation
        // Unlike the plain sums above, the raw form keeps the 1/N scaling, so directDft is called
        // with its default. Window code 2 is passed on purpose, to show that it has no effect
        // here.
        expectComplexNear(out, directDft(toComplex(x)), 1e-13);
    }
}

TEST_F(Spectra, PaddingAndFill) {
    // 8 points padded to 16 (front, scaled by 2): 9 points, and a tone on a
    // bin reads the same amplitude as without padding.
    Vec in, out, plain;
    std::vector<double> x(8);
    for (int i = 0; i < 8; ++i) x[size_t(i)] = 1.25 * std::cos(2 * M_PI * 3 * i / 8);
    setReal(in, x);
    ASSERT_EQ(dsph_fft(in, out, 16, 1.0, 0, 0), 0);
    ASSERT_EQ(out->points, 9);
    ASSERT_EQ(dsph_fft(in, plain, 0, 1.0, 0, 0), 0);
    // Doubling the length halves the bin spacing, so the tone at bin 3 of 8 moves to bin 6 of 16.
    // Half of the padded points are zero, and the factor 16/8 makes up for that in the 1/N
    // scaling.
    EXPECT_NEAR(std::abs(out.at(6)), std::abs(plain.at(3)), 1e-14);
    EXPECT_NEAR(std::abs(out.at(6)), 1.25, 1e-14);
    std::vector<Cx> padded = toComplex(x);
    for (Cx &v : padded) v *= 2.0 * 2.0; // one-sided doubling, padding ratio
    padded.resize(16, 0.0);
    std::vector<Cx> want = directDft(padded);
    want.resize(9);
    expectComplexNear(out, want, 1e-13);

    // Fill 0.5 of 64: the first 32 points, a Hann over those 32, rotated,
    // doubled, split into 64 points scaled by 2.
    std::vector<double> y(64);
    for (int i = 0; i < 64; ++i) y[size_t(i)] = std::cos(0.3 * i) + 0.01 * i;
    setReal(in, y);
    ASSERT_EQ(dsph_fft(in, out, 64, 0.5, 2, 0), 0);
    ASSERT_EQ(out->points, 33);
    Vec w;
    ASSERT_EQ(dsp::generateWindow(w, 32, 2, 8, 32.0), 0);
    std::vector<Cx> rec(32);
    // One factor of 2 is the one-sided doubling, the other is the padding ratio 64/32.
    for (int i = 0; i < 32; ++i) rec[size_t(i)] = y[size_t(i)] * w[i] * 2.0 * 2.0;
    rec = rotatedBy(rec, 16);
    std::vector<Cx> split(64, 0.0);
    // After rotation the centre sample is at index 0 and the samples before it are at the end of
    // the record. Padding must keep that arrangement, so points 0 to 15 stay in place, points 16
    // to 31 go to 48 to 63, and the zeros fill the middle. Zeros appended at the end would shift
    // the earlier half and spoil the phase.
    for (int i = 0; i < 16; ++i) split[size_t(i)] = rec[size_t(i)];
    for (int i = 16; i < 32; ++i) split[size_t(64 - 32 + i)] = rec[size_t(i)];
    want = directDft(split);
    want.resize(33);
    expectComplexNear(out, want, 1e-13);
    // A requested length that is not a power of two is rounded up.
    ASSERT_EQ(dsph_fft(in, out, 40, 1.0, 2, 2), 0);
    // The two-sided form returns as many points as the transform length, so the rounded length can
    // be read off directly.
    EXPECT_EQ(out->points, 64);
}

TEST_F(Spectra, BackTransformRestoresTheRecord) {
    // One round trip: record length, flag word, window code and whether the record is complex. The
    // flags are used for both directions, apart from the two bits handled in the loop below.
    struct Case {
        int n;
        unsigned flags;
        int kind;
        bool complexInput;
    };
    for (const Case &cs : {Case{16, 0, 0, false}, Case{16, 2, 0, false}, Case{16, 2, 0, true}, Case{16, 4, 0, false},
                           Case{16, 16, 0, false}, Case{16, 128, 0, true}, Case{16, 4 | 2, 0, true},
                           Case{12, 0, 0, false}, Case{13, 64, 0, false}, Case{12, 2, 0, true}, Case{15, 16 | 2, 0, false}}) {
        std::vector<Cx> z(static_cast<size_t>(cs.n));
        // The offset of 2 gives the record a large mean, so a mistake in the scaling of bin 0 on
        // the way there or back would stand out.
        for (int i = 0; i < cs.n; ++i) z[size_t(i)] = Cx(std::sin(1.3 * i) + 2, cs.complexInput ? std::cos(0.4 * i * i) : 0);
        Vec in, spectrum, back;
        if (cs.complexInput)
            setComplex(in, z, 0.125);
        else
            setReal(in, reals(z), 0.125);
        // Bit 6 matters only on the way back. Records of 12 and 13 points both have one-sided
        // spectra of 7 points, so the inverse needs the flag to restore 13. A two-sided spectrum
        // has the length of its record, which is why the 15-point case does without it.
        const unsigned forward = cs.flags & ~64u;
        ASSERT_EQ(dsph_dft(in, spectrum, cs.kind, forward), 0) << cs.n << "/" << cs.flags;
        ASSERT_EQ(dsph_dft(spectrum, back, cs.kind, cs.flags | 1), 0) << cs.n << "/" << cs.flags;
        std::vector<Cx> want = dsptest::complexValues(in);
        expectComplexNear(back, want, 1e-12);
        EXPECT_NEAR(back->delta, 0.125, 1e-15);
        if ((cs.n & (cs.n - 1)) == 0 && !(cs.flags & 64)) {
            ASSERT_EQ(dsph_fft(in, spectrum, 0, 1.0, cs.kind, forward), 0);
            ASSERT_EQ(dsph_fft(spectrum, back, 0, 1.0, cs.kind, cs.flags | 1), 0);
            expectComplexNear(back, want, 1e-12);
        }
    }
    // Padded and partly filled forward transforms come back to the record.
    std::vector<double> x(24);
    for (int i = 0; i < 24; ++i) x[size_t(i)] = std::cos(0.9 * i) - 0.5;
    Vec in, spectrum, back;
    setReal(in, x);
    // The fill of 0.375 covers 64 * 0.375 = 24 points, the whole record. Given the same length and
    // fill, the inverse must return those 24 points and not the 64 of the padded transform.
    ASSERT_EQ(dsph_fft(in, spectrum, 64, 0.375, 0, 0), 0);
    ASSERT_EQ(dsph_fft(spectrum, back, 64, 0.375, 0, 1), 0);
    expectComplexNear(back, toComplex(x), 1e-12);
    ASSERT_EQ(dsph_fft(in, spectrum, 64, 0.375, 0, 2), 0);
    ASSERT_EQ(dsph_fft(spectrum, back, 64, 0.375, 0, 3), 0);
    expectComplexNear(back, toComplex(x), 1e-12);
}

TEST_F(Spectra, BareBufferFormMatchesTheRecordForm) {
    const int n = 16;
    std::vector<double> z(2 * n), r(n);
    for (int i = 0; i < 2 * n; ++i) z[size_t(i)] = std::sin(0.7 * i);
    for (int i = 0; i < n; ++i) r[size_t(i)] = std::cos(0.2 * i * i);
    Vec in, out;
    // Complex input: the whole two-sided result.
    setComplex(in, {});
    // The length and the complex flag are set before dsp_alloc, which gets nothing but the object
    // to size the buffer from; the loop then writes 2 * n doubles into it.
    in->points = n;
    in->complex = 1;
    ASSERT_EQ(dsp_alloc(in), 0);
    for (int i = 0; i < 2 * n; ++i) in[i] = z[size_t(i)];
    ASSERT_EQ(dsph_fft(in, out, 0, 1.0, 2, 2), 0);
    // The output starts at -1, so any element the call fails to write shows up in the exact
    // comparison.
    std::vector<double> buf(2 * n, -1.0);
    ASSERT_EQ(cf_dsph_fft(z.data(), buf.data(), n, 1, 1.0, 2, 2), 0);
    EXPECT_EQ(buf, dsptest::realValues(out));
    // Real input: as many doubles as the input holds (the first 8 bins).
    setReal(in, r);
    ASSERT_EQ(dsph_fft(in, out, 0, 1.0, 6, 0), 0);
    // The one-sided result has 9 complex bins, or 18 doubles, but a real input of 16 points gives
    // room for only 16. The last bin is therefore cut off.
    std::vector<double> half(n, -1.0);
    ASSERT_EQ(cf_dsph_fft(r.data(), half.data(), n, 0, 1.0, 6, 0), 0);
    EXPECT_EQ(half, std::vector<double>(out->data, out->data + n));
    // An inverse with a shorter result: the rest is zero, nothing is read
    // beyond the result.
    std::vector<double> spectrum(2 * 9, 0.0);
    // Element 2 is the real part of bin 1. A one-sided value of 1 stands for a cosine of amplitude
    // 1, and 9 bins give back 2 * (9 - 1) = 16 real points. The output has the 18 doubles of the
    // input, which leaves two to be zeroed.
    spectrum[2] = 1.0;
    std::vector<double> back(18, -1.0);
    ASSERT_EQ(cf_dsph_fft(spectrum.data(), back.data(), 9, 1, 1.0, 0, 1), 0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[size_t(i)], std::cos(2 * M_PI * i / 16), 1e-14) << i;
    EXPECT_EQ(back[16], 0.0);
    EXPECT_EQ(back[17], 0.0);
    // Failure copies nothing.
    std::vector<double> untouched(n, -1.0);
    EXPECT_EQ(cf_dsph_fft(r.data(), untouched.data(), n, 0, 1.0, 25, 0), -1);
    EXPECT_EQ(untouched, std::vector<double>(n, -1.0));
}

TEST_F(Spectra, RefusedInput) {
    Vec in, out;
    setReal(in, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(dsph_dft(nullptr, out, 0, 0), -1);
    EXPECT_EQ(dsph_dft(in, nullptr, 0, 0), -1);
    EXPECT_EQ(dsph_fft(nullptr, out, 0, 1, 0, 0), -1);
    EXPECT_EQ(dsph_fft(in, nullptr, 0, 1, 0, 1), -1);
    // Window codes outside the accepted range are refused at both ends, below 0 as well as above,
    // and by both transforms.
    EXPECT_EQ(dsph_dft(in, out, 25, 0), -1);
    EXPECT_EQ(dsph_dft(in, out, -1, 16), -1);
    EXPECT_EQ(dsph_fft(in, out, 0, 1, 30, 0), -1);
    // A one-sided inverse of one point has no signal length.
    Vec one;
    setComplex(one, {{1, 0}});
    // A one-sided spectrum of P points belongs to a signal of 2 * (P - 1) points, which is 0 for P
    // = 1.
    EXPECT_EQ(dsph_fft(one, out, 0, 1, 0, 1), -1);
    EXPECT_EQ(dsptest::realValues(in), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Records of 0 and 1 points.
    Vec empty;
    // An empty record counts as success with an empty result, not as a refusal.
    EXPECT_EQ(dsph_dft(empty, out, 2, 0), 0);
    EXPECT_EQ(out->points, 0);
    Vec single;
    setReal(single, {4});
    ASSERT_EQ(dsph_dft(single, out, 2, 0), 0);
    EXPECT_EQ(out->points, 1);
    ASSERT_EQ(dsph_fft(single, out, 0, 1, 0, 0), 0);
    EXPECT_EQ(out->points, 1);
    // The lone sample 4 is its own bin 0, and the one-sided doubling applies to it as well, giving
    // 8.
    EXPECT_NEAR(out.at(0).real(), 8.0, 1e-15); // doubled
}

// --- Averaging -------------------------------------------------------

std::vector<std::vector<double>> records() {
    // Each value is at least 1, so the reciprocals and logarithms in the harmonic and geometric
    // formulas are defined. The sine term moves the points up and down from record to record, on
    // top of a slow rise.
    std::vector<std::vector<double>> r;
    for (int k = 0; k < 8; ++k) {
        std::vector<double> x(6);
        for (int i = 0; i < 6; ++i) x[size_t(i)] = 1.0 + 0.5 * std::fabs(std::sin(1.1 * k + 0.7 * i)) + 0.1 * k;
        r.push_back(x);
    }
    return r;
}

TEST_F(Spectra, AveragerModesFollowTheirFormulas) {
    const auto recs = records();
    // The flag word, the fixed weight and the limit for one run over all the records. A negative
    // weight asks for one derived from the count.
    struct Case {
        unsigned flags;
        double weight, limit;
    };
    for (const Case &cs : {Case{1, -1, 0}, Case{1 | 16, -1, 3}, Case{1, 0.3, 0}, Case{2, -1, 0}, Case{3, -1, 0},
                           Case{4, -1, 0}, Case{4 | 16, -1, 2}, Case{5, -1, 0}, Case{5, 0.25, 0}, Case{0, -1, 0},
                           Case{7, -1, 0}, Case{15, 0.5, 0}}) {
        for (int scratchKind = 0; scratchKind < 3; ++scratchKind) {
            Vec in, avg, scratch;
            std::vector<LD> want;
            for (int count = 1; count <= int(recs.size()); ++count) {
                const std::vector<double> &x = recs[size_t(count - 1)];
                setReal(in, x);
                // Each mode runs without scratch, with a separate scratch object and with the
                // average itself passed as scratch. The results must be the same, and the input
                // must survive in all three.
                dsp_object *s = scratchKind == 0 ? nullptr : scratchKind == 1 ? scratch.get() : avg.get();
                ASSERT_EQ(dsph_avg(in, avg, s, cs.flags, count, 0, cs.weight, cs.limit), 0);
                // A weight of 0 or more is used as it is. Otherwise the weight is 1/count, which
                // gives a true running mean, until bit 4 with a positive limit holds it at
                // 1/limit. With limit 3 the weights run 1, 1/2, 1/3, 1/3 and so on, so older
                // records fade from then on.
                LD w = cs.weight >= 0 ? LD(cs.weight)
                       : ((cs.flags & 16) && cs.limit > 0 && cs.limit <= count) ? 1 / LD(cs.limit)
                                                                               : 1 / LD(count);
                if (count == 1) {
                    // The first record becomes the average whatever the mode or weight, even with
                    // a fixed weight of 0.3. Later steps therefore have a value to build on.
                    want.assign(x.begin(), x.end());
                } else {
                    for (size_t i = 0; i < x.size(); ++i) {
                        const LD a = want[i], v = x[i];
                        // The low four bits select the mode. Modes 7 and 15 match no case, so the
                        // expected average stays at the first record.
                        switch (cs.flags & 15) {
                        case 0: want[i] = v; break;
                        case 1: want[i] = w * v + (1 - w) * a; break;
                        case 2: want[i] = std::max(a, v); break;
                        case 3: want[i] = std::min(a, v); break;
                        case 4: want[i] = 1 / (w / v + (1 - w) / a); break;
                        case 5: want[i] = std::exp(w * std::log(v) + (1 - w) * std::log(a)); break;
                        default: break;
                        }
                    }
                }
                ASSERT_EQ(avg->points, 6);
                for (size_t i = 0; i < 6; ++i)
                    EXPECT_NEAR(avg[int(i)], double(want[i]), 1e-13) << cs.flags << " count " << count << " i " << i;
            }
            EXPECT_EQ(dsptest::realValues(in), recs.back()); // input untouched
        }
    }
}

TEST_F(Spectra, AveragerRunningMeanAndKeepEvery) {
    Vec in, avg;
    for (int count = 1; count <= 3; ++count) {
        setReal(in, {double(count)});
        ASSERT_EQ(dsph_avg(in, avg, nullptr, 1, count, 0, -1, 0), 0);
    }
    EXPECT_NEAR(avg[0], 2.0, 1e-15);
    // Bit 4 with limit 2: the third step uses weight 1/2.
    for (int count = 1; count <= 3; ++count) {
        setReal(in, {double(count)});
        ASSERT_EQ(dsph_avg(in, avg, nullptr, 1 | 16, count, 0, -1, 2), 0);
    }
    // The average goes from 1 to 1.5 with weight 1/2. The third step would use 1/3, but the limit
    // keeps it at 1/2, giving 2.25 instead of the plain mean 2.
    EXPECT_NEAR(avg[0], 0.5 * 3 + 0.5 * 1.5, 1e-15);
    // Mode 6, every 3: replaced at counts 1, 4 and 7.
    for (int every : {3, 1, 0, -2}) {
        std::vector<int> replacedAt;
        for (int count = 1; count <= 8; ++count) {
            setReal(in, {double(count)});
            ASSERT_EQ(dsph_avg(in, avg, nullptr, 6, count, every, -1, 0), 0);
            // Each record holds its own count, so the average equals the count exactly when this
            // step replaced it. Intervals of 0 and -2 leave only the replacement at count 1.
            if (avg[0] == count) replacedAt.push_back(count);
        }
        const std::vector<int> want = every == 3   ? std::vector<int>{1, 4, 7}
                                      : every == 1 ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}
                                                   : std::vector<int>{1};
        EXPECT_EQ(replacedAt, want) << every;
    }
}

TEST_F(Spectra, AveragerOfSquaredMagnitudesAndMismatchedRecords) {
    Vec in, avg, scratch;
    const std::vector<Cx> a = {{3, 4}, {0, 1}, {1, 1}}, b = {{0, 2}, {1, 0}, {2, 2}};
    setComplex(in, a);
    ASSERT_EQ(dsph_avg(in, avg, scratch, 32 | 1, 1, 0, -1, 0), 0);
    // Bit 5 averages squared magnitudes and turns the result real: 3+4i gives 9 + 16 = 25. The
    // second record gives 4, 1 and 8, and its maximum with 25, 1 and 2 is 25, 1 and 8.
    EXPECT_EQ(dsptest::realValues(avg), (std::vector<double>{25, 1, 2}));
    EXPECT_EQ(avg->complex, 0);
    setComplex(in, b);
    ASSERT_EQ(dsph_avg(in, avg, nullptr, 32 | 2, 2, 0, -1, 0), 0);
    EXPECT_EQ(dsptest::realValues(avg), (std::vector<double>{25, 1, 8}));
    EXPECT_EQ(dsptest::complexValues(in), b);
    // A record of another length: -1 and the average kept, for every mode
    // (the harmonic and geometric ones transform it back).
    for (unsigned mode : {1u, 2u, 3u, 4u, 5u}) {
        setReal(avg, {1, 2, 4});
        setReal(in, {1, 2});
        EXPECT_EQ(dsph_avg(in, avg, nullptr, mode, 2, 0, 0.5, 0), -1) << mode;
        ASSERT_EQ(avg->points, 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(avg[i], double(1 << i), 1e-14) << mode;
    }
    EXPECT_EQ(dsph_avg(nullptr, avg, nullptr, 1, 2, 0, 0.5, 0), -1);
}

// --- Correlation -----------------------------------------------------

std::vector<Cx> directCorr(const std::vector<Cx> &tpl, const std::vector<Cx> &sig, int m) {
    std::vector<Cx> r;
    // Only positions where the whole template fits are kept, size - m + 1 of them. The test adds m
    // to k because size - m is unsigned and would wrap round for a signal shorter than the
    // template; written this way, such a signal gives an empty result.
    for (size_t k = 0; k + size_t(m) <= sig.size(); ++k) {
        LD re = 0, im = 0;
        for (int j = 0; j < m; ++j) {
            // The template is the conjugated factor, so swapping the roles of the two records
            // would change the sign of the imaginary part. The sum is later divided by m, not by
            // the signal length.
            const Cx p = sig[k + size_t(j)] * std::conj(tpl[size_t(j)]);
            re += p.real();
            im += p.imag();
        }
        r.emplace_back(double(re / m), double(im / m));
    }
    return r;
}

TEST_F(Spectra, CorrelationMatchesTheDirectSum) {
    Vec tpl, sig, out;
    setReal(tpl, {1, 1}, 1.0);
    setReal(sig, {1, 2, 3}, 3.0);
    ASSERT_EQ(dspb_corr(tpl, sig, out, nullptr, 2), 0);
    EXPECT_EQ(out->complex, 0);
    // The two results are (1 + 2) / 2 and (2 + 3) / 2. The expected spacing 2.0 lies midway
    // between the 1.0 of the template and the 3.0 of the signal.
    EXPECT_EQ(out->delta, 2.0);
    expectComplexNear(out, {1.5, 2.5}, 1e-14);

    for (int ns : {1, 2, 5, 16, 37}) {
        for (int m : {1, 2, 5, 16}) {
            if (m > ns) continue;
            for (int kinds = 0; kinds < 4; ++kinds) {
                const bool tc = kinds & 1, sc = kinds & 2;
                // The template gets three points more than m. The direct sum reads only the first
                // m, so a correlation that used the whole template would not match.
                std::vector<Cx> t(static_cast<size_t>(m + 3)), s(static_cast<size_t>(ns));
                for (size_t i = 0; i < t.size(); ++i) t[i] = Cx(std::sin(0.9 * i) + 0.5, tc ? std::cos(1.7 * i) : 0);
                for (size_t i = 0; i < s.size(); ++i) s[i] = Cx(std::cos(0.45 * i * i), sc ? std::sin(0.3 * i) : 0);
                if (tc)
                    setComplex(tpl, t);
                else
                    setReal(tpl, reals(t));
                if (sc)
                    setComplex(sig, s);
                else
                    setReal(sig, reals(s));
                for (int half = 0; half < 2; ++half) {
                    Vec scratch;
                    ASSERT_EQ(dsph_corr(tpl, sig, out, half ? nullptr : scratch.get(), m, half), 0) << ns << " " << m;
                    std::vector<Cx> want = directCorr(t, s, m);
                    if (half) {
                        // The last argument of dsph_corr halves the whole result when it is 1.
                        for (Cx &v : want) v *= 0.5;
                    }
                    // One complex input is enough to make the output complex; only two real
                    // records give a real result.
                    EXPECT_EQ(out->complex != 0, tc || sc);
                    expectComplexNear(out, want, 1e-13);
                }
            }
        }
    }
}

TEST_F(Spectra, CorrelationScratchAliasesAndRefusals) {
    Vec tpl, sig, out;
    const std::vector<double> t = {1, -1, 2}, s = {3, 1, 4, 1, 5, 9};
    const std::vector<Cx> want = directCorr(toComplex(t), toComplex(s), 3);
    // Scratch the same as the template, the output or the signal: a
    // temporary is used and the inputs stay intact.
    for (int alias = 0; alias < 3; ++alias) {
        setReal(tpl, t);
        setReal(sig, s);
        dsp_object *scratch = alias == 0 ? tpl.get() : alias == 1 ? out.get() : sig.get();
        ASSERT_EQ(dsph_corr(tpl, sig, out, scratch, 3, 0), 0) << alias;
        expectComplexNear(out, want, 1e-13);
        EXPECT_EQ(dsptest::realValues(tpl), t);
        EXPECT_EQ(dsptest::realValues(sig), s);
    }
    // The output may be the signal or the template.
    setReal(sig, s);
    // The result has 6 - 3 + 1 = 4 points, so writing it over the 6-point signal also changes the
    // length of that object. The signal has to be set again before the next call.
    ASSERT_EQ(dsph_corr(tpl, sig, sig, nullptr, 3, 0), 0);
    expectComplexNear(sig, want, 1e-13);
    setReal(sig, s);
    ASSERT_EQ(dsph_corr(tpl, sig, tpl, nullptr, 3, 0), 0);
    expectComplexNear(tpl, want, 1e-13);

    // The previous call left its result in the template, so both inputs are restored first; the
    // refusals below then depend only on m and the lengths.
    setReal(tpl, t);
    setReal(sig, s);
    EXPECT_EQ(dsph_corr(tpl, sig, out, nullptr, 0, 0), -1);
    EXPECT_EQ(dsph_corr(tpl, sig, out, nullptr, -2, 0), -1);
    EXPECT_EQ(dsph_corr(tpl, sig, out, nullptr, 4, 0), -1); // template shorter than m
    setReal(sig, {1, 2});
    EXPECT_EQ(dsph_corr(tpl, sig, out, nullptr, 3, 0), -1); // signal shorter than m
    EXPECT_EQ(dspb_corr(nullptr, sig, out, nullptr, 1), -1);
}

} // namespace
