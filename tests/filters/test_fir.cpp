// FIR filtering: dspd_fir (direct and fast convolution) against a direct
// long-double convolution, streaming in random blocks against one long
// call, the linear-phase dspd_sfir, the four-section filter and the output
// preparation they share.
#include "testing.hpp"

#include "filters/filters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using dsptest::Vec;
using dsptest::randomBlocks;
using dsptest::randomPoints;
using dsptest::setPoints;
using cld = std::complex<long double>;
using cd = std::complex<double>;

namespace {

// Direct convolution in long double: y[n] = Σ h[k]·s(n−k) with s(j) the
// block for j ≥ 0 and history point T−1+j before it (0 without history).
// bound[n] collects Σ|h[k]|·|s(n−k)| for the rounding allowance.
std::vector<cld> directOracle(const std::vector<cd> &h, const std::vector<cd> &hist, const std::vector<cd> &x,
                              std::vector<long double> *bound) {
    const int T = int(h.size());
    const int N = int(x.size());
    // static_cast is needed here: with size_t(N) in the parentheses the line would declare a
    // function taking a parameter N, not a vector of N zeros.
    std::vector<cld> y(static_cast<size_t>(N));
    // The bound is optional; assign also clears whatever a reused vector still holds.
    if (bound) bound->assign(size_t(N), 0.0L);
    for (int n = 0; n < N; ++n) {
        cld acc = 0;
        long double b = 0;
        for (int k = 0; k < T; ++k) {
            const int j = n - k;
            // j is never below −(T−1), so the history index stays within 0 to T−2. With T = 4, the
            // sample just before the block (j = −1) is hist[2], the newest, and j = −3 is hist[0],
            // the oldest.
            cd s = j >= 0 ? x[size_t(j)] : (hist.empty() ? cd() : hist[size_t(T - 1 + j)]);
            acc += cld(h[size_t(k)]) * cld(s);
            // Summing magnitudes rather than taking |y[n]| keeps the allowance meaningful when
            // terms cancel: 1 − 1 gives an output of 0 but a bound of 2.
            b += std::abs(cld(h[size_t(k)])) * std::abs(cld(s));
        }
        y[size_t(n)] = acc;
        if (bound) (*bound)[size_t(n)] = b;
    }
    return y;
}

// Copies points [start, start + count) of src into a new vector record.
void slice(const dsp_object *src, int start, int count, dsp_object *dst) {
    // A fatal assertion only leaves this helper; the calling test goes on, so a failed copy also
    // shows up in the checks that follow there.
    ASSERT_EQ(dspu_subvec(src, dst, start, count), 0);
}

std::vector<cd> values(const dsp_object *v) { return dsptest::complexValues(v); }

// Largest deviation of out from the oracle relative to the allowance.
void expectNearOracle(const dsp_object *out, const std::vector<cld> &ref, const std::vector<long double> &bound,
                      double rel) {
    // The length is checked first because the loop below indexes out->data by the oracle's size.
    ASSERT_EQ(out->points, int(ref.size()));
    for (size_t n = 0; n < ref.size(); ++n) {
        // Complex points are stored interleaved, real part at 2n and imaginary part at 2n + 1. A
        // real output is compared as if its imaginary part were zero, so an oracle value with a
        // nonzero imaginary part counts as an error.
        const cd y = out->complex ? cd(out->data[2 * n], out->data[2 * n + 1]) : cd(out->data[n], 0.0);
        const long double err = std::abs(cld(y) - ref[n]);
        ASSERT_LE(double(err), rel * double(bound[n]) + 1e-300) << "output " << n;
    }
}

} // namespace

// One block filtered with a full history. The method string also picks the tolerance in the test
// body: "direct" is held to the per-output bound, anything else to the filter's total weight. A
// case moved across the library's switching point needs its label changed too.
struct FirCase {
    int taps;
    bool complexTaps;
    bool complexInput;
    int points;
    const char *method; // what the call runs on this block
};

// GoogleTest prints the parameter through this operator, so a failing case is named by its shape
// instead of by raw bytes.
std::ostream &operator<<(std::ostream &os, const FirCase &c) {
    return os << c.taps << (c.complexTaps ? " complex" : " real") << " taps, " << c.points
              << (c.complexInput ? " complex" : " real") << " points (" << c.method << ")";
}

class FiltersFirOracle : public ::testing::TestWithParam<FirCase> {};

