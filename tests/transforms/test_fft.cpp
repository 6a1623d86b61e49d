// Power-of-two FFT engine: complex and real transforms against a long
// double reference, the conventions (scaling, order, spacing, widening),
// the bit reversals, the bare-buffer variant and the table caches.
#include "transforms/engine.hpp"
#include "reference.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace dsptest;
using C = std::complex<double>;

namespace {

const int kMaxLog = kEmulated ? 13 : 16;

void expectValues(const dsp_object *v, const std::vector<C> &want, double tol) {
    ASSERT_TRUE(v->complex);
    auto got = complexValues(v);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), tol) << "point " << i;
        EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << "point " << i;
    }
}

// max |a - b| / max |b| over interleaved values.
double relDiff(const std::vector<double> &a, const std::vector<double> &b) {
    double err = 0, mag = 0;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        err = std::max(err, std::hypot(a[i] - b[i], a[i + 1] - b[i + 1]));
        mag = std::max(mag, std::hypot(b[i], b[i + 1]));
    }
    return mag > 0 ? err / mag : err;
}

} // namespace

TEST(TransformsFft, ComplexMatchesReferenceBothDirections) {
    for (int m = 0; m <= kMaxLog; ++m) {
        const int n = 1 << m;
        auto x = ref::randomComplex(n, 100 + m);
        for (int inverse = 0; inverse <= 1; ++inverse) {
            Vec v;
            setComplex(v, x, 0.5);
            ASSERT_EQ(dspi_fft(v, inverse), 0);
            auto want = ref::dft(ref::widen(x), inverse);
            double err = ref::relError(complexValues(v), want);
            EXPECT_LT(err, ref::bound(1e-14, n)) << "N=" << n << " inverse=" << inverse;
            EXPECT_DOUBLE_EQ(v->delta, 1.0 / (n * 0.5));
        }
    }
}

TEST(TransformsFft, RoundTripRestoresInputAndSpacing) {
    for (int m : {1, 2, 3, 5, 10, kMaxLog}) {
        const int n = 1 << m;
        auto x = ref::randomComplex(n, m);
        Vec v;
        setComplex(v, x, 0.001);
        ASSERT_EQ(dspi_fft(v, 0), 0);
        ASSERT_EQ(dspi_fft(v, 1), 0);
        EXPECT_LT(ref::relError(complexValues(v), ref::widen(x)), ref::bound(1e-14, n));
        EXPECT_NEAR(v->delta, 0.001, 1e-18);
    }
}

TEST(TransformsFft, SmallCasesAndConventions) {
    { // all ones: the mean in bin 0; the spacing 0.25 becomes 1
        Vec v;
        setReal(v, {1, 1, 1, 1}, 0.25);
        ASSERT_EQ(dspi_fft(v, 0), 0);
        EXPECT_EQ(v->complex, 1);
        expectValues(v, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}, 1e-16);
        EXPECT_EQ(v->delta, 1.0);
    }
    { // impulse at point 1: e^(-2πik/4)/4
        Vec v;
        setComplex(v, {0, 1, 0, 0});
        ASSERT_EQ(dspi_fft(v, 0), 0);
        expectValues(v, {{0.25, 0}, {0, -0.25}, {-0.25, 0}, {0, 0.25}}, 1e-16);
    }
    { // two points, both directions
        Vec v;
        setReal(v, {3, 1});
        ASSERT_EQ(dspi_fft(v, 0), 0);
        expectValues(v, {{2, 0}, {1, 0}}, 0);
        ASSERT_EQ(dspi_fft(v, 1), 0);
        expectValues(v, {{3, 0}, {1, 0}}, 0);
    }
    { // one point: only the spacing changes, a real point stays real
        Vec v;
        setReal(v, {5}, 4.0);
        ASSERT_EQ(dspi_fft(v, 0), 0);
        EXPECT_EQ(v->complex, 0);
        EXPECT_EQ(v[0], 5.0);
        EXPECT_EQ(v->delta, 0.25);
    }
    { // a zero spacing becomes DSP_HUGE
        Vec v;
        setComplex(v, {1, 2, 3, 4, 5, 6, 7, 8}, 0.0);
        ASSERT_EQ(dspi_fft(v, 1), 0);
        EXPECT_EQ(v->delta, DSP_HUGE);
    }
    { // lengths that are not powers of two are refused untouched
        for (int n : {0, -4, 3, 6, 12}) {
            Vec v;
            setReal(v, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2.0);
            v->points = n;
            ASSERT_EQ(dspi_fft(v, 0), -1) << n;
            EXPECT_EQ(v->complex, 0);
            EXPECT_EQ(v->delta, 2.0);
            EXPECT_EQ(v[1], 2.0);
        }
    }
}

