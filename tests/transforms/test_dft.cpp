// DFT family: arbitrary-length complex DFT (mixed radix and chirp-z),
// real-input DFT and its inverse, Hermitian reconstruction, DCT, Hilbert
// transform and analytic signal, against long double references; what
// the sequencer relies on; cache reuse across lengths and directions.
#include "reference.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace dsptest;
using C = std::complex<double>;

namespace {

// Lengths beyond 1..40: primes, 2^k + 1, 3·2^k, and lengths with factors
// 2, 3 and 5 only; shorter lists under emulation.
std::vector<int> arbitraryLengths() {
    // Beyond the groups named above, 1001 = 7·11·13 brings in larger odd factors. Lengths over
    // 2048 also move ref::dft from its direct sum to the recursion, so the long entries keep the
    // reference affordable.
    if (kEmulated) return {97, 257, 1000, 1001, 1009, 1025, 3072, 4097, 6000};
    return {97, 257, 1000, 1001, 1009, 1025, 3072, 4097, 4099, 6000, 10007, 16385, 48000, 49152};
}

// Evaluates the cosine sum term by term in long double, in O(N²), and divides by N. It covers the
// forward direction only; the inverse is checked by going back to the input.
std::vector<double> directDct(const std::vector<double> &x, bool doubled) {
    const size_t n = x.size();
    std::vector<double> y(n);
    const ref::LD pi = 3.141592653589793238462643383279502884L;
    for (size_t k = 0; k < n; ++k) {
        ref::LD s = 0;
        for (size_t i = 0; i < n; ++i) {
            // cos(πk(2i+1)/(2N)) with the angle reduced modulo 4N first
            const int64_t num = int64_t(k) * int64_t(2 * i + 1) % int64_t(4 * n);
            // The cosine repeats when num grows by 4N, because that adds 2π. For N = 4, k = 3, i =
            // 3 the product 21 becomes 5, and cos(5π/8) equals cos(21π/8) without the rounding
            // error of a large angle.
            s += x[i] * std::cos(pi * ref::LD(num) / ref::LD(2 * n));
        }
        // With doubled set, bin 0 gets √2 and the others 2, which makes all bins the same
        // multiple, √(2/N), of the orthonormal DCT. Without it bin 0 is the plain mean.
        ref::LD scale = doubled ? (k == 0 ? std::sqrt(2.0L) : 2.0L) : 1.0L;
        y[k] = double(s * scale / ref::LD(n));
    }
    return y;
}

} // namespace

TEST(TransformsDft, MatchesReferenceForEveryKindOfLength) {
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    for (int n : arbitraryLengths()) lengths.push_back(n);
    for (int n : lengths) {
        // The seed depends on the length alone, so a failing N can be rerun with the same data,
        // and both directions start from the same input.
        auto x = ref::randomComplex(n, 7 * n);
        auto wx = ref::widen(x);
        for (int inverse = 0; inverse <= 1; ++inverse) {
            // The transform works in place, so the input is loaded again for each direction
            // instead of chaining the inverse onto the forward result.
            Vec v;
            setComplex(v, x, 0.25);
            ASSERT_EQ(dspi_dft(v, inverse), 0);
            auto want = ref::dft(wx, inverse);
            double err = ref::relError(complexValues(v), want);
            EXPECT_LT(err, ref::bound(1e-13, n)) << "N=" << n << " inverse=" << inverse;
            // Both directions apply the same spacing rule, 1/(N·delta): 100 points at 0.25 become
            // bins 0.04 apart.
            EXPECT_DOUBLE_EQ(v->delta, 1.0 / (0.25 * n)) << n;
        }
    }
}

