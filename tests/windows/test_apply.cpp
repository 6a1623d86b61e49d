// Applying windows: multiplication and rotation, the window cache (hits,
// replacement, release, failed generation), the parametric families, the
// FIR design windows and refused requests.
#include "testing.hpp"
#include "windows/windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using dsptest::setComplex;
using dsptest::setReal;
using dsptest::Vec;

namespace {

// The window cache is shared by the whole library and outlives a call, so each test starts and
// ends with it released. Without this, the entry counts and the fixed entry indexes 0 and 1
// checked below would depend on which tests ran before.
class WindowApply : public ::testing::Test {
  protected:
    void SetUp() override { dsp_free_internal(); }
    void TearDown() override { dsp_free_internal(); }
};

// Gives 1, 1.25, 1.5 and so on: no value is zero and no two are equal, so a wrong shift or a
// factor applied to the wrong element shows up in the comparison. The steps are exact in binary.
std::vector<double> ramp(int n) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = 1.0 + 0.25 * i;
    return x;
}

// new[k] = old[(k + n/2) mod n]: the window centre moves to element 0.
std::vector<double> rotated(const std::vector<double> &x) {
    const size_t n = x.size();
    std::vector<double> r(n);
    for (size_t k = 0; k < n; ++k) r[k] = x[(k + n / 2) % n];
    return r;
}

// Expected window in natural order, centre in the middle; callers apply rotated() themselves where
// the library call would rotate. The check is EXPECT because ASSERT macros can only be used in
// functions returning void.
std::vector<double> windowOf(int code, int n, int flags, double param = 0.0) {
    Vec w;
    EXPECT_EQ(dsp::generateWindow(w, n, code, flags, param), 0);
    return dsptest::realValues(w);
}

std::vector<double> product(const std::vector<double> &a, const std::vector<double> &b) {
    std::vector<double> r(a.size());
    for (size_t i = 0; i < a.size(); ++i) r[i] = a[i] * b[i];
    return r;
}

// The size check stops the loop from reading past the shorter vector; being an ASSERT, it leaves
// only this helper, and the calling test goes on. A tolerance of 0 demands equal values.
void expectNear(const std::vector<double> &got, const std::vector<double> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << i;
}

TEST_F(WindowApply, HannOfEightIsMultipliedThenRotated) {
    Vec v;
    setReal(v, std::vector<double>(8, 1.0), 0.125);
    ASSERT_EQ(dspi_window(v, 2, 2), 0);
    // For n = 8 the window is 0.5 - 0.5 cos(2 pi k / 8): k = 1 gives 0.5 - 0.3536 = s, k = 3 gives
    // 0.5 + 0.3536 = c, and k = 4 gives 1. Rotation by 4 then brings the 1 to element 0.
    const double c = 0.8535533905932737, s = 0.14644660940672624;
    expectNear(dsptest::realValues(v), {1, c, 0.5, s, 0, s, 0.5, c}, 1e-15);
    EXPECT_EQ(v->delta, 0.125);
    EXPECT_EQ(v->complex, 0);

    setReal(v, std::vector<double>(8, 1.0));
    ASSERT_EQ(dspi_window(v, 2, 2 | 0x20), 0); // no_rotate
    expectNear(dsptest::realValues(v), {0, s, 0.5, c, 1, c, 0.5, s}, 1e-15);
}