TEST(TransformsFft, RealInputIsWidenedFirst) {
    auto x = ref::randomReal(64, 7);
    Vec a, b;
    setReal(a, x);
    std::vector<C> cx(x.begin(), x.end());
    setComplex(b, cx);
    ASSERT_EQ(dspi_fft(a, 0), 0);
    ASSERT_EQ(dspi_fft(b, 0), 0);
    EXPECT_EQ(complexValues(a), complexValues(b));
}

TEST(TransformsFft, KernelSetsAgree) {
    // The portable and SSE2 kernels give bit-identical results; the AVX2
    // kernels fuse multiply-adds and agree with them within rounding; the
    // default dispatch gives exactly the result of the best set here.
    // Buffers on a 32-byte boundary and 16 bytes past one (the two-point
    // kernels pair the points differently, with the same operations per
    // point, so the results are the same).
    for (int m = 0; m <= kMaxLog; m += 1) {
        const int n = 1 << m;
        auto x = ref::randomComplex(n, 500 + m);
        const double *in = reinterpret_cast<const double *>(x.data());
        std::vector<double> space(2 * n + 8);
        for (int inverse = 0; inverse <= 1; ++inverse) {
            std::vector<double> b(in, in + 2 * n);
            ASSERT_EQ(dsp::fft::fftPow2Portable(b.data(), m, inverse, 0.5), 0);
            std::vector<double> firstOffset;
            for (int offset : {0, 2}) {
                double *c = space.data() + (4 - (reinterpret_cast<uintptr_t>(space.data()) / 8) % 4) + offset;
                auto run = [&](int variant) {
                    std::copy(in, in + 2 * n, c);
                    const int rc = variant < 0 ? dsp::fft::fftPow2(c, m, inverse, 0.5)
                                               : dsp::fft::fftPow2Variant(variant, c, m, inverse, 0.5);
                    return rc < 0 ? std::vector<double>() : std::vector<double>(c, c + 2 * n);
                };
                std::vector<double> best = b;
                for (int variant = 1; variant <= 2; ++variant) {
                    std::vector<double> got = run(variant);
                    if (got.empty()) continue;
                    if (variant == 1) {
                        EXPECT_EQ(got, b) << "N=" << n;
                    } else {
                        const double d = relDiff(got, b);
                        EXPECT_LT(d, ref::bound(1e-15, n)) << "N=" << n << " offset " << offset;
                    }
                    best = got;
                }
                EXPECT_EQ(run(-1), best) << "N=" << n << " offset " << offset;
                if (offset == 0)
                    firstOffset = best;
                else
                    EXPECT_EQ(best, firstOffset) << "N=" << n;
            }
        }
    }
    // Mixed radices, the generic butterfly (17) and both convolutions
    // (Rader's for 241, the chirp-z method for 4099).
    for (int n : {6, 45, 60, 1000, 1001, 1536, 4097, 4099}) {
        auto x = ref::randomComplex(n, n);
        for (int inverse = 0; inverse <= 1; ++inverse) {
            std::vector<double> a(2 * n), b;
            std::memcpy(a.data(), x.data(), a.size() * sizeof(double));
            b = a;
            ASSERT_EQ(dsp::fft::mixedRadix(a.data(), n, inverse, 0.25), 0);
            ASSERT_EQ(dsp::fft::mixedRadixPortable(b.data(), n, inverse, 0.25), 0);
            EXPECT_LT(relDiff(a, b), ref::bound(1e-15, n)) << "N=" << n;
        }
    }
}

TEST(TransformsFft, IntoAnotherBufferAgreesWithInPlace) {
    // The transform into another buffer (what the real transforms run: its
    // last pass stores every group straight at its place there, and 32
    // points take one radix-4 stage and four 8-point leaves) agrees with the
    // transform in place within rounding, every length and direction.
    for (int m = 0; m <= kMaxLog; ++m) {
        const int n = 1 << m;
        auto x = ref::randomComplex(n, 700 + m);
        const double *in = reinterpret_cast<const double *>(x.data());
        for (int inverse = 0; inverse <= 1; ++inverse) {
            std::vector<double> a(in, in + 2 * n), b(in, in + 2 * n), out(2 * n, -7.0);
            ASSERT_EQ(dsp::fft::fftPow2(a.data(), m, inverse, 0.5), 0);
            ASSERT_EQ(dsp::fft::fftPow2Into(b.data(), out.data(), m, inverse, 0.5), 0);
            EXPECT_LT(relDiff(out, a), ref::bound(1e-15, n)) << "N=" << n << " inverse " << inverse;
        }
    }
}

