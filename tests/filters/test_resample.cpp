// Decimation, table resampling and the multi-stage resampler: documented
// examples, positions of the output samples, streaming in random blocks
// against one long call, tones through the resampler (measured by a DFT)
// and refused input.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <complex>
#include <random>
#include <vector>

using dsptest::Vec;
using dsptest::randomBlocks;
using dsptest::randomPoints;
using dsptest::setPoints;
using cd = std::complex<double>;

namespace {

std::vector<cd> values(const dsp_object *v) { return dsptest::complexValues(v); }

// Kernel table of width T with L phases from K(τ).
template <class K>
void tableKernel(dsp_object *v, int T, int L, K k) {
    // The width T comes first, then the samples at τ = u/L with both ends included, so the table
    // has P = T·L + 2 points, the form dspd_rsmp checks. With T = 4 and L = 4 that is 18 points.
    std::vector<double> t = {double(T)};
    for (int u = 0; u <= T * L; ++u) t.push_back(k(double(u) / L));
    dsptest::setReal(v, t);
}

} // namespace

// The phase vector carries the index of the next sample to keep, counted from the start of the
// next block. The steps below build on one another: the phase left by one call is the input of the
// next.
TEST(FiltersDeci, DocumentedExamples) {
    Vec in, out, phase;
    dsptest::setReal(in, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.5);
    ASSERT_EQ(dspd_deci(in, out, 3, nullptr), 0);
    EXPECT_EQ(dsptest::realValues(out), (std::vector<double>{0, 3, 6, 9}));
    // The spacing grows with the factor: 0.5 · 3 = 1.5.
    EXPECT_EQ(out->delta, 1.5);
    // An empty phase starts at 0. Samples 0, 3, 6 and 9 are kept; the next would be index 12,
    // which is 12 − 10 = 2 in the following block, and that 2 is stored.
    ASSERT_EQ(dspd_deci(in, out, 3, phase), 0);
    EXPECT_EQ(dsptest::realValues(phase), (std::vector<double>{2.0}));
    Vec one;
    dsptest::setReal(one, {42});
    // The phase is 2 on entry and the block has a single sample, so nothing is kept and the phase
    // only counts down, 2 − 1 = 1. A block too short to yield output must still advance the
    // stream.
    ASSERT_EQ(dspd_deci(one, out, 3, phase), 0);
    EXPECT_EQ(out->points, 0);
    EXPECT_EQ(dsptest::realValues(phase), (std::vector<double>{1.0}));
    // Factor 0 or negative counts as 1: a copy.
    for (int f : {0, -4}) {
        ASSERT_EQ(dspd_deci(in, out, f, nullptr), 0);
        EXPECT_EQ(dsptest::realValues(out), dsptest::realValues(in));
        EXPECT_EQ(out->delta, 0.5);
    }
    // The phase is read rounded half up; negative counts as 0.
    dsptest::setReal(phase, {1.5});
    // 1.5 rounds to 2, so indices 2 and 6 are kept. The call also rewrites the phase, which is why
    // the next case sets it again.
    ASSERT_EQ(dspd_deci(in, out, 4, phase), 0);
    EXPECT_EQ(dsptest::realValues(out), (std::vector<double>{2, 6}));
    dsptest::setReal(phase, {-3});
    ASSERT_EQ(dspd_deci(in, out, 4, phase), 0);
    EXPECT_EQ(dsptest::realValues(out), (std::vector<double>{0, 4, 8}));
}

TEST(FiltersDeci, RandomBlocksEqualOneCallInPlaceToo) {
    std::mt19937 rng(21);
    for (bool cx : {false, true}) {
        for (int factor : {1, 2, 3, 7}) {
            const auto x = randomPoints(rng, 700, cx);
            Vec signal, whole;
            setPoints(signal, x, cx);
            ASSERT_EQ(dspd_deci(signal, whole, factor, nullptr), 0);
            // The phase starts empty and lives across the whole block loop; it is the one thing
            // that ties the blocks into a stream. A phase made anew per block would restart the
            // kept index at 0 at each boundary.
            Vec phase, joined, block;
            int start = 0;
            for (int n : randomBlocks(rng, 700, 25)) {
                // In place, on a lent buffer for odd blocks.
                std::vector<double> lent(x.size() * 2 + 2);
                ASSERT_EQ(dspu_subvec(signal, block, start, n), 0);
                dsp_object *b = block.get();
                dsp_object l;
                // For odd n the record's data points at a vector's buffer instead of memory the
                // library allocated. The vector frees that buffer itself, so dsp_destroy must
                // leave it alone.
                if (n % 2) {
                    dsp_init(&l);
                    // Complex points are stored as interleaved real and imaginary doubles, so n
                    // points take 2n values.
                    std::copy(block->data, block->data + n * (cx ? 2 : 1), lent.begin());
                    l.data = lent.data();
                    l.points = n;
                    l.complex = cx;
                    b = &l;
                }
                ASSERT_EQ(dspd_deci(b, b, factor, phase), 0);
                ASSERT_EQ(phase->complex, cx ? 1 : 0);
                ASSERT_EQ(dsp_append(joined, b), 0);
                // The destroy has to follow the append, since b may still point at this record.
                if (n % 2) dsp_destroy(&l);
                start += n;
            }
            EXPECT_EQ(values(joined), values(whole)) << cx << " " << factor;
        }
    }
}