TEST(TransformsDft, ShortLengthsAndSpacingRules) {
    { // [1, 0, 0] gives 1/3 in every bin, and back
        Vec v;
        setReal(v, {1, 0, 0}, 2.0);
        ASSERT_EQ(dspi_dft(v, 0), 0);
        ASSERT_EQ(v->complex, 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(v.at(k).real(), 1.0 / 3, 1e-16);
            EXPECT_NEAR(v.at(k).imag(), 0, 1e-16);
        }
        // 1/(3·2) = 1/6, and the way back gives 1/(3·1/6) = 2, the spacing at the start.
        EXPECT_DOUBLE_EQ(v->delta, 1.0 / 6);
        ASSERT_EQ(dspi_dft(v, 1), 0);
        EXPECT_NEAR(v.at(0).real(), 1, 1e-15);
        EXPECT_NEAR(std::abs(v.at(1)), 0, 1e-15);
        EXPECT_NEAR(std::abs(v.at(2)), 0, 1e-15);
        EXPECT_DOUBLE_EQ(v->delta, 2.0);
    }
    { // N <= 1: data untouched, spacing inverted (DSP_HUGE for 0)
        Vec v;
        setReal(v, {7}, 4.0);
        ASSERT_EQ(dspi_dft(v, 0), 0);
        // A single real point stays real, whereas the three real points above became complex.
        EXPECT_EQ(v->complex, 0);
        EXPECT_EQ(v[0], 7.0);
        EXPECT_EQ(v->delta, 0.25);
        v->points = 0;
        v->delta = 0.0;
        ASSERT_EQ(dspi_dft(v, 1), 0);
        EXPECT_EQ(v->delta, DSP_HUGE);
        v->points = -3;
        v->delta = 0.5;
        ASSERT_EQ(dspi_dft(v, 0), 0);
        // The point count does not enter here: -3 points are treated like an empty vector, and the
        // result is 1/0.5, not 1/(N·0.5).
        EXPECT_EQ(v->delta, 2.0);
    }
    { // a zero spacing on the arbitrary-length path
        Vec v;
        setComplex(v, ref::randomComplex(6, 1), 0.0);
        ASSERT_EQ(dspi_dft(v, 0), 0);
        EXPECT_EQ(v->delta, DSP_HUGE);
    }
}

TEST(TransformsDft, CachesFollowLengthsDirectionsAndRelease) {
    // Forward, inverse, forward on one length, then other lengths and back,
    // with a release in the middle: each result equals a fresh computation.
    // More lengths than the caches keep entries, so some are rebuilt.
    const std::vector<std::pair<int, int>> calls = {
        {6, 0},   {6, 1},   {6, 0},   {1009, 1}, {1009, 0}, {1000, 0}, {97, 1},  {1009, 0}, {6, 1},
        {4099, 0}, {97, 0}, {257, 1}, {45, 0},   {101, 1},  {103, 0},  {107, 1}, {1009, 1}, {97, 0}};
    // The seed is a function of length and direction, so a repeated pair gets identical input and
    // its outputs can be compared bit for bit.
    auto run = [](int n, int inverse) {
        Vec v;
        setComplex(v, ref::randomComplex(n, unsigned(n + inverse)));
        EXPECT_EQ(dspi_dft(v, inverse), 0);
        return realValues(v);
    };
    std::vector<std::vector<double>> fresh;
    for (auto [n, inverse] : calls) {
        // Dropping the caches before each call makes these results independent of the calls that
        // came before.
        EXPECT_EQ(dsp_free_internal(), 0);
        fresh.push_back(run(n, inverse));
    }
    // The first pass meets caches filled by other lengths and directions. The second starts with
    // what the first left and loses it halfway, at call 9 of 18, the one of length 4099.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < calls.size(); ++i) {
            if (pass == 1 && i == calls.size() / 2) {
                EXPECT_EQ(dsp_free_internal(), 0);
            }
            // The comparison is exact, with no tolerance: a table taken from the cache must lead
            // to the same bits as a newly built one.
            EXPECT_EQ(run(calls[i].first, calls[i].second), fresh[i]) << "call " << i;
        }
}

TEST(TransformsDft, RealForwardAndInverse) {
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    for (int n : arbitraryLengths()) lengths.push_back(n);
    lengths.push_back(kEmulated ? 4096 : 65536);
    for (int n : lengths) {
        auto x = ref::randomReal(n, 3 * n);
        Vec v;
        setReal(v, x, 0.5);
        ASSERT_EQ(dspi_rdft(v), 0);
        // Bins 0 to n/2 are enough for real input, since the rest are their conjugates: 6 points
        // give 4 bins, 5 points give 3.
        const int half = n / 2 + 1;
        ASSERT_EQ(v->points, half) << n;
        EXPECT_DOUBLE_EQ(v->delta, 2.0 / n);
        auto want = ref::dft(ref::widen(x), false);
        // The reference computes all n bins, so it is cut to the half that the real transform
        // keeps.
        want.resize(half);
        double err = ref::relError(complexValues(v), want);
        EXPECT_LT(err, ref::bound(1e-13, n)) << "N=" << n;
        // The bin count alone does not tell the original length, as 4 bins come from 6 points and
        // also from 7. The second argument supplies the parity.
        ASSERT_EQ(dspi_irdft(v, n % 2), 0);
        ASSERT_EQ(v->points, n);
        ASSERT_EQ(v->complex, 0);
        EXPECT_DOUBLE_EQ(v->delta, 0.5);
        EXPECT_LT(ref::relError(complexValues(v), ref::widen(x)), ref::bound(1e-13, n)) << "N=" << n;
    }
}