#if defined(__x86_64__)
// The AVX2 kernels are built by every compiler and chosen by the processor.
TEST(TransformsFft, Avx2KernelsRunWhereTheProcessorHasThem) {
    const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    EXPECT_EQ(dsp::fft::haveAvx2(), have);
    std::vector<double> x(64, 1.0);
    EXPECT_EQ(dsp::fft::fftPow2Variant(2, x.data(), 5, false, 1.0), have ? 0 : -1);
}
#endif

TEST(TransformsFft, RealForwardMatchesReferenceWithExactZeros) {
    for (int m = 0; m <= kMaxLog; ++m) {
        const int n = 1 << m;
        auto x = ref::randomReal(n, 900 + m);
        Vec v;
        setReal(v, x, 2.0);
        ASSERT_EQ(dspi_rfft(v), 0);
        EXPECT_EQ(v->delta, 1.0 / (2.0 * n));
        if (n == 1) {
            EXPECT_EQ(v->complex, 0);
            EXPECT_EQ(v[0], x[0]);
            continue;
        }
        ASSERT_EQ(v->points, n / 2 + 1);
        ASSERT_EQ(v->complex, 1);
        auto want = ref::dft(ref::widen(x), false);
        want.resize(n / 2 + 1);
        double err = ref::relError(complexValues(v), want);
        EXPECT_LT(err, ref::bound(1e-14, n)) << "N=" << n;
        EXPECT_EQ(v[1], 0.0);
        EXPECT_EQ(v[n + 1], 0.0);
        // and back
        ASSERT_EQ(dspi_irfft(v), 0);
        ASSERT_EQ(v->points, n);
        ASSERT_EQ(v->complex, 0);
        EXPECT_DOUBLE_EQ(v->delta, 2.0);
        EXPECT_LT(ref::relError(complexValues(v), ref::widen(x)), ref::bound(1e-14, n)) << "N=" << n;
    }
}

TEST(TransformsFft, RealTransformCasesAndRefusals) {
    { // one cycle of a cosine lands in bin 1
        std::vector<double> x(8);
        for (int i = 0; i < 8; ++i) x[i] = std::cos(2 * M_PI * i / 8);
        Vec v;
        setReal(v, x);
        ASSERT_EQ(dspi_rfft(v), 0);
        expectValues(v, {{0, 0}, {0.5, 0}, {0, 0}, {0, 0}, {0, 0}}, 1e-16);
    }
    { // two points
        Vec v;
        setReal(v, {3, 1});
        ASSERT_EQ(dspi_rfft(v), 0);
        expectValues(v, {{2, 0}, {1, 0}}, 0);
        ASSERT_EQ(dspi_irfft(v), 0);
        EXPECT_EQ(realValues(v), (std::vector<double>{3, 1}));
    }
    { // complex input and bad lengths
        Vec v;
        setComplex(v, {1, 2, 3, 4});
        EXPECT_EQ(dspi_rfft(v), -1);
        EXPECT_EQ(v->points, 4);
        Vec r;
        setReal(r, {1, 2, 3, 4, 5, 6});
        EXPECT_EQ(dspi_rfft(r), -1);
        EXPECT_EQ(realValues(r), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    }
    { // the inverse of a half spectrum whose full length is not a power of
      // two fails after the spectrum has been extended
        Vec v;
        setComplex(v, {{1, 0}, {2, 3}, {4, 5}, {6, 0}});
        EXPECT_EQ(dspi_irfft(v), -1);
        EXPECT_EQ(complexValues(v), (std::vector<C>{{1, 0}, {2, 3}, {4, 5}, {6, 0}, {4, -5}, {2, -3}}));
    }
    { // the imaginary parts of X[0] and X[N/2] do not reach the signal
        Vec a, b;
        setComplex(a, {{1, 7}, {2, 3}, {4, -9}});
        setComplex(b, {{1, 0}, {2, 3}, {4, 0}});
        ASSERT_EQ(dspi_irfft(a), 0);
        ASSERT_EQ(dspi_irfft(b), 0);
        EXPECT_EQ(realValues(a), realValues(b));
        // X = (1, 2+3i, 4, 2-3i): x[n] = sum X[k] e^(2πink/4)
        EXPECT_EQ(realValues(a), (std::vector<double>{9, -9, 1, 3}));
    }
}

TEST(TransformsFft, BitReversal) {
    Vec v;
    setReal(v, {0, 1, 2, 3, 4, 5, 6, 7}, 3.0);
    ASSERT_EQ(dspi_bitrev(v), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{0, 4, 2, 6, 1, 5, 3, 7}));
    EXPECT_EQ(v->delta, 3.0);
    setReal(v, {0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(dspi_bitrev_scale(v), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{0, 0.5, 0.25, 0.75, 0.125, 0.625, 0.375, 0.875}));
    v->points = 6;
    EXPECT_EQ(dspi_bitrev(v), -1);
    v->points = 0;
    EXPECT_EQ(dspi_bitrev_scale(v), -1);

    // Every length up to the largest, real and complex, against the
    // reversed index (the list form and the blocked form).
    for (int m = 0; m <= kMaxLog; ++m) {
        const int n = 1 << m;
        auto rev = [m](int i) {
            int r = 0;
            for (int b = 0; b < m; ++b) r |= ((i >> b) & 1) << (m - 1 - b);
            return r;
        };
        std::vector<double> x(n);
        std::vector<C> z(n);
        for (int i = 0; i < n; ++i) {
            x[i] = i;
            z[i] = C(i, -i);
        }
        Vec a, b;
        setReal(a, x);
        setComplex(b, z);
        ASSERT_EQ(dspi_bitrev(a), 0);
        ASSERT_EQ(dspi_bitrev_scale(b), 0);
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
            ok = a[i] == rev(i) && b.at(i) == C(rev(i), -rev(i)) / double(n);
            EXPECT_TRUE(ok) << "N=" << n << " i=" << i;
        }
    }
}