TEST_F(WindowApply, EveryCodeMultipliesItsWindowIntoRealAndComplexData) {
    for (int code = 0; code < 25; ++code) {
        for (int n : {1, 2, 7, 8, 33}) {
            // Codes 1 to 13 refuse the symmetric bit 4, so they get 1 alone; code 0 and codes 14
            // to 24 get 1 + 4 = 5.
            const int flags = code == 1 || (code >= 2 && code <= 13) ? 1 : 5; // rms; symmetric where allowed
            const std::vector<double> x = ramp(n);
            // The product is formed first and rotated as a whole, so data and window move
            // together. Code 0 expects its input back, as it is neither scaled nor rotated without
            // a request.
            std::vector<double> want = code == 0 ? x : rotated(product(x, windowOf(code, n, flags)));
            Vec v;
            setReal(v, x, 2.0);
            ASSERT_EQ(dspi_window(v, code, flags), 0) << code;
            expectNear(dsptest::realValues(v), want, 1e-13);
            EXPECT_EQ(v->delta, 2.0);

            std::vector<std::complex<double>> z(static_cast<size_t>(n));
            // The imaginary part is -2 times the real part, so one expected vector serves both:
            // each part must get the same real factor and the same shift.
            for (int i = 0; i < n; ++i) z[size_t(i)] = {x[size_t(i)], -2.0 * x[size_t(i)]};
            setComplex(v, z, 0.5);
            ASSERT_EQ(dspi_window(v, code, flags), 0) << code;
            ASSERT_EQ(v->complex, 1);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(v.at(i).real(), want[size_t(i)], 1e-13) << code << " " << i;
                EXPECT_NEAR(v.at(i).imag(), -2.0 * want[size_t(i)], 1e-13) << code << " " << i;
            }
        }
    }
}

TEST_F(WindowApply, UniformIsRotatedOnlyOnRequest) {
    Vec v;
    setReal(v, {1, 2, 3, 4, 5});
    ASSERT_EQ(dspi_window(v, 0, 0), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{1, 2, 3, 4, 5}));
    ASSERT_EQ(dspi_window(v, 0, 0x20 | 2), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(dsp::windowCacheCount(), 0); // nothing generated
    // Bit 0x10 is the request: for n = 5 the shift is 5 / 2 = 2, so the middle value 3 lands in
    // element 0.
    ASSERT_EQ(dspi_window(v, 0, 0x10), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{3, 4, 5, 1, 2}));
    // With a length the rectangle is generated: the first 2 points stay.
    setReal(v, {1, 2, 3, 4, 5});
    ASSERT_EQ(dspi_window2(v, 0, 0x08, 2.0), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{1, 2, 0, 0, 0}));
}

TEST_F(WindowApply, CacheReusesWindowsAndReplacesInTurn) {
    Vec v;
    setReal(v, std::vector<double>(64, 1.0));
    ASSERT_EQ(dspi_window(v, 2, 0), 0);
    ASSERT_EQ(dsp::windowCacheCount(), 1);
    const dsp_object *first = dsp::windowCacheEntry(0);
    // The buffer address serves as the identity of the entry: a regenerated window could have the
    // same values, so the pointer is compared as well as the count.
    const double *firstData = first->data;
    // Same length, code and shape flags (rotation bits are not part of the
    // key): found again, nothing generated.
    setReal(v, std::vector<double>(64, 1.0));
    ASSERT_EQ(dspi_window(v, 2, 0x20), 0);
    EXPECT_EQ(dsp::windowCacheCount(), 1);
    EXPECT_EQ(dsp::windowCacheEntry(0)->data, firstData);
    expectNear(dsptest::realValues(v), windowOf(2, 64, 0), 0);
    // A length parameter matches by tolerant equality.
    ASSERT_EQ(dspi_window2(v, 3, 0x08, 40.0), 0);
    // This literal is the next double after 40, so exact comparison would miss the entry and raise
    // the count to 3. The contents of v do not matter in these three calls, only the cache count.
    ASSERT_EQ(dspi_window2(v, 3, 0x08, 40.000000000000007), 0);
    EXPECT_EQ(dsp::windowCacheCount(), 2);
    ASSERT_EQ(dspi_window2(v, 3, 0x08, 41.0), 0);
    EXPECT_EQ(dsp::windowCacheCount(), 3);
    // Fill up to 16 entries with other lengths; the 17th replaces entry 0.
    for (int n = 2; dsp::windowCacheCount() < 16; ++n) {
        setReal(v, std::vector<double>(static_cast<size_t>(n), 1.0));
        ASSERT_EQ(dspi_window(v, 4, 2), 0);
    }
    setReal(v, std::vector<double>(100, 1.0));
    ASSERT_EQ(dspi_window(v, 5, 1), 0);
    EXPECT_EQ(dsp::windowCacheCount(), 16);
    EXPECT_EQ(dsp::windowCacheEntry(0)->points, 100);
    setReal(v, std::vector<double>(64, 1.0));
    ASSERT_EQ(dspi_window(v, 2, 0x20), 0); // no longer cached: generated into entry 1
    EXPECT_EQ(dsp::windowCacheEntry(1)->points, 64);
    expectNear(dsptest::realValues(v), windowOf(2, 64, 0), 0);

    // Release empties the cache; the next call rebuilds the same window.
    EXPECT_EQ(dsp_free_internal(), 0);
    EXPECT_EQ(dsp::windowCacheCount(), 0);
    // Releasing a cache that is already empty succeeds too.
    EXPECT_EQ(dsp_free_internal(), 0);
    setReal(v, std::vector<double>(64, 1.0));
    ASSERT_EQ(dspi_window(v, 2, 0x20), 0);
    EXPECT_EQ(dsp::windowCacheCount(), 1);
    expectNear(dsptest::realValues(v), windowOf(2, 64, 0), 0);
}