TEST(TransformsDft, WhatTheSequencerReliesOn) {
    for (int n : {8, 1024, 1000, 6000, kEmulated ? 4096 : 65536}) {
        auto x = ref::randomReal(n, n);
        Vec v;
        setReal(v, x, 1e-6);
        ASSERT_EQ(dspi_rdft(v), 0);
        ASSERT_EQ(v->points, n / 2 + 1);
        EXPECT_DOUBLE_EQ(v->delta, 1.0 / (n * 1e-6));
        if ((n & (n - 1)) == 0) { // exact zeros for power-of-two lengths
            // Index 1 is the imaginary part of bin 0 and index n + 1 that of bin n/2. Both bins
            // are real for real input, and here they must be exactly 0.0, not merely small.
            EXPECT_EQ(v->data[1], 0.0);
            EXPECT_EQ(v->data[n + 1], 0.0);
        }
        // the Hermitian reconstruction gives the full spectrum
        ASSERT_EQ(dspi_orecon(v, 0), 0);
        // With flag 0 the last bin is taken as the middle one and is not mirrored: for n = 8, 5
        // bins become 2·5 - 2 = 8.
        ASSERT_EQ(v->points, n);
        Vec full;
        setReal(full, x, 1e-6);
        // The second route to the full spectrum widens the samples to complex with zero imaginary
        // parts and runs the complex transform, sharing no result with the first.
        ASSERT_EQ(dspi_rtoc(full), 0);
        EXPECT_EQ(full->complex, 1);
        EXPECT_EQ(full.at(3), C(x[3], 0.0));
        ASSERT_EQ(dspi_dft(full, 0), 0);
        auto want = complexValues(full);
        auto got = complexValues(v);
        double err = 0;
        for (int k = 0; k < n; ++k) err = std::max(err, std::abs(got[k] - want[k]));
        // An absolute bound works because the samples lie in [-1, 1] and the forward transform
        // divides by N, so no bin exceeds 1 in magnitude.
        EXPECT_LT(err, 1e-15) << n;
        // and back to the N real points
        v->points = n / 2 + 1;
        // The count was cut back to the half spectrum because the real inverse derives its output
        // length from it. Left at n, it would ask for 2n - 2 points.
        ASSERT_EQ(dspi_irdft(v, 0), 0);
        ASSERT_EQ(v->points, n);
        EXPECT_LT(ref::relError(complexValues(v), ref::widen(x)), ref::bound(1e-13, n));
        ASSERT_EQ(dspi_dft(full, 1), 0);
        EXPECT_LT(ref::relError(complexValues(full), ref::widen(x)), ref::bound(1e-13, n));
    }
}

TEST(TransformsDft, RealTransformEdges) {
    { // 6 points give 4, 5 points give 3; the inverses restore them
        for (int n : {6, 5}) {
            auto x = ref::randomReal(n, 1);
            Vec v;
            setReal(v, x);
            ASSERT_EQ(dspi_rdft(v), 0);
            EXPECT_EQ(v->points, n == 6 ? 4 : 3);
            ASSERT_EQ(dspi_irdft(v, n % 2), 0);
            auto got = realValues(v);
            ASSERT_EQ(got.size(), size_t(n));
            for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], x[i], 1e-15);
        }
    }
    { // empty: only the spacing; complex: refused
        Vec v;
        // The vector has been given no samples, so the spacing is the only thing the call can
        // change; a zero spacing has no inverse and becomes DSP_HUGE.
        v->delta = 0.0;
        ASSERT_EQ(dspi_rdft(v), 0);
        EXPECT_EQ(v->delta, DSP_HUGE);
        setComplex(v, {1, 2}, 3.0);
        // A refused call must leave the vector as it was, which the spacing and the count below
        // confirm.
        EXPECT_EQ(dspi_rdft(v), -1);
        EXPECT_EQ(v->delta, 3.0);
        EXPECT_EQ(v->points, 2);
    }
}