// With no history the first output lies at position −T, its window filled with zeros. Sample j
// enters with τ = j − p, so a kernel that is 1 at τ = 2 alone turns p = −4 + m into x[m − 2].
TEST(FiltersRsmp, ImpulseKernelDelaysByHalfTheWidth) {
    Vec kernel, in, out;
    const int T = 4, L = 4;
    tableKernel(kernel, T, L, [](double tau) { return tau == 2.0 ? 1.0 : 0.0; });
    std::vector<double> x = {1, -2, 3, 5, 8, 13, 21, 34};
    dsptest::setReal(in, x, 0.1);
    for (int mode : {0, 1}) {
        Vec history;
        // On entry out->points is the wanted count, an upper limit; on return it is the count
        // produced.
        out->points = 100;
        ASSERT_EQ(dspd_rsmp(in, out, mode, kernel, 1.0, history), 0);
        // At step 1 the positions run from −4 to N − T = 4, which makes nine outputs from eight
        // samples.
        ASSERT_EQ(out->points, int(x.size()) + 1);
        EXPECT_NEAR(out->delta, 0.1, 1e-17);
        for (int m = 0; m < out->points; ++m) EXPECT_EQ(out[m], m >= 2 ? x[size_t(m - 2)] : 0.0) << m;
        ASSERT_EQ(history->points, T + 2);
        // Saved: the last T samples, offset 1 (the next position is one
        // sample on), and T + n with n = N − T.
        EXPECT_EQ(dsptest::realValues(history), (std::vector<double>{8, 13, 21, 34, 1.0, 8.0}));
    }
}

TEST(FiltersRsmp, OutputsLieAtTheStepPositions) {
    // A triangle kernel of width 2 interpolates linearly: on x[j] = j the
    // output at position p (drawing on samples from ⌈p⌉ on) is p + 1.
    Vec kernel, in, out;
    // At p = 0.37 the window holds samples 1 and 2 with τ = 0.63 and 1.63, so weights 0.63 and
    // 0.37: 0.63 · 1 + 0.37 · 2 = 1.37 = p + 1. The kernel's corner at τ = 1 falls on table entry
    // u = 8, so interpolating between table entries adds no error.
    tableKernel(kernel, 2, 8, [](double tau) { return 1.0 - std::fabs(tau - 1.0); });
    std::vector<double> x(60);
    for (size_t j = 0; j < x.size(); ++j) x[j] = double(j);
    dsptest::setReal(in, x);
    for (double step : {0.37, 1.0, 2.5}) {
        out->points = 1000;
        // Step 0.37 lands between the eight phases, so the 1e-12 tolerance holds only if mode 1
        // interpolates between them; taking the nearest phase would miss it.
        ASSERT_EQ(dspd_rsmp(in, out, 1, kernel, step, nullptr), 0);
        int checked = 0;
        for (int m = 0; m < out->points; ++m) {
            const double p = -2.0 + m * step;
            // These first outputs draw on the zeros before the block, where the straight line x[j]
            // = j does not hold.
            if (std::ceil(p) < 0) continue;
            EXPECT_NEAR(out[m], p + 1.0, 1e-12) << step << " " << m;
            ++checked;
        }
        // Outputs continue while the window fits in the block: ⌈p⌉ ≤ N − T.
        EXPECT_EQ(out->points, int(std::floor((58.0 + 2.0) / step)) + 1) << step;
        // Guards against a run in which the skip above left next to nothing to compare. The
        // largest step, 2.5, gives 25 outputs, of which 24 are checked.
        EXPECT_GT(checked, 10);
    }
}

// Mode 0 refuses complex input, so the cases pair it with real signals.
struct RsmpCase {
    int mode;
    bool complexInput;
    double step;
};

// Lets GoogleTest print the parameters in readable form when a case fails; without it the raw
// bytes of the struct would appear.
std::ostream &operator<<(std::ostream &os, const RsmpCase &c) {
    return os << "mode " << c.mode << (c.complexInput ? ", complex" : ", real") << ", step " << c.step;
}

class FiltersRsmpStream : public ::testing::TestWithParam<RsmpCase> {};