// Counts calls of either hook; it is a global because the hooks are plain functions with no place
// for state of their own.
int gGrowths = 0;
// Gives the vector a fresh buffer without keeping the old contents. The size comes from the record
// itself: a complex vector takes two doubles per point.
int countingAlloc(dsp_object *v) {
    ++gGrowths;
    if (v->allocated > 0) std::free(v->data);
    v->data = static_cast<double *>(std::malloc(sizeof(double) * size_t(v->complex ? 2 * v->points : v->points)));
    return 0;
}
// Unlike the allocation hook, this one keeps the existing values. The two integer arguments are
// ignored, and the size again follows from points and complex.
int countingRealloc(dsp_object *v, int, int) {
    ++gGrowths;
    v->data = static_cast<double *>(std::realloc(v->data, sizeof(double) * size_t(v->complex ? 2 * v->points : v->points)));
    return 0;
}

TEST_F(WindowApply, CachedWindowCostsNoGeneration) {
    // The per-chunk path: equally long records find their window; no
    // buffer is allocated and the result is the multiply and the rotation.
    Vec v;
    std::vector<std::complex<double>> z(4096);
    for (size_t i = 0; i < z.size(); ++i) z[i] = {std::sin(0.01 * double(i)), 1.0};
    setComplex(v, z);
    // This first call generates the window before the counting hooks are installed, so only the
    // repeated calls are measured.
    ASSERT_EQ(dspi_window(v, 9, 1), 0);
    const double *cached = dsp::windowCacheEntry(0)->data;
    dsp_alloc_hook oldAlloc = nullptr;
    dsp_realloc_hook oldRealloc = nullptr;
    dsp_lib_alloc(countingAlloc, &oldAlloc);
    dsp_lib_realloc(countingRealloc, &oldRealloc);
    gGrowths = 0;
    for (int chunk = 0; chunk < 5; ++chunk) {
        // Each call windows the data in place, so the input must be restored or the window would
        // be applied repeatedly. Writing straight into the interleaved buffer (point 3 is doubles
        // 6 and 7) keeps the refill itself away from the hooks.
        for (size_t i = 0; i < z.size(); ++i) {
            v[int(2 * i)] = z[i].real();
            v[int(2 * i + 1)] = z[i].imag();
        }
        ASSERT_EQ(dspi_window(v, 9, 1), 0);
    }
    // The old hooks go back before windowOf runs below, since that generates a window into a new
    // vector and has no part in this measurement.
    dsp_lib_alloc(oldAlloc, nullptr);
    dsp_lib_realloc(oldRealloc, nullptr);
    EXPECT_EQ(gGrowths, 0);
    EXPECT_EQ(dsp::windowCacheCount(), 1);
    EXPECT_EQ(dsp::windowCacheEntry(0)->data, cached);
    const std::vector<double> w = rotated(windowOf(9, 4096, 1));
    std::vector<double> re(4096), im(4096);
    for (size_t i = 0; i < z.size(); ++i) {
        // Rotating data and window separately gives the same as rotating their product. Each part
        // is a single multiplication of the same operands, which is why the loop below can ask for
        // exact equality.
        re[i] = z[(i + 2048) % 4096].real() * w[i];
        im[i] = z[(i + 2048) % 4096].imag() * w[i];
    }
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(v.at(i).real(), re[size_t(i)]) << i;
        ASSERT_EQ(v.at(i).imag(), im[size_t(i)]) << i;
    }
}