TEST_P(FiltersFirOracle, MatchesLongDoubleConvolutionWithHistory) {
    const FirCase c = GetParam();
    // The seed depends only on the case, so a failure repeats exactly. Cases that share taps and
    // points, such as the two with 50 complex taps, also share the seed.
    std::mt19937 rng(1234u + unsigned(c.taps) * 7u + unsigned(c.points));
    const auto h = randomPoints(rng, c.taps, c.complexTaps);
    const auto x = randomPoints(rng, c.points, c.complexInput);
    // The history is one point shorter than the taps. For a single tap it is empty, and the oracle
    // never reads it because n − k is then never negative.
    const auto hist = randomPoints(rng, c.taps - 1, c.complexInput);
    Vec taps, in, out, history;
    setPoints(taps, h, c.complexTaps);
    setPoints(in, x, c.complexInput);
    setPoints(history, hist, c.complexInput);
    // A distinctive step, so the checks below can tell that both the output and the history took
    // it from the input.
    in->delta = 0.25;
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    EXPECT_EQ(out->complex, (c.complexTaps || c.complexInput) ? 1 : 0);
    EXPECT_EQ(out->delta, 0.25);
    std::vector<long double> bound;
    const auto ref = directOracle(h, hist, x, &bound);
    // Direct sums round once per term; the fast path carries the FFT's
    // rounding, bounded against the same per-output allowance scaled by
    // the filter's total weight.
    const bool direct = std::string(c.method) == "direct";
    if (direct) {
        // The limit grows with the number of terms: 45 taps allow 1.8e-13 of the output's own sum
        // of magnitudes.
        expectNearOracle(out, ref, bound, 4e-15 * c.taps);
    } else {
        long double hsum = 0;
        for (auto &v : h) hsum += std::abs(cld(v));
        // Every output gets the same limit, because transform rounding spreads over the whole
        // block: an output made of small terms still picks up error from large samples elsewhere.
        std::vector<long double> wide(bound.size(), hsum);
        expectNearOracle(out, ref, wide, 1e-13);
    }
    // The new history is the last T−1 samples of [old history | block].
    std::vector<cd> stream = hist;
    stream.insert(stream.end(), x.begin(), x.end());
    ASSERT_EQ(history->points, c.taps - 1);
    const auto got = values(history);
    // Compared bit for bit, since history points are copied and not computed. With 300 taps and
    // 250 points the stream has 299 + 250 = 549 points and the tail starts at 250, so 49 old
    // points survive ahead of the 250 new ones.
    for (int i = 0; i < c.taps - 1; ++i)
        EXPECT_EQ(got[size_t(i)], stream[stream.size() - size_t(c.taps - 1) + size_t(i)]) << i;
    EXPECT_EQ(history->delta, 0.25);
}

// Neighbouring cases sit on the two sides of each switch: 45 and 46 real taps on real input, 35
// and 36 on complex input, and blocks of 299 and 250 points for 300 taps, where T − 1 is 299. For
// 64 taps and 500 points the full convolution has 563 points, 51 more than 512; for 200 taps and
// 300 points it has 499 and fits.
INSTANTIATE_TEST_SUITE_P(
    Methods, FiltersFirOracle,
    ::testing::Values(FirCase{1, false, false, 17, "direct"}, FirCase{7, false, false, 100, "direct"},
                      FirCase{45, false, false, 300, "direct"}, FirCase{46, false, false, 300, "fast"},
                      FirCase{64, false, false, 500, "fast"},   // wraps around, 51 outputs repaired
                      FirCase{200, false, false, 300, "fast"},  // wrap-free transform
                      FirCase{35, false, true, 200, "direct"},  FirCase{36, false, true, 200, "fast"},
                      FirCase{64, false, true, 4096, "fast"},   FirCase{300, false, true, 299, "fast"},
                      FirCase{300, false, true, 250, "direct"}, // block shorter than T − 1
                      FirCase{50, true, false, 120, "direct"},  FirCase{50, true, true, 120, "direct"},
                      FirCase{3, true, true, 2, "direct"}));

// One stream cut into random blocks. The exact flag asks for bit equality with the single call, so
// it may be set only where neither the long call nor a block of whatever length leaves the direct
// path.
struct StreamCase {
    int taps;
    bool complexTaps;
    bool complexInput;
    bool exact; // every block takes the direct path
};

std::ostream &operator<<(std::ostream &os, const StreamCase &c) {
    return os << c.taps << (c.complexTaps ? " complex" : " real") << " taps, "
              << (c.complexInput ? "complex" : "real") << " input";
}

class FiltersFirStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FiltersFirStream, RandomBlocksEqualOneLongCall) {
    const StreamCase c = GetParam();
    const int total = dsptest::kEmulated ? 1500 : 5000;
    std::mt19937 rng(99u + unsigned(c.taps));
    Vec taps, signal, whole;
    setPoints(taps, randomPoints(rng, c.taps, c.complexTaps), c.complexTaps);
    setPoints(signal, randomPoints(rng, total, c.complexInput), c.complexInput);
    // The reference call gets no history at all, while the stream below begins with an empty
    // history record. Both must act as silence before the first sample, or the first T − 1 outputs
    // would differ.
    ASSERT_EQ(dspd_fir(signal, whole, taps, nullptr), 0);

    Vec history, joined, block, part;
    int start = 0;
    // The block limit scales with the taps, 811 for 257 taps, so that the stream can mix blocks
    // shorter and longer than T − 1 and carry the history from one method to the other.
    for (int n : randomBlocks(rng, total, 3 * c.taps + 40)) {
        slice(signal, start, n, block);
        ASSERT_EQ(dspd_fir(block, part, taps, history), 0);
        ASSERT_EQ(part->points, n);
        ASSERT_EQ(dsp_append(joined, part), 0);
        start += n;
    }
    ASSERT_EQ(joined->points, total);
    ASSERT_EQ(joined->complex, whole->complex);
    const auto a = values(joined), b = values(whole);
    double scale = 0;
    // The sum of tap magnitudes is the largest gain the filter can have, which makes the tolerance
    // below independent of the random taps drawn.
    for (int k = 0; k < c.taps; ++k) scale += std::abs(taps.at(k));
    for (int i = 0; i < total; ++i) {
        // A direct output depends on its own T samples wherever the block border falls, so the
        // bits must agree. The fast path rounds differently for each block length and only gets a
        // tolerance.
        if (c.exact)
            ASSERT_EQ(a[size_t(i)], b[size_t(i)]) << i;
        else
            ASSERT_LE(std::abs(a[size_t(i)] - b[size_t(i)]), 2e-14 * scale) << i;
    }
}

// The exact cases with real taps stop at 45 taps for real input and 35 for complex input, the
// largest counts marked direct in the table above. Complex taps stay exact even at 80.
INSTANTIATE_TEST_SUITE_P(Families, FiltersFirStream,
                         ::testing::Values(StreamCase{1, false, false, true}, StreamCase{5, false, false, true},
                                           StreamCase{5, false, true, true}, StreamCase{5, true, false, true},
                                           StreamCase{5, true, true, true}, StreamCase{45, false, false, true},
                                           StreamCase{35, false, true, true}, StreamCase{40, false, true, false},
                                           StreamCase{64, false, false, false}, StreamCase{64, false, true, false},
                                           StreamCase{257, false, false, false},
                                           StreamCase{257, false, true, false}, StreamCase{80, true, true, true},
                                           StreamCase{80, true, false, true}));

TEST(FiltersFir, TwoBlocksDirectThenFastEqualOneBlock) {
    // 64 taps over blocks of 30 (direct) and 200 (fast) points.
    std::mt19937 rng(5);
    Vec taps, signal, whole, history, a, b, first, second;
    setPoints(taps, randomPoints(rng, 64, false), false);
    setPoints(signal, randomPoints(rng, 230, false), false);
    ASSERT_EQ(dspd_fir(signal, whole, taps, nullptr), 0);
    slice(signal, 0, 30, a);
    slice(signal, 30, 200, b);
    ASSERT_EQ(dspd_fir(a, first, taps, history), 0);
    // After 30 samples the 63-point history is 33 zeros followed by those samples. The first 63
    // outputs of this block read from it, so a history left wrongly by the direct path shows up
    // here in the fast one.
    ASSERT_EQ(dspd_fir(b, second, taps, history), 0);
    for (int i = 0; i < 230; ++i) {
        const double got = i < 30 ? first[i] : second[i - 30];
        EXPECT_NEAR(got, whole[i], 1e-13) << i;
    }
}