TEST(TransformsDft, HermitianReconstruction) {
    Vec v;
    setComplex(v, {{1, 0}, {2, 3}});
    ASSERT_EQ(dspi_orecon(v, 0), 0); // two points: unchanged
    EXPECT_EQ(v->points, 2);
    // Flag 1 means an odd original length, where the last bin has a mirror image too: m bins
    // become 2m - 1, so 2 give 3 and a single bin stays single.
    ASSERT_EQ(dspi_orecon(v, 1), 0);
    EXPECT_EQ(complexValues(v), (std::vector<C>{{1, 0}, {2, 3}, {2, -3}}));
    setComplex(v, {{1, 0}});
    ASSERT_EQ(dspi_orecon(v, 1), 0);
    EXPECT_EQ(v->points, 1);
    setComplex(v, {{1, 0}, {2, 3}, {4, 5}}, 0.5);
    // This call takes no parity flag and gives the even form: 3 bins become 4, with the last input
    // bin unpaired. The spacing stays, as the bins are no closer than before.
    ASSERT_EQ(dspi_recon(v), 0);
    EXPECT_EQ(complexValues(v), (std::vector<C>{{1, 0}, {2, 3}, {4, 5}, {2, -3}}));
    EXPECT_EQ(v->delta, 0.5);
    Vec r; // a real vector is mirrored
    setReal(r, {1, 2, 3});
    ASSERT_EQ(dspi_orecon(r, 1), 0);
    EXPECT_EQ(realValues(r), (std::vector<double>{1, 2, 3, 3, 2}));
    setReal(r, {1, 2, 3});
    ASSERT_EQ(dspi_orecon(r, 0), 0);
    EXPECT_EQ(realValues(r), (std::vector<double>{1, 2, 3, 2}));
}

TEST(TransformsDft, CosineTransformMatchesDirectFormula) {
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    for (int n : {64, 100, 127, 1000, 1024}) lengths.push_back(n);
    for (int n : lengths)
        for (unsigned doubled = 0; doubled <= 2; doubled += 2) {
            auto x = ref::randomReal(n, n + doubled);
            auto want = directDct(x, doubled != 0);
            Vec v;
            setReal(v, x, 0.1);
            ASSERT_EQ(dspi_dct(v, doubled), 0);
            ASSERT_EQ(v->points, n);
            ASSERT_EQ(v->complex, 0);
            // Cosine bins lie half as far apart as DFT bins, hence the factor 2: 100 points at 0.1
            // give 1/(2·100·0.1) = 0.05.
            EXPECT_DOUBLE_EQ(v->delta, 1.0 / (2 * n * 0.1));
            double err = 0, mag = 0;
            for (int k = 0; k < n; ++k) {
                err = std::max(err, std::abs(v[k] - want[k]));
                mag = std::max(mag, std::abs(want[k]));
            }
            EXPECT_LT(err / mag, ref::bound(1e-13, n)) << "N=" << n << " flags=" << doubled;
            // Bit 1 selects the inverse. The scaling bit has to be the one used forward, or the
            // samples would come back with wrong factors.
            ASSERT_EQ(dspi_dct(v, doubled | 1u), 0);
            ASSERT_EQ(v->points, n);
            EXPECT_DOUBLE_EQ(v->delta, 0.1);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(v[i], x[i], ref::bound(1e-14, n)) << "N=" << n;
        }
}

TEST(TransformsDft, CosineTransformCases) {
    Vec v;
    setReal(v, {1, 1, 1, 1});
    // The four calls run on the same vector, each starting from the previous output: flags 0 and 1
    // return to the ones that flags 2 and 3 then transform.
    ASSERT_EQ(dspi_dct(v, 0), 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], k == 0 ? 1.0 : 0.0, 1e-16);
    ASSERT_EQ(dspi_dct(v, 1), 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], 1.0, 1e-15);
    ASSERT_EQ(dspi_dct(v, 2), 0);
    EXPECT_NEAR(v[0], std::sqrt(2.0), 1e-15);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(v[k], 0.0, 1e-16);
    ASSERT_EQ(dspi_dct(v, 3), 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], 1.0, 1e-15);
    Vec c;
    setComplex(c, {1, 2});
    EXPECT_EQ(dspi_dct(c, 0), -1);
    Vec e;
    e->delta = 0.25;
    ASSERT_EQ(dspi_dct(e, 0), 0);
    // An empty vector gets the spacing of a single point, 1/(2·1·0.25) = 2.
    EXPECT_EQ(e->delta, 2.0);
    e->delta = 0.0;
    ASSERT_EQ(dspi_dct(e, 1), 0);
    EXPECT_EQ(e->delta, DSP_HUGE);
}