// Returns 0 but leaves a null buffer, so the failure can be recognised only by the pointer, not by
// the return code.
int failingAlloc(dsp_object *v) {
    v->data = nullptr;
    return 0;
}

TEST_F(WindowApply, FailedGenerationIsNotFoundLater) {
    Vec v;
    // The data must be in place before the failing hook is installed, so that the failure hits the
    // window call and not this setup.
    setReal(v, std::vector<double>(32, 1.0));
    dsp_alloc_hook previous = nullptr;
    dsp_lib_alloc(failingAlloc, &previous);
    const int rc = dspi_window(v, 3, 2);
    dsp_lib_alloc(previous, nullptr);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(dsptest::realValues(v), std::vector<double>(32, 1.0));
    EXPECT_EQ(dsp::windowCacheEntry(0), nullptr);
    // With the normal hook back, the same request must generate the window anew. An entry left
    // behind by the failed attempt would match this key, because the added 0x20 is not part of it.
    ASSERT_EQ(dspi_window(v, 3, 2 | 0x20), 0);
    expectNear(dsptest::realValues(v), windowOf(3, 32, 2), 0);
}

TEST_F(WindowApply, RefusedRequestsLeaveTheDataAlone) {
    struct Case {
        int code, flags;
        bool withParam;
    };
    // Bits 1 and 2 exclude each other, with or without others (3 and 7). Bit 8 needs a length
    // argument, which dspi_window does not take. Codes run from 0 to 24. Codes 1 and 2 refuse the
    // symmetric bit 4; codes 1, 14 and 24 refuse a length; and 0x0C asks for symmetry and a length
    // together.
    for (const Case &cs : {Case{2, 3, false}, Case{0, 3, false}, Case{2, 0x08, false}, Case{0, 0x08, false},
                           Case{-1, 0, false}, Case{25, 0, false}, Case{2, 0x04, false}, Case{1, 0x04, false},
                           Case{1, 0x08, true}, Case{14, 0x08, true}, Case{24, 0x09, true}, Case{0, 0x0C, true},
                           Case{9, 0x07, true}}) {
        Vec v;
        setReal(v, {1, 2, 3, 4});
        const int rc = cs.withParam ? dspi_window2(v, cs.code, cs.flags, 3.0) : dspi_window(v, cs.code, cs.flags);
        EXPECT_EQ(rc, -1) << cs.code << "/" << cs.flags;
        EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{1, 2, 3, 4})) << cs.code << "/" << cs.flags;
    }
    // Empty vectors are left alone with success.
    Vec empty;
    EXPECT_EQ(dspi_window(empty, 2, 0), 0);
    EXPECT_EQ(empty->points, 0);
    // A negative count is treated like zero: success, with nothing touched.
    empty->points = -3;
    EXPECT_EQ(dspi_window2(empty, 4, 8, 5.0), 0);
    EXPECT_EQ(dspi_window_kaiser(empty, 5.0, 0), 0);
    // Covers the whole test: neither the refused requests nor the empty vectors may leave an entry
    // in the cache.
    EXPECT_EQ(dsp::windowCacheCount(), 0);
}

