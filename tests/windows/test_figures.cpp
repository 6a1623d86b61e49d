// Window figures: closed forms against the figures measured on long
// generated windows, the numeric families, windows of a given length, and
// the refusals.
#include "testing.hpp"
#include "windows/windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace dsptest;

namespace {

struct Moments {
    double mean, rms;
};

// Mean and rms of the peak-1 window of a code, generated through the public
// window routine (not rotated) on a vector of ones, with compensated sums.
Moments peakWindowMoments(int code, int n) {
    Vec v;
    setReal(v, std::vector<double>(static_cast<size_t>(n), 1.0));
    EXPECT_EQ(dspi_window(v, code, DSP_WINDOW_NORM_PEAK | DSP_WINDOW_NO_ROTATE), 0);
    double s = 0, cs = 0, q = 0, cq = 0;
    auto add = [](double &sum, double &carry, double x) {
        const double t = sum + x;
        carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    };
    for (int i = 0; i < n; ++i) {
        add(s, cs, v[i]);
        add(q, cq, v[i] * v[i]);
    }
    return {(s + cs) / n, std::sqrt((q + cq) / n)};
}

double firstCoefficient(int code) {
    int count = 0;
    return dsp::windowCoefficients(code, 0, &count)[0];
}

double scaleOf(int code, int flags, int n) {
    double s = -7;
    EXPECT_EQ(dsp_window_scale(&s, code, flags, n), 0) << "code " << code << " flags " << flags;
    return s;
}

// Closed forms of the cosine sums and the triangle against the figures of
// a long window: 1/mean (flat-tops: c0 of the mean set / mean) and 1/rms.
TEST(WindowFigures, ClosedFormsMatchLongWindows) {
    const int n = kEmulated ? 20000 : 100000;
    for (int code = 0; code <= 13; ++code) {
        const Moments m = peakWindowMoments(code, n);
        const double meanScale = (code >= 8 ? firstCoefficient(code) : 1.0) / m.mean;
        EXPECT_NEAR(scaleOf(code, DSP_WINDOW_NORM_MEAN, n), meanScale, 1e-12 * meanScale) << "code " << code;
        EXPECT_NEAR(scaleOf(code, DSP_WINDOW_NORM_RMS, n), 1.0 / m.rms, 1e-12 / m.rms) << "code " << code;
    }
    // The triangle's closed forms hold for odd lengths too.
    const Moments odd = peakWindowMoments(1, 1001);
    EXPECT_NEAR(scaleOf(1, DSP_WINDOW_NORM_MEAN, 1001), 1.0 / odd.mean, 1e-12);
    EXPECT_NEAR(scaleOf(1, DSP_WINDOW_NORM_RMS, 1001), 1.0 / odd.rms, 1e-12);
}

TEST(WindowFigures, KnownScalesAndBandwidths) {
    EXPECT_DOUBLE_EQ(scaleOf(2, 0, 1024), 2.0);
    EXPECT_NEAR(scaleOf(2, 1, 1024), 1.632993161855452, 1e-15);
    EXPECT_NEAR(scaleOf(3, 0, 1024), 1.8518518518518516, 1e-15);
    EXPECT_NEAR(scaleOf(3, 1, 1024), 1.5863027189204313, 1e-15);
    double e = 0;
    ASSERT_EQ(dsp_window_enbw(&e, 2, 1024), 0);
    EXPECT_NEAR(e, 1.5, 1e-14);
    ASSERT_EQ(dsp_window_enbw(&e, 0, 1024), 0);
    EXPECT_EQ(e, 1.0);
    ASSERT_EQ(dsp_window_enbw(&e, 3, 1024), 0);
    EXPECT_NEAR(e, 1.3628, 1e-4);
    // Hann with N = 1: the single window value is 1 in every normalisation.
    EXPECT_DOUBLE_EQ(scaleOf(2, 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(scaleOf(2, 1, 1), 1.0);
}

// Short cosine windows alias their cosine terms onto the mean and the mean
// square; the closed forms follow the generator's correction.
TEST(WindowFigures, ShortCosineWindows) {
    for (int code = 2; code <= 7; ++code)
        for (int n = 1; n <= 12; ++n) {
            const Moments m = peakWindowMoments(code, n);
            EXPECT_NEAR(scaleOf(code, 0, n), 1.0 / m.mean, 1e-12 / m.mean) << "code " << code << " n " << n;
            EXPECT_NEAR(scaleOf(code, 1, n), 1.0 / m.rms, 1e-12 / m.rms) << "code " << code << " n " << n;
        }
}

// Kaiser, Gaussian, sinc and Tukey codes are measured: the mean scale is
// N / Σw of the peak-1 window.
TEST(WindowFigures, NumericFamilies) {
    for (int code = 14; code <= 24; ++code)
        for (int n : {1, 64, 255}) {
            const Moments m = peakWindowMoments(code, n);
            EXPECT_NEAR(scaleOf(code, 0, n), 1.0 / m.mean, 1e-13 / m.mean) << "code " << code;
            EXPECT_NEAR(scaleOf(code, 1, n), 1.0 / m.rms, 1e-13 / m.rms) << "code " << code;
            double e = 0;
            ASSERT_EQ(dsp_window_enbw(&e, code, n), 0);
            EXPECT_NEAR(e, (m.rms / m.mean) * (m.rms / m.mean), 1e-12);
        }
    // A symmetric Kaiser is measured as generated.
    double sym = 0, per = 0;
    ASSERT_EQ(dsp_window_scale(&sym, 16, DSP_WINDOW_SYMMETRIC, 64), 0);
    ASSERT_EQ(dsp_window_scale(&per, 16, 0, 64), 0);
    EXPECT_NE(sym, per);
}

// A 32-point Hann inside 64 points: mean 16/64, mean square 12/64.
TEST(WindowFigures, WindowOfGivenLength) {
    double s = 0;
    ASSERT_EQ(dsp_window2_scale(&s, 2, DSP_WINDOW_LENGTH_PARAM, 64, 32), 0);
    EXPECT_NEAR(s, 4.0, 1e-14);
    ASSERT_EQ(dsp_window2_scale(&s, 2, DSP_WINDOW_LENGTH_PARAM | DSP_WINDOW_NORM_RMS, 64, 32), 0);
    EXPECT_NEAR(s, 1.0 / std::sqrt(12.0 / 64.0), 1e-14);
    double e = 0;
    ASSERT_EQ(dsp_window2_enbw(&e, 2, 64, 32), 0);
    EXPECT_NEAR(e, 3.0, 1e-13);
    // A rectangle of 16 ones in 64: scale 4, ENBW 4 bins.
    ASSERT_EQ(dsp_window2_enbw(&e, 0, 64, 16), 0);
    EXPECT_NEAR(e, 4.0, 1e-14);
    // Flat-top mean scale through its first coefficient, also with a length.
    ASSERT_EQ(dsp_window2_scale(&s, 9, DSP_WINDOW_LENGTH_PARAM, 4096, 4096), 0);
    EXPECT_NEAR(s, scaleOf(9, 0, 4096), 1e-12 * s);
}

TEST(WindowFigures, Refusals) {
    double s = -7;
    // Peak normalisation, or no points: 1.0 for every code.
    for (int code : {-1, 0, 9, 24, 99}) {
        ASSERT_EQ(dsp_window_scale(&s, code, DSP_WINDOW_NORM_PEAK, 100), 0);
        EXPECT_EQ(s, 1.0);
        ASSERT_EQ(dsp_window_scale(&s, code, 0, 0), 0);
        EXPECT_EQ(s, 1.0);
    }
    s = -7;
    EXPECT_EQ(dsp_window_scale(&s, 2, 3, 64), -1);
    EXPECT_EQ(dsp_window_scale(&s, 2, DSP_WINDOW_LENGTH_PARAM, 64), -1);
    EXPECT_EQ(dsp_window_scale(&s, 25, 0, 64), -1);
    EXPECT_EQ(dsp_window_scale(&s, -1, 1, 64), -1);
    // The triangle and the numeric families take no length.
    EXPECT_EQ(dsp_window2_scale(&s, 1, DSP_WINDOW_LENGTH_PARAM, 64, 32), -1);
    EXPECT_EQ(dsp_window2_scale(&s, 14, DSP_WINDOW_LENGTH_PARAM, 64, 32), -1);
    EXPECT_EQ(dsp_window2_scale(&s, 0, DSP_WINDOW_LENGTH_PARAM | DSP_WINDOW_SYMMETRIC, 64, 32), -1);
    EXPECT_EQ(s, -7.0); // not written on failure
    EXPECT_EQ(dsp_window_enbw(nullptr, 2, 64), -1);
    EXPECT_EQ(dsp_window2_enbw(nullptr, 2, 64, 32), -1);
    double e = -7;
    EXPECT_EQ(dsp_window_enbw(&e, 30, 64), -1);
    EXPECT_EQ(dsp_window2_enbw(&e, 20, 64, 32), -1);
    EXPECT_EQ(e, -7.0);
}

} // namespace