TEST(FiltersFir, EmptyTapsCopyTheInputAndLeaveTheHistory) {
    Vec in, out, taps, history;
    dsptest::setReal(in, {1, 2, 3}, 0.5);
    dsptest::setReal(history, {7, 8});
    // With no taps the history length T − 1 would be −1, so this case cannot follow the general
    // rule: the input passes through and the history keeps its points.
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    EXPECT_EQ(dsptest::realValues(out), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(out->delta, 0.5);
    EXPECT_EQ(dsptest::realValues(history), (std::vector<double>{7, 8}));
}

TEST(FiltersFir, SingleTapScalesAndKeepsAnEmptyHistory) {
    Vec in, out, taps, history;
    dsptest::setComplex(in, {{1, 2}, {3, -4}});
    dsptest::setReal(taps, {-0.5});
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    // Each part is scaled by −0.5, for example (3, −4) to (−1.5, 2). These values are exact in
    // binary, so plain equality is enough.
    EXPECT_EQ(dsptest::complexValues(out), (std::vector<cd>{{-0.5, -1}, {-1.5, 2}}));
    EXPECT_EQ(history->points, 0);
}

TEST(FiltersFir, ShortBlockShiftsTheHistory) {
    Vec in, out, taps, history;
    dsptest::setReal(taps, {1, 0, 0, 0, 0});
    dsptest::setReal(history, {1, 2, 3, 4});
    dsptest::setReal(in, {5, 6});
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    // Five taps keep four points. The stream is 1 2 3 4 followed by 5 6, and its last four points
    // are 3 4 5 6: the block is too short to replace the whole history.
    EXPECT_EQ(dsptest::realValues(history), (std::vector<double>{3, 4, 5, 6}));
    dsptest::setReal(in, {});
    // An empty block is valid: it yields an empty output and must not shift or clear the history.
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    EXPECT_EQ(out->points, 0);
    EXPECT_EQ(dsptest::realValues(history), (std::vector<double>{3, 4, 5, 6}));
}

TEST(FiltersFir, OutputMayBeTheInput) {
    // Both methods, and a lent input buffer.
    for (int T : {9, 64}) {
        // Braces are required: rng(unsigned(T)) would declare a function with a parameter T.
        std::mt19937 rng{unsigned(T)};
        const auto x = randomPoints(rng, 400, true);
        Vec taps, ref, refHistory, v, vHistory;
        setPoints(taps, randomPoints(rng, T, false), false);
        Vec in;
        setPoints(in, x, true);
        ASSERT_EQ(dspd_fir(in, ref, taps, refHistory), 0);
        setPoints(v, x, true);
        // In place, the new history must still come from the input samples and not from the
        // outputs that replace them; the comparison with refHistory catches a wrong order.
        ASSERT_EQ(dspd_fir(v, v, taps, vHistory), 0);
        EXPECT_EQ(values(v), values(ref));
        EXPECT_EQ(values(vHistory), values(refHistory));

        std::vector<double> lent(800);
        for (int i = 0; i < 400; ++i) lent[size_t(2 * i)] = x[size_t(i)].real(), lent[size_t(2 * i + 1)] = x[size_t(i)].imag();
        dsp_object w;
        dsp_init(&w);
        // The record only borrows the vector's storage, 800 doubles for 400 interleaved complex
        // points, so lent has to outlive the record.
        w.data = lent.data();
        w.points = 400;
        w.complex = 1;
        ASSERT_EQ(dspd_fir(&w, &w, taps, nullptr), 0);
        EXPECT_EQ(values(&w), values(ref));
        dsp_destroy(&w);
    }
}

TEST(FiltersFir, RealInputWithComplexTapsKeepsARealHistory) {
    Vec in, out, taps, history;
    dsptest::setReal(in, {1, 2, 3});
    dsptest::setComplex(taps, {{1, 1}, {0, -1}});
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    // The outputs are 1·(1+i) = 1+i, 2·(1+i) − i·1 = 2+i and 3·(1+i) − i·2 = 3+i. The history
    // holds input samples, so it stays real although the output is complex.
    EXPECT_EQ(dsptest::complexValues(out), (std::vector<cd>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(history->complex, 0);
    EXPECT_EQ(dsptest::realValues(history), (std::vector<double>{3}));
}

TEST(FiltersFir, HistoryOfTheOtherKindIsConvertedAndLongerOnesKeepTheirTail) {
    Vec in, out, taps, history;
    dsptest::setReal(taps, {1, 1, 1});
    dsptest::setReal(in, {10});
    // Complex history for a real input: the imaginary parts are dropped.
    dsptest::setComplex(history, {{1, 100}, {2, 200}, {9, 9}});
    // T − 1 = 2, so the output is 10 + 2 + 1 = 13, built from the real parts of the first two
    // history points. The 9 takes no part.
    ASSERT_EQ(dspd_fir(in, out, taps, history), 0);
    EXPECT_EQ(dsptest::realValues(out), (std::vector<double>{13}));
    EXPECT_EQ(history->complex, 0);
    // Only the first T−1 points are used and updated; the third stays.
    EXPECT_EQ(dsptest::realValues(history), (std::vector<double>{2, 10, 9}));
    // Real history for a complex input gains zero imaginary parts.
    Vec cin;
    dsptest::setComplex(cin, {{0, 1}});
    // The history is now 2, 10, 9, and the output is i + 10 + 2 = 12 + i.
    ASSERT_EQ(dspd_fir(cin, out, taps, history), 0);
    EXPECT_EQ(dsptest::complexValues(out), (std::vector<cd>{{12, 1}}));
    EXPECT_EQ(history->complex, 1);
}

TEST(FiltersFir, KernelSpectrumFollowsTheTaps) {
    // Same length, other taps: the cached spectrum must not be reused; after
    // the caches are released the results are rebuilt identically.
    std::mt19937 rng(77);
    const auto x = randomPoints(rng, 1000, false);
    Vec in;
    setPoints(in, x, false);
    for (bool complexInput : {false, true}) {
        Vec cin;
        // The same real samples are stored as a real or a complex record, which is why one oracle
        // over x serves both kinds of input.
        setPoints(cin, x, complexInput);
        std::vector<std::vector<cd>> firstRun;
        // The first pass records the outputs and the second, run after the caches were released,
        // must reproduce them bit for bit.
        for (int pass = 0; pass < 2; ++pass) {
            for (int t = 0; t < 3; ++t) {
                // Seeding by t gives the second pass the same three sets of taps as the first. All
                // have 100 points, so a spectrum looked up by length alone would produce the wrong
                // output.
                std::mt19937 tr{unsigned(t)};
                const auto h = randomPoints(tr, 100, false);
                Vec taps, out;
                setPoints(taps, h, false);
                ASSERT_EQ(dspd_fir(cin, out, taps, nullptr), 0);
                std::vector<long double> bound;
                const auto ref = directOracle(h, {}, x, &bound);
                for (size_t n = 0; n < ref.size(); ++n)
                    ASSERT_NEAR(out.at(int(n)).real(), double(ref[n].real()), 1e-12) << t << " " << n;
                if (pass == 0)
                    firstRun.push_back(values(out));
                else
                    EXPECT_EQ(values(out), firstRun[size_t(t)]);
            }
            EXPECT_EQ(dsp_free_internal(), 0);
        }
    }
}

TEST(FiltersSfir, HalfResponsesExpandAsDocumented) {
    // An odd length uses the last half point once, as the centre, and it keeps its sign even when
    // antisymmetric: 1 2 3 −2 −1. An even length mirrors every point: 1 2 3 −3 −2 −1.
    struct Case {
        int odd, anti;
        std::vector<double> full;
    };
    const Case cases[] = {{1, 0, {1, 2, 3, 2, 1}}, {1, 1, {1, 2, 3, -2, -1}}, {0, 0, {1, 2, 3, 3, 2, 1}},
                          {0, 1, {1, 2, 3, -3, -2, -1}}};
    std::mt19937 rng(3);
    for (const Case &c : cases) {
        // The full responses have 5 or 6 points, so L − 1 is 4 or 5: a block of 2 falls short of
        // it and a block of 40 does not.
        for (int n : {2, 40}) { // full response path, paired path
            Vec half, full, in, a, b, ha, hb;
            dsptest::setReal(half, {1, 2, 3});
            dsptest::setReal(full, c.full);
            setPoints(in, randomPoints(rng, n, false), false);
            ASSERT_EQ(dspd_sfir(in, a, half, c.odd, c.anti, ha), 0);
            ASSERT_EQ(dspd_fir(in, b, full, hb), 0);
            ASSERT_EQ(a->points, n);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], 1e-14) << c.odd << c.anti << " " << i;
            // The outputs may differ by rounding, but both histories are plain copies of input
            // samples and must be identical.
            EXPECT_EQ(dsptest::realValues(ha), dsptest::realValues(hb));
            // In place: the same outputs and history.
            Vec v, hv;
            ASSERT_EQ(dsp_copy(v, in), 0);
            ASSERT_EQ(dspd_sfir(v, v, half, c.odd, c.anti, hv), 0);
            EXPECT_EQ(dsptest::realValues(v), dsptest::realValues(a));
            EXPECT_EQ(dsptest::realValues(hv), dsptest::realValues(ha));
        }
    }
}

// The parameter half counts the given points; the full response has 2·half − 1 points when odd is
// set and 2·half otherwise.
struct SfirCase {
    int half;
    int odd;
    int anti;
    bool complexHalf;
    bool complexInput;
};

std::ostream &operator<<(std::ostream &os, const SfirCase &c) {
    return os << "half " << c.half << (c.odd ? " odd" : " even") << (c.anti ? " antisymmetric" : " symmetric")
              << (c.complexHalf ? " complex" : " real") << (c.complexInput ? ", complex input" : ", real input");
}

class FiltersSfirStream : public ::testing::TestWithParam<SfirCase> {};

TEST_P(FiltersSfirStream, RandomBlocksEqualOneLongCallAndTheFullFilter) {
    const SfirCase c = GetParam();
    const int total = dsptest::kEmulated ? 1200 : 4000;
    std::mt19937 rng(11u + unsigned(c.half));
    const auto hv = randomPoints(rng, c.half, c.complexHalf);
    // For example, half 7 odd gives L = 13 and half 8 even gives L = 16.
    const int L = c.odd ? 2 * c.half - 1 : 2 * c.half;
    std::vector<cd> fv(static_cast<size_t>(L));
    for (int k = 0; k < c.half; ++k) fv[size_t(k)] = hv[size_t(k)];
    // The mirror stops one short for odd lengths so that the centre is not written twice, which
    // would negate it in the antisymmetric case. With half 7, k = 0 to 5 fills points 12 down to 7
    // and leaves point 6 alone.
    for (int k = 0; k < (c.odd ? c.half - 1 : c.half); ++k)
        fv[size_t(L - 1 - k)] = c.anti ? -hv[size_t(k)] : hv[size_t(k)];
    Vec half, full, signal, whole, reference;
    setPoints(half, hv, c.complexHalf);
    setPoints(full, fv, c.complexHalf);
    setPoints(signal, randomPoints(rng, total, c.complexInput), c.complexInput);
    // The whole signal is much longer than L − 1, so this call is the long-block reference for the
    // stream below, while dspd_fir on the expanded taps checks it independently.
    ASSERT_EQ(dspd_sfir(signal, whole, half, c.odd, c.anti, nullptr), 0);
    ASSERT_EQ(dspd_fir(signal, reference, full, nullptr), 0);
    double scale = 0;
    for (auto &v : fv) scale += std::abs(v);
    const auto w = values(whole), r = values(reference);
    for (int i = 0; i < total; ++i) ASSERT_LE(std::abs(w[size_t(i)] - r[size_t(i)]), 1e-14 * scale) << i;

    // Blocks shorter than L − 1 go through the full response, longer ones
    // are paired: the stream stays continuous across the switch.
    Vec history, joined, block, part;
    int start = 0;
    // The limit of 2L + 10 lies well above L − 1, 88 against 38 for half 20 odd, leaving room for
    // blocks on both sides of the switch.
    for (int n : randomBlocks(rng, total, 2 * L + 10)) {
        slice(signal, start, n, block);
        ASSERT_EQ(dspd_sfir(block, part, half, c.odd, c.anti, history), 0);
        ASSERT_EQ(dsp_append(joined, part), 0);
        start += n;
    }
    const auto j = values(joined);
    ASSERT_EQ(int(j.size()), total);
    for (int i = 0; i < total; ++i) ASSERT_LE(std::abs(j[size_t(i)] - w[size_t(i)]), 1e-14 * scale) << i;
    EXPECT_EQ(history->points, L - 1);
}

// The last case is the smallest shape: one half point with odd set gives L = 1, nothing to mirror
// and an empty history.
INSTANTIATE_TEST_SUITE_P(Shapes, FiltersSfirStream,
                         ::testing::Values(SfirCase{20, 1, 0, false, false}, SfirCase{20, 1, 0, false, true},
                                           SfirCase{7, 1, 1, false, false}, SfirCase{8, 0, 0, false, true},
                                           SfirCase{8, 0, 1, false, true}, SfirCase{30, 0, 0, false, false},
                                           SfirCase{31, 1, 0, false, true}, // L = 61: full response
                                           SfirCase{6, 1, 0, true, false}, SfirCase{6, 0, 1, true, true},
                                           SfirCase{1, 1, 0, false, false}));

namespace {
// Frequency response of four equal sections in cascade, with f in cycles per sample and z1 the
// one-sample delay. At f = 0 a section gives 0.25·2·3/1.5 = 1. The factor 1 + z1 vanishes at f =
// 1/2 and 1 + z1 + z1² at f = 1/3, so the cascade passes constants unchanged and blocks those two
// tones.
std::complex<long double> sectionResponse(long double f) {
    const cld z1 = std::polar(1.0L, -2.0L * 3.14159265358979323846L * f);
    const cld s = 0.25L * (1.0L + z1) * (1.0L + z1 + z1 * z1) / (1.0L + 0.5L * z1 * z1);
    return s * s * s * s;
}
} // namespace

TEST(FiltersHwfilt, ImpulseResponseMatchesTheTransferFunction) {
    const int n = 400; // the poles lie at |z| = 0.84: the response has decayed by then
    Vec v, st;
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    x[0] = 1.0;
    dsptest::setReal(v, x);
    ASSERT_EQ(dspd_hwfilt(v, v, 0, st), 0);
    // The Fourier sum of the impulse response is compared at chosen frequencies, among them 0,
    // where the gain is one, and the zeros at 1/3 and 1/2.
    for (long double f : {0.0L, 0.05L, 0.1L, 0.2L, 1.0L / 3.0L, 0.4L, 0.5L}) {
        cld acc = 0;
        for (int k = 0; k < n; ++k) acc += (long double)v[k] * std::polar(1.0L, -2.0L * 3.14159265358979323846L * f * k);
        EXPECT_LT(double(std::abs(acc - sectionResponse(f))), 1e-12) << double(f);
    }
}

TEST(FiltersHwfilt, SettlesOnConstantsAndCancelsTheNyquistTone) {
    const int n = 300;
    Vec c, alt, st1, st2;
    dsptest::setReal(c, std::vector<double>(size_t(n), 3.0));
    std::vector<double> a(static_cast<size_t>(n));
    // Alternating signs are the tone at f = 1/2, half the sampling rate.
    for (int i = 0; i < n; ++i) a[size_t(i)] = i % 2 ? -1.0 : 1.0;
    dsptest::setReal(alt, a);
    ASSERT_EQ(dspd_hwfilt(c, c, 0, st1), 0);
    ASSERT_EQ(dspd_hwfilt(alt, alt, 0, st2), 0);
    // Only the last sample is checked, because the filter starts from silence and the early
    // outputs still contain its transient.
    EXPECT_NEAR(c[n - 1], 3.0, 1e-12);
    EXPECT_NEAR(alt[n - 1], 0.0, 1e-12);
}

TEST(FiltersHwfilt, StateCarriesAcrossBlocksAndHoldsTheSectionSignals) {
    std::mt19937 rng(8);
    for (bool cx : {false, true}) {
        const auto x = randomPoints(rng, 500, cx);
        Vec whole, state;
        setPoints(whole, x, cx);
        ASSERT_EQ(dspd_hwfilt(whole, whole, 0, state), 0);
        // Three stored values for each of the four sections; the state is complex exactly when the
        // signal is.
        ASSERT_EQ(state->points, 12);
        ASSERT_EQ(state->complex, cx ? 1 : 0);
        Vec signal, block, part, joined, st;
        setPoints(signal, x, cx);
        int start = 0;
        for (int n : randomBlocks(rng, 500, 40)) {
            slice(signal, start, n, block);
            ASSERT_EQ(dspd_hwfilt(block, part, 0, st), 0);
            ASSERT_EQ(dsp_append(joined, part), 0);
            start += n;
        }
        // Exact equality is expected because the recursion depends only on the samples and the
        // carried state, not on where a block ends.
        EXPECT_EQ(values(joined), values(whole));
        EXPECT_EQ(values(st), values(state));
    }
    // The parts of a complex signal are filtered independently.
    const auto x = randomPoints(rng, 64, true);
    Vec cx, re, im, s1, s2, s3;
    setPoints(cx, x, true);
    std::vector<double> r, i;
    for (auto &p : x) r.push_back(p.real()), i.push_back(p.imag());
    dsptest::setReal(re, r);
    dsptest::setReal(im, i);
    ASSERT_EQ(dspd_hwfilt(cx, cx, 0, s1), 0);
    ASSERT_EQ(dspd_hwfilt(re, re, 0, s2), 0);
    ASSERT_EQ(dspd_hwfilt(im, im, 0, s3), 0);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(cx.at(k), cd(re[k], im[k]));
    // After one impulse: a = 1, then y1 = 0.25, y2 = 0.0625, y3 = 0.015625.
    Vec imp, st;
    dsptest::setReal(imp, {1.0});
    ASSERT_EQ(dspd_hwfilt(imp, imp, 0, st), 0);
    EXPECT_EQ(dsptest::realValues(st), (std::vector<double>{1, 0, 0, 0.25, 0, 0, 0.0625, 0, 0, 0.015625, 0, 0}));
    // The impulse passes four sections with a first coefficient of 0.25 each: 0.25⁴ = 0.00390625.
    // All the values here are powers of two, so no rounding enters.
    EXPECT_EQ(imp[0], 0.00390625);
}

TEST(FiltersHwfilt, InPlaceOnALentBufferLeavesTheCallersValues) {
    std::vector<double> lent = {1, 2, 3, 4, 5};
    Vec ref, st1, st2;
    dsptest::setReal(ref, lent);
    ASSERT_EQ(dspd_hwfilt(ref, ref, 0, st1), 0);
    dsp_object v;
    dsp_init(&v);
    v.data = lent.data();
    v.points = 5;
    // The result lands in a new buffer that v owns, so callers have to read it through v; the
    // vector they lent still holds the unfiltered samples.
    ASSERT_EQ(dspd_hwfilt(&v, &v, 0, st2), 0);
    EXPECT_EQ(dsptest::realValues(&v), dsptest::realValues(ref));
    EXPECT_GT(v.allocated, 0); // moved into an owned buffer
    EXPECT_EQ(lent, (std::vector<double>{1, 2, 3, 4, 5}));
    dsp_destroy(&v);
}

TEST(FiltersHwfilt, DefaultStateIsOneStreamUntilTheCachesAreReleased) {
    std::mt19937 rng(4);
    const auto x = randomPoints(rng, 200, false);
    Vec whole, st;
    setPoints(whole, x, false);
    ASSERT_EQ(dspd_hwfilt(whole, whole, 0, st), 0);
    // The default state is shared by the whole process, so it is released first to keep samples
    // filtered earlier out of this stream.
    ASSERT_EQ(dsp_free_internal(), 0);
    Vec a, b;
    std::vector<cd> first(x.begin(), x.begin() + 77), second(x.begin() + 77, x.end());
    setPoints(a, first, false);
    setPoints(b, second, false);
    // This form takes no state argument and continues the library's own state: the two calls, of
    // 77 and 123 points, must equal one call over 200.
    ASSERT_EQ(dspi_hwfilt(a, 0), 0);
    ASSERT_EQ(dspi_hwfilt(b, 0), 0);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(i < 77 ? a[i] : b[i - 77], whole[i]) << i;
    // Released: the next call starts from silence again.
    ASSERT_EQ(dsp_free_internal(), 0);
    // The first block was overwritten by its own output, so the raw samples have to be loaded
    // again.
    setPoints(a, first, false);
    ASSERT_EQ(dspi_hwfilt(a, 0), 0);
    for (int i = 0; i < 77; ++i) EXPECT_EQ(a[i], whole[i]);
    ASSERT_EQ(dsp_free_internal(), 0);
}

// An empty vector has no samples to offset into: the state is conformed
// and nothing else happens.
TEST(FiltersHwfilt, EmptyComplexVector) {
    ASSERT_EQ(dsp_free_internal(), 0);
    Vec v, st;
    // Complex but without points or a buffer: the state must still take the vector's kind and its
    // 12 points.
    v->complex = 1;
    EXPECT_EQ(dspi_hwfilt(v, 0), 0);
    EXPECT_EQ(v->points, 0);
    EXPECT_EQ(dsp::filt::defaultState()->points, 12);
    EXPECT_EQ(dspd_hwfilt(v, v, 0, st), 0);
    EXPECT_EQ(st->points, 12);
    EXPECT_EQ(st->complex, 1);
    ASSERT_EQ(dsp_free_internal(), 0);
}

// A failed growth of the library's default state leaves no state claiming
// points without a buffer: the next call starts from silence.
TEST(FiltersHwfilt, DefaultStateAfterAFailedGrowthStartsFromSilence) {
    // Releasing first leaves the default state without a buffer, so the next call has to allocate
    // one and can run into the failing heap.
    ASSERT_EQ(dsp_free_internal(), 0);
    Vec v, ref, st;
    dsptest::setReal(v, {1, 2, 3});
    {
        // The braces limit the failing heap to this single call; the calls after the block need
        // allocations to work again.
        dsptest::FailingHeap failing;
        EXPECT_EQ(dspi_hwfilt(v, 0), -1);
    }
    dsptest::setReal(ref, {1, 2, 3});
    ASSERT_EQ(dspd_hwfilt(ref, ref, 0, st), 0);
    // This also shows that the failed call left the samples alone: v is not reloaded, yet it must
    // match a fresh filtering of 1, 2, 3.
    EXPECT_EQ(dspi_hwfilt(v, 0), 0);
    EXPECT_EQ(dsptest::realValues(v), dsptest::realValues(ref));
    ASSERT_EQ(dsp_free_internal(), 0);
}

TEST(FiltersHwfilt, UnknownKindChangesNothing) {
    Vec v, st;
    dsptest::setReal(v, {1, 2});
    EXPECT_EQ(dspd_hwfilt(v, v, 1, st), -1);
    EXPECT_EQ(dspi_hwfilt(v, -1), -1);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{1, 2}));
    EXPECT_EQ(st->points, 0);
    // A refused kind must be rejected before the default state is conformed, which would give it
    // 12 points. The count of 0 also relies on the earlier tests that use the default state
    // releasing it at their end, so a new one has to do the same.
    EXPECT_EQ(dsp::filt::defaultState()->points, 0);
}