TEST(TransformsDft, HilbertAndAnalytic) {
    for (int n : {8, 9, 30, 1000, 1009}) {
        // a sampled cosine of a whole number of cycles
        std::vector<double> x(n);
        // The cycle count stays between 0 and n/2 for these lengths, for instance 5 for n = 30.
        // The tone thus avoids bins 0 and n/2, whose Hilbert transform is zero.
        const int cycles = 1 + n / 7;
        // A whole number of cycles puts the tone on a single pair of bins, so the result is a pure
        // sine without edge effects. Reducing the phase modulo n keeps the angle below 2π.
        for (int i = 0; i < n; ++i) x[i] = std::cos(2 * M_PI * double(int64_t(cycles) * i % n) / n);
        Vec h;
        setReal(h, x, 0.5);
        ASSERT_EQ(dspi_hilbert(h), 0);
        ASSERT_EQ(h->complex, 0);
        EXPECT_DOUBLE_EQ(h->delta, 0.5);
        Vec a;
        setReal(a, x);
        ASSERT_EQ(dspi_analytic(a), 0);
        ASSERT_EQ(a->complex, 1);
        for (int i = 0; i < n; ++i) {
            // The Hilbert transform turns the cosine into the sine, and the analytic signal
            // carries the input as real part and that sine as imaginary part.
            const double s = std::sin(2 * M_PI * double(int64_t(cycles) * i % n) / n);
            EXPECT_NEAR(h[i], s, 1e-13) << n;
            EXPECT_NEAR(a.at(i).real(), x[i], 1e-13);
            EXPECT_NEAR(a.at(i).imag(), s, 1e-13);
        }
    }
    { // a constant has no Hilbert transform; the mean stays in the analytic signal
        Vec h;
        setReal(h, {2, 2, 2, 2, 2});
        ASSERT_EQ(dspi_hilbert(h), 0);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(h[i], 0, 1e-15);
    }
    { // complex input: bins multiplied by -i (positive), +i (negative), 0
        const int n = 12;
        auto x = ref::randomComplex(n, 5);
        auto bins = ref::direct(ref::widen(x), false);
        // For n = 12, bins 1 to 5 are the positive frequencies and 7 to 11 the negative ones; bins
        // 0 and 6 have no sign and are cleared.
        for (int k = 0; k < n; ++k) {
            if (k == 0 || k == n / 2)
                bins[k] = 0;
            else
                bins[k] *= k < n / 2 ? ref::LC(0, -1) : ref::LC(0, 1);
        }
        // The forward sum already carried the 1/N, so the unscaled inverse brings the changed bins
        // back at the right level.
        auto want = ref::direct(bins, true);
        Vec h;
        setComplex(h, x);
        ASSERT_EQ(dspi_hilbert(h), 0);
        ASSERT_EQ(h->complex, 1);
        EXPECT_LT(ref::relError(complexValues(h), want), 1e-14);
    }
    { // empty vectors are left alone
        Vec e;
        EXPECT_EQ(dspi_hilbert(e), 0);
        EXPECT_EQ(dspi_analytic(e), 0);
    }
}

namespace {
// Counts the calls of the two growth hooks below; freeing is not counted.
int gGrowths = 0;
size_t bytesOf(const dsp_object *v) {
    // A negative count is taken as 0, and the extra byte keeps the requested size above zero, so
    // an empty vector does not ask for a block of size 0.
    return size_t(v->points > 0 ? v->points : 0) * (v->complex ? 2 : 1) * sizeof(double) + 1;
}
// Replaces the block without keeping its contents. The old one is freed only when allocated is
// positive, so a buffer not marked as owned is left alone.
int countingAlloc(dsp_object *v) {
    ++gGrowths;
    if (v->allocated > 0) std::free(v->data);
    v->data = static_cast<double *>(std::malloc(bytesOf(v)));
    return 0;
}
// Unlike countingAlloc this keeps the existing samples. The size comes from the vector's own
// fields, and the two integer arguments are ignored.
int countingRealloc(dsp_object *v, int, int) {
    ++gGrowths;
    v->data = static_cast<double *>(std::realloc(v->data, bytesOf(v)));
    return 0;
}
int plainFree(dsp_object *v) {
    std::free(v->data);
    return 0;
}
} // namespace