TEST(TransformsFft, BareBufferVariant) {
    auto x = ref::randomComplex(8, 3);
    std::vector<double> buf(16);
    std::memcpy(buf.data(), x.data(), sizeof(double) * 16);
    ASSERT_EQ(cf_dspi_fft(buf.data(), 8, 1, 0), 0);
    Vec v;
    setComplex(v, x);
    ASSERT_EQ(dspi_fft(v, 0), 0);
    EXPECT_EQ(std::vector<double>(buf.begin(), buf.end()), realValues(v));
    ASSERT_EQ(cf_dspi_fft(buf.data(), 8, 1, 1), 0);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(buf[2 * i], x[i].real(), 1e-15);

    // A real buffer has no room for the result: it stays as it was.
    std::vector<double> real = {1, 2, 3, 4};
    EXPECT_EQ(cf_dspi_fft(real.data(), 4, 0, 0), 0);
    EXPECT_EQ(real, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(cf_dspi_fft(real.data(), 3, 1, 0), -1);
}

TEST(TransformsFft, LentBufferIsTransformedInPlace) {
    auto x = ref::randomComplex(16, 11);
    std::vector<double> buf(32);
    std::memcpy(buf.data(), x.data(), sizeof(double) * 32);
    dsp_object v;
    dsp_init(&v);
    v.data = buf.data();
    v.points = 16;
    v.complex = 1;
    ASSERT_EQ(dspi_fft(&v, 0), 0);
    EXPECT_EQ(v.data, buf.data());
    EXPECT_EQ(v.allocated, 0);
    auto want = ref::dft(ref::widen(x), false);
    EXPECT_LT(ref::relError(complexValues(&v), want), 1e-14 * 4);
}

TEST(TransformsFft, CachesSurviveReleaseAndLengthChanges) {
    // Alternating lengths and directions, with the caches released in the
    // middle, give bit-identical results to the first computation.
    const std::vector<int> logs = {3, 10, 4, 12, 1, 10, 7};
    std::vector<std::vector<double>> first;
    for (int round = 0; round < 3; ++round) {
        if (round == 1) {
            ASSERT_EQ(dsp_free_internal(), 0);
        }
        for (size_t i = 0; i < logs.size(); ++i) {
            const int n = 1 << logs[i];
            Vec v;
            setComplex(v, ref::randomComplex(n, unsigned(i)));
            ASSERT_EQ(dspi_fft(v, int(i % 2)), 0);
            Vec r;
            setReal(r, ref::randomReal(n, unsigned(i)));
            ASSERT_EQ(dspi_rfft(r), 0);
            auto got = realValues(v);
            auto half = realValues(r);
            got.insert(got.end(), half.begin(), half.end());
            if (round == 0)
                first.push_back(got);
            else
                EXPECT_EQ(got, first[i]) << "round " << round << " N=" << n;
        }
    }
    EXPECT_EQ(dsp_free_internal(), 0);
    EXPECT_EQ(dsp_free_internal(), 0);
}