TEST_F(WindowApply, EveryRequestStaysInsideTheVectorAndGivesFiniteValues) {
    // Every code and flag word over short exact-size buffers (the sanitizer
    // build checks the accesses); a refused request changes nothing.
    const double params[] = {-2.0, -1.0, 0.0, 0.5, 2.0, 2.5, 7.0, 8.0, 11.0, 1e300, NAN, INFINITY};
    for (int n : {0, 1, 2, 3, 8, 9}) {
        // Codes -1 and 25 lie just outside the valid range, and 64 flag words cover the six bits
        // from 0x01 to 0x20. With 6 lengths and 12 parameters this makes 124416 calls.
        for (int code = -1; code <= 25; ++code) {
            for (int flags = 0; flags < 64; ++flags) {
                for (double param : params) {
                    Vec v;
                    setReal(v, ramp(n));
                    // The sanitizer can catch an access one element too far only if the buffer has
                    // no spare room, so the exact size is asserted.
                    ASSERT_EQ(v->allocated, n);
                    const int rc = dspi_window2(v, code, flags, param);
                    ASSERT_TRUE(rc == 0 || rc == -1);
                    ASSERT_EQ(v->points, n);
                    if (rc < 0) {
                        ASSERT_EQ(dsptest::realValues(v), ramp(n)) << code << "/" << flags;
                        continue;
                    }
                    for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(v[i])) << code << "/" << flags << "/" << param;
                }
            }
        }
        dsp_free_internal();
    }
}

TEST_F(WindowApply, ParametricFamiliesUseTheCallersParameter) {
    const int n = 20;
    const std::vector<double> x = ramp(n);
    struct Case {
        int flags;
    };
    // The words cover no normalisation and each of bits 1 and 2, all three with and without the
    // symmetric bit 4; 0x22 and 0x26 add no_rotate.
    for (int flags : {0, 1, 2, 4, 5, 6, 0x22, 0x26}) {
        Vec w;
        // v is taken by reference and read only in here, after the library call in the first
        // argument has finished, so the order in which the arguments are evaluated does not
        // matter. A failed ASSERT leaves just the lambda.
        auto check = [&](int rc, const std::vector<double> &window, Vec &v) {
            ASSERT_EQ(rc, 0) << flags;
            std::vector<double> want = product(x, window);
            if (!(flags & 0x20)) want = rotated(want);
            expectNear(dsptest::realValues(v), want, 1e-13);
        };
        Vec v;
        setReal(v, x);
        // The generators get only the low four bits: 0x26 becomes 6. Rotation belongs to applying
        // the window, and check handles it through bit 0x20.
        ASSERT_EQ(dsp::generateKaiser(w, n, 7.5, flags & 0xF), 0);
        check(dspi_window_kaiser(v, 7.5, flags), dsptest::realValues(w), v);
        setReal(v, x);
        ASSERT_EQ(dsp::generateGauss(w, n, 0.2, flags & 0xF), 0);
        check(dspi_window_gauss(v, 0.2, flags), dsptest::realValues(w), v);
        setReal(v, x);
        ASSERT_EQ(dsp::generateSinc(w, n, 2.0, 1.5, flags & 0xF), 0);
        check(dspi_window_sinc(v, 2.0, 1.5, flags), dsptest::realValues(w), v);
        setReal(v, x);
        ASSERT_EQ(dsp::generateTukey(w, n, 0.6, flags & 0xF), 0);
        check(dspi_window_tukey(v, 0.6, flags), dsptest::realValues(w), v);
    }
    EXPECT_EQ(dsp::windowCacheCount(), 0); // temporaries only
    Vec v;
    setReal(v, x);
    EXPECT_EQ(dspi_window_kaiser(v, 5, 3), -1);
    EXPECT_EQ(dspi_window_gauss(v, 0.1, 0x08), -1);
    EXPECT_EQ(dspi_window_sinc(v, 1, 1, 0x0B), -1);
    EXPECT_EQ(dspi_window_tukey(v, 0.5, 0x08), -1);
    EXPECT_EQ(dsptest::realValues(v), x);
}