TEST_P(FiltersRsmpStream, RandomBlocksEqualOneLongCall) {
    const RsmpCase c = GetParam();
    const int total = dsptest::kEmulated ? 800 : 3000;
    std::mt19937 rng(31u + unsigned(c.step * 100));
    Vec kernel, signal, whole;
    // The caller chooses the table size through points before dspc_rsmp fills it. For type 2, 2050
    // = 8 · 256 + 2: width 8 with 256 phases.
    kernel->points = 2050;
    ASSERT_EQ(dspc_rsmp(kernel, 2), 0);
    setPoints(signal, randomPoints(rng, total, c.complexInput), c.complexInput);
    // Far above what any case can yield (3000 samples at step 1/3 give about 9000 outputs), so the
    // wanted count never cuts the stream.
    whole->points = 100000;
    ASSERT_EQ(dspd_rsmp(signal, whole, c.mode, kernel, c.step, nullptr), 0);
    Vec history, joined, block, part;
    int start = 0;
    for (int n : randomBlocks(rng, total, 60)) {
        ASSERT_EQ(dspu_subvec(signal, block, start, n), 0);
        // Set again for each block, because the call before left its produced count here and that
        // would become the new limit.
        part->points = 100000;
        ASSERT_EQ(dspd_rsmp(block, part, c.mode, kernel, c.step, history), 0);
        ASSERT_EQ(dsp_append(joined, part), 0);
        start += n;
    }
    // Has to stop the test on a mismatch, since the loop below indexes both vectors by the length
    // of the first.
    ASSERT_EQ(joined->points, whole->points);
    const auto a = values(joined), b = values(whole);
    // The carried offset f + (i − n) is exact (f lies on the grid of the
    // value it was counted down from), so every block takes the same path.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

// Steps below 1 give more outputs than inputs, those above 1 fewer. Values such as 0.37 and 1/3
// have no exact binary form, so a rounding slip in the carried offset would show as a difference.
INSTANTIATE_TEST_SUITE_P(Modes, FiltersRsmpStream,
                         ::testing::Values(RsmpCase{0, false, 0.37}, RsmpCase{1, false, 0.37},
                                           RsmpCase{1, true, 0.37}, RsmpCase{0, false, 1.0},
                                           RsmpCase{1, true, 2.5}, RsmpCase{1, false, 0.925},
                                           RsmpCase{1, true, 1.0 / 3.0}, RsmpCase{0, false, 7.3}));

TEST(FiltersRsmp, WantedCountAndAliasing) {
    Vec kernel, in, out, history;
    kernel->points = 2050;
    ASSERT_EQ(dspc_rsmp(kernel, 2), 0);
    std::mt19937 rng(2);
    const auto x = randomPoints(rng, 100, true);
    setPoints(in, x, true);
    // T + 2 = 10 points for the width-8 kernel: eight saved samples, the offset and T + n. The
    // points are complex, so the offset is the real part of point 8, data[16], and T + n is
    // data[18].
    dsptest::setComplex(history, std::vector<cd>(10, cd(0.5, 0.25)));
    history->data[16] = -0.25; // carried offset e ≤ 0
    // Wanted 0: nothing produced, the saved samples and offset stay, the
    // last point becomes T + n = 0.
    out->points = 0;
    ASSERT_EQ(dspd_rsmp(in, out, 1, kernel, 0.5, history), 0);
    EXPECT_EQ(out->points, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(history.at(i), cd(0.5, 0.25)) << i;
    EXPECT_EQ(history[16], -0.25);
    EXPECT_EQ(history[18], 0.0);
    // Step 0: every output at the same position, up to the wanted count.
    out->points = 6;
    // A step of 0 is accepted although negative ones are refused. The position never moves on, so
    // the wanted count is all that ends the walk.
    ASSERT_EQ(dspd_rsmp(in, out, 1, kernel, 0.0, nullptr), 0);
    ASSERT_EQ(out->points, 6);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(out.at(i), out.at(0));
    // A wanted count stops the walk; the rest of the block is not used.
    out->points = 5;
    ASSERT_EQ(dspd_rsmp(in, out, 1, kernel, 0.5, nullptr), 0);
    // Without the limit, 100 samples at step 0.5 would give 100 / 0.5 + 1 = 201 outputs.
    EXPECT_EQ(out->points, 5);
    // Output into the input record (wanted: its 100 points) equals a
    // separate output.
    Vec ref, w;
    ref->points = 1000;
    ASSERT_EQ(dspd_rsmp(in, ref, 1, kernel, 0.8, nullptr), 0);
    ASSERT_GT(ref->points, 100);
    setPoints(w, x, true);
    // Writing straight over the input would spoil it here: at step 0.8 output 20 lies at position
    // −8 + 16 = 8, so its window starts at sample 8, while slots 0 to 19 have already been
    // produced.
    ASSERT_EQ(dspd_rsmp(w, w, 1, kernel, 0.8, nullptr), 0);
    ASSERT_EQ(w->points, 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(w.at(i), ref.at(i)) << i;
}

TEST(FiltersRsmp, RefusedInputLeavesTheStreamAlone) {
    Vec kernel, in, out, history;
    kernel->points = 2050;
    ASSERT_EQ(dspc_rsmp(kernel, 2), 0);
    dsptest::setReal(in, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // A valid history for width 8: eight samples, offset 0.25, then T + n. Each refused call must
    // leave all ten values as they are, so that the caller can go on with the stream.
    const std::vector<double> saved = {1, 2, 3, 4, 5, 6, 7, 8, 0.25, 3};
    dsptest::setReal(history, saved);
    auto unchanged = [&] { EXPECT_EQ(dsptest::realValues(history), saved); };
    out->points = 10;
    EXPECT_EQ(dspd_rsmp(in, out, 1, kernel, -0.5, history), -1);
    unchanged();
    // NaN compares false with everything, so a plain test for step < 0 would let it through.
    EXPECT_EQ(dspd_rsmp(in, out, 1, kernel, std::nan(""), history), -1);
    unchanged();
    EXPECT_EQ(dspd_rsmp(in, out, 2, kernel, 0.5, history), -1);
    unchanged();
    Vec cin;
    dsptest::setComplex(cin, {{1, 1}, {2, 2}});
    EXPECT_EQ(dspd_rsmp(cin, out, 0, kernel, 0.5, history), -1);
    unchanged();
    // Inconsistent table (P ≠ T·L + 2), width below 1, complex kernel.
    Vec bad;
    // P = 7 and T = 3 would need L = 5/3, which is not a whole number of phases.
    dsptest::setReal(bad, {3, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(dspd_rsmp(in, out, 1, bad, 0.5, history), -1);
    dsptest::setReal(bad, {0.4, 1, 1, 1});
    EXPECT_EQ(dspd_rsmp(in, out, 1, bad, 0.5, history), -1);
    // P = 2 does satisfy T·L + 2 with L = 0, so the length rule alone does not catch this table.
    dsptest::setReal(bad, {1, 1}); // T = 1, L = 0: no phase table
    EXPECT_EQ(dspd_rsmp(in, out, 1, bad, 0.5, history), -1);
    dsptest::setComplex(bad, {{2, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}});
    EXPECT_EQ(dspd_rsmp(in, out, 1, bad, 0.5, history), -1);
    unchanged();
    // Carried offset not above −1.
    std::vector<double> h2 = saved;
    // Just at the limit: −0.25 is accepted in the test above because ⌈−0.25⌉ = 0 is the first
    // saved sample, whereas ⌈−1⌉ = −1 would lie before it.
    h2[8] = -1.0;
    dsptest::setReal(history, h2);
    EXPECT_EQ(dspd_rsmp(in, out, 1, kernel, 0.5, history), -1);
    EXPECT_EQ(dsptest::realValues(history), h2);
    // A kernel of one point or none: a copy of the input.
    Vec tiny;
    dsptest::setReal(tiny, {8});
    // The history still holds the offset refused a moment ago, yet the call succeeds: the copy is
    // decided before the history is judged.
    ASSERT_EQ(dspd_rsmp(in, out, 1, tiny, 0.5, history), 0);
    EXPECT_EQ(dsptest::realValues(out), dsptest::realValues(in));
    // Built-in kernels: types outside 0..4.
    EXPECT_EQ(dspd_rsmp2(in, out, 1, 5, 0.5, nullptr), -1);
    EXPECT_EQ(dspd_rsmp2(in, out, 1, -1, 0.5, nullptr), -1);
}

TEST(FiltersRsmp, BuiltInKernelEqualsTheGeneratedTable) {
    std::mt19937 rng(9);
    Vec in;
    setPoints(in, randomPoints(rng, 300, false), false);
    for (int type = 0; type < 5; ++type) {
        // The table size belonging to each type, indexed by type. Each has the form T·L + 2; for
        // type 4, of width 13, it is 13 · 1024 + 2 = 13314.
        const int points[] = {8194, 13314, 2050, 10242, 13314};
        Vec kernel, a, b, ha, hb;
        kernel->points = points[type];
        ASSERT_EQ(dspc_rsmp(kernel, type), 0);
        a->points = b->points = 1000;
        ASSERT_EQ(dspd_rsmp(in, a, 0, kernel, 0.7, ha), 0);
        ASSERT_EQ(dspd_rsmp2(in, b, 0, type, 0.7, hb), 0);
        EXPECT_EQ(dsptest::realValues(a), dsptest::realValues(b)) << type;
        EXPECT_EQ(dsptest::realValues(ha), dsptest::realValues(hb)) << type;
    }
}

namespace {

// Owns one coefficient set and one stream state for a test. The order is init, alloc, setup, then
// reset, because the reset takes the skip counts from the finished setup. Do not copy an instance:
// both destructors would destroy the same vectors.
struct Resampler {
    dsph_rsmp_coef c;
    dsph_rsmp_state s;
    explicit Resampler(double ratio, int force = 0) {
        dsph_rsmp_coef_init(&c);
        dsph_rsmp_state_init(&s);
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(dsph_rsmp_coef_alloc(&c, 0), 0);
        EXPECT_EQ(dsph_rsmp_coef_setup(&c, ratio, force, 0), 0);
        // An initialised state has no skips armed; without this reset the start-up samples would
        // appear in the output.
        EXPECT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    }
    ~Resampler() {
        dsph_rsmp_state_destroy(&s);
        dsph_rsmp_coef_destroy(&c);
    }
};

} // namespace

TEST(FiltersMultistage, SetupExamples) {
    struct Case {
        double ratio;
        int force;
        int halvings;
        double residual;
        int firstSkip, finalSkip;
    };
    // The ratio is halved until the residual is below 2: 6 → 3 → 1.5 takes two halvings. Any
    // halving sets the first skip to 33. The final skip is ⌈35 / residual⌉ + 19, so 24 + 19 = 43
    // for 1.5, and is 0 when the residual is 1 and the stage is not forced. Zero, negative and NaN
    // ratios count as 1.
    const Case cases[] = {{6, 0, 2, 1.5, 33, 43},   {4, 0, 2, 1.0, 33, 0},      {4, 1, 2, 1.0, 33, 54},
                          {0, 0, 0, 1.0, 0, 0},     {-3, 0, 0, 1.0, 0, 0},      {3.7, 0, 1, 1.85, 33, 38},
                          {1.5, 0, 0, 1.5, 0, 43},  {10, 0, 3, 1.25, 33, 47},   {0.5, 0, 0, 0.5, 0, 89},
                          {1, 0, 0, 1.0, 0, 0},     {std::nan(""), 0, 0, 1.0, 0, 0},
                          {-INFINITY, 0, 0, 1.0, 0, 0},
                          // A tiny ratio: the ceiling saturates, and the sum with it.
                          {1e-9, 0, 0, 1e-9, 0, INT32_MAX},    {4.9e-324, 0, 0, 4.9e-324, 0, INT32_MAX}};
    for (const Case &k : cases) {
        dsph_rsmp_coef c;
        dsph_rsmp_coef_init(&c);
        ASSERT_EQ(dsph_rsmp_coef_setup(&c, k.ratio, k.force, 0), 0);
        EXPECT_EQ(c.halvings, k.halvings) << k.ratio;
        EXPECT_EQ(c.residual, k.residual) << k.ratio;
        EXPECT_EQ(c.first_skip, k.firstSkip) << k.ratio;
        EXPECT_EQ(c.final_skip, k.finalSkip) << k.ratio;
        EXPECT_EQ(c.force, k.force);
    }
    dsph_rsmp_coef c;
    dsph_rsmp_coef_init(&c);
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 6, 0, 0), 0);
    EXPECT_EQ(dsph_rsmp_coef_setup(&c, 10, 0, 1), -1);
    EXPECT_EQ(dsph_rsmp_coef_setup(&c, INFINITY, 0, 0), -1);
    // The refused calls must not disturb the setup for 6; a ratio of 10 would have left 3 halvings
    // and a final skip of 47.
    EXPECT_EQ(c.halvings, 2);
    EXPECT_EQ(c.final_skip, 43);
    EXPECT_EQ(dsph_rsmp_coef_alloc(&c, 1), -1);
    // Null pointers are accepted by these calls as nothing to do, with 0 as the result.
    EXPECT_EQ(dsph_rsmp_coef_init(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_coef_destroy(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_init(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_alloc(&c, nullptr, 0), 0);
    EXPECT_EQ(dsph_rsmp_state_reset(&c, nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_destroy(nullptr), 0);
}

TEST(FiltersMultistage, CoefficientsAndStateSizes) {
    Resampler r(6.0);
    // The symmetric filters store one half and the centre: 20 coefficients stand for 2 · 20 − 1 =
    // 39 taps and need 38 past samples. The prefilter's 12 stand for 23 taps and 22 past samples.
    // The kernel history is T + 2 = 15.
    EXPECT_EQ(r.c.halving.points, 20);
    EXPECT_EQ(r.c.halving_odd, 1);
    EXPECT_EQ(r.c.prefilter.points, 12);
    EXPECT_EQ(r.c.prefilter_odd, 1);
    EXPECT_EQ(r.c.kernel.points, 13314);
    EXPECT_EQ(r.c.kernel.data[0], 13.0);
    EXPECT_EQ(r.c.kernel.delta, 1.0);
    EXPECT_EQ(r.c.kernel_mode, 1);
    Vec ref;
    ref->points = 13314;
    ASSERT_EQ(dspc_rsmp(ref, 4), 0);
    EXPECT_EQ(dsptest::realValues(&r.c.kernel), dsptest::realValues(ref));

    ASSERT_EQ(dsph_rsmp_state_alloc(&r.c, &r.s, 1), 0);
    ASSERT_EQ(r.s.stages, 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.s.halving_history[k].points, 38);
        EXPECT_EQ(r.s.halving_history[k].complex, 1);
        EXPECT_EQ(r.s.halving_phase[k].points, 1);
    }
    EXPECT_EQ(r.s.prefilter_history.points, 22);
    EXPECT_EQ(r.s.kernel_history.points, 15);
    EXPECT_EQ(r.s.final_history.points, 38);
    EXPECT_EQ(r.s.final_phase.points, 1);
    EXPECT_EQ(r.s.first_skip_left, 33);
    EXPECT_EQ(r.s.final_skip_left, 43);
    // Another number of halvings resizes the arrays; a real stream
    // converts the vectors back to real.
    ASSERT_EQ(dsph_rsmp_coef_setup(&r.c, 20.0, 0, 0), 0);
    // 20 → 10 → 5 → 2.5 → 1.25 takes four halvings, so the per-stage arrays grow from two entries
    // to four. The alloc has to follow the setup, as it reads the number of stages from the
    // coefficients.
    ASSERT_EQ(dsph_rsmp_state_alloc(&r.c, &r.s, 0), 0);
    ASSERT_EQ(r.s.stages, 4);
    EXPECT_EQ(r.s.halving_history[3].points, 38);
    EXPECT_EQ(r.s.prefilter_history.complex, 0);
    // Reset zeroes the histories (keeping lengths) and arms the skips.
    r.s.prefilter_history.data[3] = 7.0;
    r.s.first_skip_left = 0;
    ASSERT_EQ(dsph_rsmp_state_reset(&r.c, &r.s), 0);
    EXPECT_EQ(r.s.prefilter_history.points, 22);
    EXPECT_EQ(r.s.prefilter_history.data[3], 0.0);
    EXPECT_EQ(r.s.first_skip_left, 33);
    EXPECT_EQ(r.s.final_skip_left, 47); // tolerant_ceil(35 / 1.25) + 19
}

namespace {

// Amplitude of the tone e^(2πi f n) in y (Hann-weighted DFT over the
// second half, clear of the start-up).
double toneAmplitude(const dsp_object *y, double f) {
    const int n = y->points;
    // y must be complex and longer than 18 points; with fewer, the window has no weight and the
    // final division is 0 / 0.
    const int a = n / 2, b = n - 8;
    std::complex<long double> acc = 0;
    long double ws = 0;
    for (int k = a; k < b; ++k) {
        const long double w = 0.5L - 0.5L * std::cos(2.0L * 3.14159265358979323846L * (k - a) / (b - a));
        const std::complex<long double> v(y->data[2 * k], y->data[2 * k + 1]);
        acc += w * v * std::polar(1.0L, -2.0L * 3.14159265358979323846L * (long double)f * k);
        ws += w;
    }
    // Dividing by the sum of the weights makes a unit tone read 1. The magnitude drops the
    // constant phase that the filter delay and the start index bring in.
    return double(std::abs(acc) / ws);
}

// Total level of a complex signal, whatever its frequency. A suppressed tone leaves its remainder
// at an aliased frequency, which a DFT at the original one could miss.
double rmsOfSecondHalf(const dsp_object *y) {
    long double s = 0;
    const int n = y->points;
    for (int k = n / 2; k < n; ++k) s += std::norm(std::complex<long double>(y->data[2 * k], y->data[2 * k + 1]));
    return double(std::sqrt(s / (n - n / 2)));
}

} // namespace

TEST(FiltersMultistage, TonesKeepFrequencyAndAmplitudeAndAliasesAreSuppressed) {
    const int n = dsptest::kEmulated ? 8000 : 20000;
    for (double ratio : {1.5, 2.0, 3.7, 6.0, 10.0}) {
        Resampler r(ratio);
        // fo: frequency at the output rate (cycles per output sample).
        for (double fo : {0.1, 0.3, -0.35, 0.65, 0.8}) {
            // The input frequency that comes out at fo cycles per output sample. For 0.65 and 0.8
            // this lies above half the output rate, and they would fold to −0.35 and −0.2 if not
            // filtered out.
            const double fi = fo / ratio;
            Vec in, out;
            in->points = n;
            in->complex = 1;
            ASSERT_EQ(dsp_alloc(in), 0);
            for (int k = 0; k < n; ++k) {
                in[2 * k] = std::cos(2 * M_PI * fi * k);
                in[2 * k + 1] = std::sin(2 * M_PI * fi * k);
            }
            // The resampler is shared by all tones of a ratio, so the histories of the previous
            // tone must go and the skips must be armed again.
            ASSERT_EQ(dsph_rsmp_state_reset(&r.c, &r.s), 0);
            out->points = n;
            ASSERT_EQ(dsph_rsmp(in, out, nullptr, &r.c, &r.s), 0);
            // Output count: n/R less the start-up skips (within a few).
            EXPECT_NEAR(out->points, n / ratio - 0.5 * (33 + 40), 60) << ratio;
            if (std::fabs(fo) < 0.5) {
                EXPECT_NEAR(toneAmplitude(out, fo), 1.0, 0.01) << ratio << " " << fo;
            } else {
                // The input tone has an RMS of 1, so 2e-3 asks for about 54 dB of suppression.
                EXPECT_LT(rmsOfSecondHalf(out), 2e-3) << ratio << " " << fo;
            }
        }
    }
}

struct ChainCase {
    double ratio;
    bool complexInput;
};

std::ostream &operator<<(std::ostream &os, const ChainCase &c) {
    return os << "ratio " << c.ratio << (c.complexInput ? ", complex" : ", real");
}

class FiltersMultistageStream : public ::testing::TestWithParam<ChainCase> {};

TEST_P(FiltersMultistageStream, BlocksAfterResetEqualOneLongCall) {
    const ChainCase k = GetParam();
    const int total = dsptest::kEmulated ? 2000 : 6000;
    std::mt19937 rng(unsigned(k.ratio * 10));
    Vec signal, whole, scratch;
    setPoints(signal, randomPoints(rng, total, k.complexInput), k.complexInput);
    Resampler one(k.ratio), blocks(k.ratio);
    whole->points = int(total / k.ratio) + 100;
    // The long call gets a scratch vector and the block calls pass null, so the comparison also
    // covers both ways of working.
    ASSERT_EQ(dsph_rsmp(signal, whole, scratch, &one.c, &one.s), 0);
    EXPECT_EQ(one.s.first_skip_left, 0);
    EXPECT_EQ(one.s.final_skip_left, 0);
    Vec joined, block, part;
    int start = 0;
    // Blocks of 0 and 1 points and up to 300; each call's wanted count
    // covers what its block can yield.
    for (int n : randomBlocks(rng, total, 300)) {
        ASSERT_EQ(dspu_subvec(signal, block, start, n), 0);
        part->points = int(n / k.ratio) + 8;
        ASSERT_EQ(dsph_rsmp(block, part, nullptr, &blocks.c, &blocks.s), 0);
        ASSERT_EQ(dsp_append(joined, part), 0);
        start += n;
    }
    ASSERT_EQ(joined->points, whole->points);
    // Keeps two equally short outputs from passing as agreement; the allowance of 120 covers the
    // start-up skips.
    ASSERT_GT(whole->points, total / k.ratio - 120);
    const auto a = values(joined), b = values(whole);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_LE(std::abs(a[i] - b[i]), 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(Ratios, FiltersMultistageStream,
                         ::testing::Values(ChainCase{1.5, false}, ChainCase{2.0, true}, ChainCase{3.7, false},
                                           ChainCase{3.7, true}, ChainCase{10.0, true}, ChainCase{0.75, true}));

TEST(FiltersMultistage, WithoutStateEveryCallIsOneShot) {
    std::mt19937 rng(6);
    Vec in, a, b, c, scratch;
    setPoints(in, randomPoints(rng, 900, true), true);
    Resampler r(3.7);
    a->points = b->points = 900;
    // A null state leaves nothing behind, so the second call starts from the same point as this
    // one, with or without a scratch vector.
    ASSERT_EQ(dsph_rsmp(in, a, nullptr, &r.c, nullptr), 0);
    ASSERT_EQ(dsph_rsmp(in, b, scratch, &r.c, nullptr), 0);
    EXPECT_EQ(values(a), values(b));
    // The same as a fresh state that was never reset (no skipping).
    dsph_rsmp_state s;
    dsph_rsmp_state_init(&s);
    c->points = 900;
    // The state has only been initialised, so the call itself has to size the vectors to the
    // coefficients.
    ASSERT_EQ(dsph_rsmp(in, c, scratch, &r.c, &s), 0);
    EXPECT_EQ(values(c), values(a));
    dsph_rsmp_state_destroy(&s);
    EXPECT_EQ(s.stages, 0);
    EXPECT_EQ(s.halving_history, nullptr);
}

TEST(FiltersMultistage, UnitRatioCopiesAndTheWantedCountCuts) {
    std::mt19937 rng(7);
    Vec in, out;
    setPoints(in, randomPoints(rng, 50, false), false);
    Resampler r(1.0);
    out->points = 30;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &r.c, &r.s), 0);
    ASSERT_EQ(out->points, 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(out[i], in[i]);
    // Forced: the fractional stage runs (and the start-up is dropped).
    Resampler forced(1.0, 1);
    out->points = 50;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &forced.c, &forced.s), 0);
    // The whole yield of a short first block goes to the start-up skip.
    EXPECT_EQ(out->points, 0);
    // The forced unit ratio has a final skip of 35 + 19 = 54. More than 40 outputs of this block
    // must have been counted off it, which shows that the stage ran rather than returning nothing.
    EXPECT_LT(forced.s.final_skip_left, forced.c.final_skip - 40);
    EXPECT_GE(forced.s.final_skip_left, 0);
    // The output may be the input.
    Resampler h(4.0);
    Vec v, ref;
    setPoints(v, randomPoints(rng, 400, true), true);
    ref->points = 400;
    // A second resampler with its own state: running both calls on one state would make the second
    // a continuation of the first.
    Resampler h2(4.0);
    ASSERT_EQ(dsph_rsmp(v, ref, nullptr, &h2.c, &h2.s), 0);
    ASSERT_EQ(dsph_rsmp(v, v, nullptr, &h.c, &h.s), 0);
    EXPECT_EQ(values(v), values(ref));
}

TEST(FiltersMultistage, EqualsTheDocumentedChainOfSteps) {
    // The chain spelled out with the exported routines: halvings by
    // dspd_sfir and dspd_deci, the skips, prefilter, kernel resampling at
    // half the residual ratio, final halving. Bit for bit, block by block.
    std::mt19937 rng(12);
    for (double ratio : {3.7, 10.0, 1.5}) {
        for (bool cx : {false, true}) {
            Resampler r(ratio);
            const int h = r.c.halvings;
            // One filter history and one decimation phase per halving; stages sharing them would
            // mix streams of different rates.
            std::vector<Vec> hh(static_cast<size_t>(h)), hp(static_cast<size_t>(h));
            Vec pre, kern, fin, fph, scratch, x, out;
            int firstLeft = r.c.first_skip, finalLeft = r.c.final_skip;
            const int total = dsptest::kEmulated ? 1500 : 4000;
            Vec signal;
            setPoints(signal, randomPoints(rng, total, cx), cx);
            int start = 0;
            for (int n : randomBlocks(rng, total, 400)) {
                Vec block, got;
                ASSERT_EQ(dspu_subvec(signal, block, start, n), 0);
                start += n;
                const int W = n + 8;
                got->points = W;
                ASSERT_EQ(dsph_rsmp(block, got, nullptr, &r.c, &r.s), 0);

                // With no halvings src stays on the block itself; otherwise it ends on out, so the
                // shift of out below is also what the prefilter sees.
                const dsp_object *src = block;
                for (int k = 0; k < h; ++k) {
                    ASSERT_EQ(dspd_sfir(src, scratch, &r.c.halving, 1, 0, hh[size_t(k)]), 0);
                    ASSERT_EQ(dspd_deci(scratch, out, 2, hp[size_t(k)]), 0);
                    src = out;
                }
                if (h > 0) {
                    const int d = std::min(firstLeft, out->points);
                    ASSERT_EQ(dspi_shift(out, d), 0);
                    firstLeft -= d;
                }
                // Reads the phase as dspd_deci will, rounded half up, with an empty one as 0, to
                // know which of the samples made next the final decimation keeps first.
                const double phi0 = fph->points > 0 ? std::floor(fph[0] + 0.5) : 0.0;
                ASSERT_EQ(dspd_sfir(src, scratch, &r.c.prefilter, 1, 0, pre), 0);
                // The last index the decimation needs is φ0 + 2·(W + finalLeft − 1), hence this
                // count. With φ0 = 1, W = 108 and 43 left to skip it is 302: indices 1, 3, … 301
                // give 151 = 108 + 43 outputs.
                out->points = int(phi0) + 2 * (W + finalLeft) - 1;
                // Half the residual ratio gives twice the output rate, which the final filter and
                // decimation bring down; for 3.7 the step is 1.85 / 2 = 0.925. Each ratio in this
                // test leaves a residual other than 1, so this stage runs unconditionally.
                ASSERT_EQ(dspd_rsmp(scratch, out, 1, &r.c.kernel, r.c.residual * 0.5, kern), 0);
                ASSERT_EQ(dspd_sfir(out, scratch, &r.c.halving, 1, 0, fin), 0);
                ASSERT_EQ(dspd_deci(scratch, out, 2, fph), 0);
                // The skip may outlast a short block, so only what exists is dropped and the rest
                // is owed by the next blocks. The cut to W comes after it, otherwise skipped
                // samples would use up the wanted count.
                const int d = std::min(finalLeft, out->points);
                ASSERT_EQ(dspi_shift(out, d), 0);
                finalLeft -= d;
                if (out->points > W) out->points = W;

                ASSERT_EQ(values(got), values(out)) << ratio << " block at " << start - n;
                ASSERT_EQ(got->delta, out->delta);
            }
        }
    }
}
