// Window vectors: the generated windows, the dsp windows, the figures and
// the power response against a direct evaluation of the window's spectrum.
#include "signals/window_vec.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tarvik::DspVector;
using tarvik::WindowVec;
using tarviktest::values;

namespace {

constexpr long double kPi = 3.14159265358979323846264L;

// Power response of window w at nu natural bins, relative to zero
// frequency (long double; double on the ARM target).
long double responseAt(const std::vector<double> &w, long double nu) {
    const size_t n = w.size();
    long double re = 0, im = 0, dc = 0;
    for (size_t k = 0; k < n; ++k) {
        const long double a = -2.0L * kPi * nu * (long double)k / (long double)n;
        re += w[k] * std::cos(a);
        im += w[k] * std::sin(a);
        dc += w[k];
    }
    return (re * re + im * im) / (dc * dc);
}

// Two-sided width in natural bins where the response first falls below
// thresholdDb, by bisection on the direct response.
double directWidth(const std::vector<double> &w, double thresholdDb) {
    const long double t = std::pow(10.0L, -0.1L * thresholdDb);
    long double lo = 0, hi = 1.0L / 64;
    while (responseAt(w, hi) >= t) hi += 1.0L / 64;
    lo = hi - 1.0L / 64;
    for (int i = 0; i < 60; ++i) {
        const long double mid = (lo + hi) / 2;
        (responseAt(w, mid) >= t ? lo : hi) = mid;
    }
    return double(2 * lo);
}

TEST(WindowVec, EmptyWindowHasRoomAndDefaults) {
    WindowVec w(300);
    EXPECT_EQ(w.points(), 0);
    EXPECT_GE(w.allocatedDoubles(), 300);
    EXPECT_EQ(w.dspKind(), tarvik::kWindowOwnDspKind);
    EXPECT_EQ(w.ownKind(), tarvik::kOwnNone);
    EXPECT_EQ(w.param(), 1.0);
    EXPECT_EQ(w.windowMean(), 1.0);
    EXPECT_EQ(w.enbw(), 1.0);
}

TEST(WindowVec, KaiserIsPeriodicAroundTheCentre) {
    const double param = 3.5;
    WindowVec w(8, tarvik::kOwnKaiser, param);
    const std::vector<double> x = values(w);
    ASSERT_EQ(x.size(), 8u);
    EXPECT_EQ(x[4], 1.0);
    const double beta = param * 3.141592653589793;
    EXPECT_NEAR(x[0], 1.0 / std::cyl_bessel_i(0.0, beta), 1e-12);
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(x[k], x[8 - k], 1e-15) << k;
    // The series against the library's Bessel function (25 terms are exact
    // to double precision over the parameters the plan uses, beta <= 4 pi).
    for (double v : {0.0, 1.0, 5.5, 11.0, 12.5})
        EXPECT_NEAR(tarvik::besselI0Series(v) / std::cyl_bessel_i(0.0, v), 1.0, 1e-12) << v;
}

TEST(WindowVec, GaussianPeaksAtTheRealCentre) {
    WindowVec w(9, tarvik::kOwnGaussian, 2.0);
    const std::vector<double> x = values(w);
    const double s = 2.0 * 1.4142136 / 9.0;
    const double peakValue = std::exp(-(0.5 * s) * (0.5 * s));
    EXPECT_NEAR(x[4], 1.0, 1e-15);
    EXPECT_EQ(x[4], x[5]);
    for (int k = 0; k < 9; ++k) {
        const double d = (k - 4.5) * s;
        EXPECT_NEAR(x[k], std::exp(-d * d) / peakValue, 1e-15) << k;
    }
}

TEST(WindowVec, FiguresAgainstTheirFormulas) {
    for (int kind : {0, 2, 4, 9, 18}) {
        WindowVec w(64, kind, 2.5, DSP_WINDOW_NORM_PEAK);
        const std::vector<double> x = values(w);
        long double sum = 0, squares = 0, peak = 0;
        for (double v : x) {
            sum += v;
            squares += (long double)v * v;
            peak = std::max(peak, (long double)std::fabs(v));
        }
        EXPECT_NEAR(w.windowMean(), double(sum / 64), 1e-14) << kind;
        EXPECT_NEAR(w.enbw(), double(64 * squares / (sum * sum)), 1e-13) << kind;
        EXPECT_NEAR(w.peak(), double(peak), 1e-15) << kind;
        if (kind != 0) { // centred by the half swap: the peak at n/2
            EXPECT_NEAR(x[32], 1.0, 1e-12) << kind;
            EXPECT_NEAR(x[31], x[33], 1e-12) << kind;
        }
    }
    WindowVec rect(16, 0, 2.5, DSP_WINDOW_NORM_PEAK);
    EXPECT_EQ(values(rect), std::vector<double>(16, 1.0));
    EXPECT_EQ(rect.windowMean(), 1.0);
    EXPECT_EQ(rect.enbw(), 1.0);
}

TEST(WindowVec, PowerResponseWidthsAgainstTheDirectSpectrum) {
    struct Case { int code; int own; double param; };
    const Case cases[] = {{0, -1, 0}, {2, -1, 0}, {-1, tarvik::kOwnKaiser, 3.5}, {-1, tarvik::kOwnGaussian, 3.0}};
    for (const Case &c : cases) {
        WindowVec w = c.code >= 0 ? WindowVec(256, c.code, 2.5, DSP_WINDOW_NORM_PEAK) : WindowVec(256, c.own, c.param);
        const std::vector<double> x = values(w);
        for (double db : {3.01, 6.02, 60.0}) {
            if (c.code == 0 && db == 60.0) continue; // the rectangle's sidelobes never fall that low
            double step = 0;
            const double width = w.powerResponse(db, 16384, &step, nullptr);
            EXPECT_EQ(step, 1.0 / 64);
            // Linear interpolation between samples 1/64 bin apart (coarse
            // where the 60 dB level lies next to a null).
            EXPECT_NEAR(width, directWidth(x, db), db < 10 ? 2e-3 : 2.0 / 64) << c.code << " " << c.own << " " << db;
        }
        EXPECT_EQ(w.responseBuilds(), 1); // one response served every threshold
    }
    WindowVec rect(256, 0, 2.5, DSP_WINDOW_NORM_PEAK);
    EXPECT_NEAR(rect.powerResponse(3.01, 16384, nullptr, nullptr), 0.886, 0.002);
}

TEST(WindowVec, PowerResponseFillsATableRelativeToZeroFrequency) {
    WindowVec w(256, tarvik::kOwnKaiser, 3.5);
    const std::vector<double> x = values(w);
    DspVector table(257, false);
    double step = 0;
    w.powerResponse(3.01, 16384, &step, &table);
    EXPECT_EQ(table.meta().domainCode, 10);
    EXPECT_EQ(table.xStep(), 1.0 / 64);
    const std::vector<double> got = values(table);
    EXPECT_EQ(got[0], 1.0);
    for (int i : {1, 64, 100, 256}) EXPECT_NEAR(got[i], double(responseAt(x, i / 64.0L)), 1e-10) << i;
    DspVector complexTable(4, true); // a complex table is left alone
    w.powerResponse(3.01, 16384, &step, &complexTable);
    EXPECT_EQ(values(complexTable), std::vector<double>(8, 0.0));
    // Regenerating the window drops the response.
    w.setOwnKind(256, tarvik::kOwnKaiser, 3.0);
    w.powerResponse(3.01, 16384, &step, nullptr);
    EXPECT_EQ(w.responseBuilds(), 2);
}

TEST(WindowVec, DegenerateWindowsGiveNoWidth) {
    WindowVec none(16, tarvik::kOwnNone, 1.0); // zeros: left unnormalised
    EXPECT_EQ(values(none), std::vector<double>(16, 0.0));
    EXPECT_EQ(none.powerResponse(3.01, 64, nullptr, nullptr), 0.0);
    WindowVec empty(0, tarvik::kOwnKaiser, 3.5);
    EXPECT_EQ(empty.points(), 0);
    EXPECT_EQ(empty.powerResponse(3.01, 64, nullptr, nullptr), 0.0);
    tarviktest::CountingHeap heap(0); // no buffers at all
    WindowVec failed(256, tarvik::kOwnKaiser, 3.5);
    EXPECT_EQ(failed.powerResponse(3.01, 16384, nullptr, nullptr), 0.0);
    tarvik::vectorRegistry().takeFailureCount();
}

} // namespace