TEST_F(WindowApply, CosineWindowWithCallerCoefficients) {
    const std::vector<double> x = ramp(9);
    Vec v, c;
    setReal(v, x);
    setReal(c, {0.5, 0.5});
    ASSERT_EQ(dspi_window_cos(v, c), 0);
    expectNear(dsptest::realValues(v), rotated(product(x, windowOf(2, 9, 2))), 1e-15);
    // Not normalised: twice the coefficients, twice the window.
    setReal(v, x);
    // These are twice 0.54 and 0.46, the coefficients behind code 3.
    setReal(c, {1.08, 0.92});
    ASSERT_EQ(dspi_window_cos(v, c), 0);
    std::vector<double> want = rotated(product(x, windowOf(3, 9, 2)));
    for (double &d : want) d *= 2;
    expectNear(dsptest::realValues(v), want, 1e-14);
    // No coefficients: zeros.
    setReal(v, x);
    // An empty sum is a valid request: it succeeds and overwrites the data with zeros instead of
    // leaving it alone.
    c->points = 0;
    ASSERT_EQ(dspi_window_cos(v, c), 0);
    EXPECT_EQ(dsptest::realValues(v), std::vector<double>(9, 0.0));
    // Complex coefficients are refused.
    setReal(v, x);
    setComplex(c, {{0.5, 0}, {0.5, 0}});
    EXPECT_EQ(dspi_window_cos(v, c), -1);
    EXPECT_EQ(dsptest::realValues(v), x);
}

TEST_F(WindowApply, FirDesignWindows) {
    const int n = 31;
    const std::vector<double> x = ramp(n);
    // The expected product is not rotated: these windows keep their centre in the middle of the
    // vector.
    auto expectWindow = [&](int choice, double arg, const std::vector<double> &window) {
        Vec v;
        setReal(v, x);
        ASSERT_EQ(dspi_window_fir(v, choice, arg), 0) << choice << " " << arg;
        expectNear(dsptest::realValues(v), product(x, window), 1e-13);
    };
    Vec w;
    // 100: Gaussian of sigma 1/(N x pi).
    ASSERT_EQ(dsp::generateGauss(w, n, 1.0 / (n * 0.05 * M_PI), 6), 0);
    expectWindow(100, 0.05, dsptest::realValues(w));
    // With 0 the sigma formula would divide by zero; the expected result is the flat limit, data
    // unchanged.
    expectWindow(100, 0.0, std::vector<double>(size_t(n), 1.0));
    // 101: Kaiser, beta from the attenuation A = (N - 1) x 14.36 + 7.95.
    for (double t : {0.01, 0.05, 0.2}) {
        const double a = (n - 1) * t * 14.36 + 7.95;
        const double beta = a < 21 ? 0 : a > 50 ? 0.1102 * (a - 8.7) : 0.5842 * std::pow(a - 21, 0.4) + 0.07886 * (a - 21);
        ASSERT_EQ(dsp::generateKaiser(w, n, beta, 6), 0);
        expectWindow(101, t, dsptest::realValues(w));
    }
    // 102 and 103: sinc windows with a = (pi/2)/c, p = c b.
    for (double t : {0.0, 0.02, 0.1, 0.3}) {
        double b = n * t;
        ASSERT_EQ(dsp::generateSinc(w, n, (M_PI / 2) / 0.62, 0.62 * b, 6), 0);
        expectWindow(102, t, dsptest::realValues(w));
        b *= 1.12;
        // For b = 0 the quotient 0.386 / b would be infinite and c b not a number. The huge finite
        // c gives p = 0 and an a of practically zero instead.
        const double c = b == 0 ? 1e100 : b <= 1.25 ? 0.386 / b + 0.453 : b < 5 ? 0.774 - 0.0251 * b : 0.648;
        ASSERT_EQ(dsp::generateSinc(w, n, (M_PI / 2) / c, c * b, 6), 0);
        expectWindow(103, t, dsptest::realValues(w));
    }
    // Other choices are window codes with flags 38.
    expectWindow(16, 0.0, windowOf(16, n, 6));
    expectWindow(0, 0.0, std::vector<double>(size_t(n), 1.0));
    Vec v;
    setReal(v, x);
    EXPECT_EQ(dspi_window_fir(v, 2, 0.1), -1); // cosine sums refuse `symmetric`
    // 99 is neither a window code nor one of the design choices from 100 to 103.
    EXPECT_EQ(dspi_window_fir(v, 99, 0.1), -1);
    EXPECT_EQ(dsptest::realValues(v), x);
}

} // namespace