TEST(TransformsDft, RepeatedTransformsGrowNothing) {
    // Once the caches and the vectors have their sizes, transforms of the
    // same lengths grow no vector (the caches' own vectors included).
    dsp_lib_alloc(countingAlloc, nullptr);
    dsp_lib_realloc(countingRealloc, nullptr);
    dsp_lib_free(plainFree, nullptr);
    // Emptying the caches makes round 0 build them through the counting hooks.
    ASSERT_EQ(dsp_free_internal(), 0);
    {
        // The enclosing block ends the life of these vectors while the hooks are still installed,
        // so they do not outlive the allocator that served them.
        Vec chirp, mixed, even, odd, cosine, hilbert;
        for (int round = 0; round < 2; ++round) {
            // Round 0 may grow as much as it needs; counting starts afresh for round 1, which
            // repeats the same lengths.
            if (round == 1) gGrowths = 0;
            auto refill = [](dsp_object *v, int n, bool cplx) {
                v->points = n;
                v->complex = cplx;
                // Points and complex are set first because the hooks compute the size from them. A
                // failed assertion leaves only this lambda, not the test.
                ASSERT_EQ(dsp_alloc(v), 0);
                for (int i = 0; i < (cplx ? 2 * n : n); ++i) v->data[i] = std::sin(0.1 * i);
            };
            refill(chirp, 1009, true);
            ASSERT_EQ(dspi_dft(chirp, 0), 0);
            ASSERT_EQ(dspi_dft(chirp, 1), 0);
            refill(mixed, 1000, true);
            ASSERT_EQ(dspi_dft(mixed, 1), 0);
            ASSERT_EQ(dspi_dft(mixed, 0), 0);
            refill(even, 1000, false);
            ASSERT_EQ(dspi_rdft(even), 0);
            ASSERT_EQ(dspi_irdft(even, 0), 0);
            refill(odd, 1001, false);
            ASSERT_EQ(dspi_rdft(odd), 0);
            ASSERT_EQ(dspi_irdft(odd, 1), 0);
            refill(cosine, 100, false);
            ASSERT_EQ(dspi_dct(cosine, 0), 0);
            ASSERT_EQ(dspi_dct(cosine, 1), 0);
            refill(hilbert, 30, false);
            ASSERT_EQ(dspi_hilbert(hilbert), 0);
        }
        EXPECT_EQ(gGrowths, 0);
    }
    // The caches hold malloc blocks from the hooks, so they are released before plainFree is taken
    // out.
    ASSERT_EQ(dsp_free_internal(), 0);
    dsp_lib_alloc(nullptr, nullptr);
    dsp_lib_realloc(nullptr, nullptr);
    dsp_lib_free(nullptr, nullptr);
}

namespace {
// Reports success but leaves a null buffer, so the library can notice the failure only by looking
// at the pointer.
int failingAlloc(dsp_object *v) {
    v->data = nullptr;
    return 0;
}
} // namespace

TEST(TransformsDft, FailedCacheGrowthIsReportedAndRecovered) {
    // The chirp vectors and the work vector cannot grow: -1; once the heap
    // is back, the same calls give the right results.
    for (int n : {1009, 1000}) {
        auto x = ref::randomComplex(n, 42);
        Vec v;
        setComplex(v, x);
        // The order matters: v gets its samples from the normal allocator, then the caches are
        // emptied so that the transform must grow them, and only then does allocation start to
        // fail.
        ASSERT_EQ(dsp_free_internal(), 0);
        dsp_lib_alloc(failingAlloc, nullptr);
        EXPECT_EQ(dspi_dft(v, 0), -1) << n;
        dsp_lib_alloc(nullptr, nullptr);
        // The samples are loaded again so that the check does not depend on what the failed call
        // left in v.
        setComplex(v, x);
        // The caches are deliberately not released in between: the call has to recover from the
        // state the failure left behind.
        ASSERT_EQ(dspi_dft(v, 0), 0);
        EXPECT_LT(ref::relError(complexValues(v), ref::dft(ref::widen(x), false)), ref::bound(1e-13, n));
    }
}
