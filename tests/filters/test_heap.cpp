// Heap exhaustion in the filtering, resampling and design routines: every
// routine returns -1 (no crash, no leak), and the next call after the heap
// recovers gives the normal result (no stale alias copy or cache).
#include "testing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using dsptest::Vec;

namespace {

void randomReal(dsp_object *v, int n, unsigned seed, bool complexFlag = false) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    v->points = n;
    v->complex = complexFlag ? 1 : 0;
    ASSERT_EQ(dsp_alloc(v), 0);
    for (int i = 0; i < (complexFlag ? 2 * n : n); ++i) v->data[i] = u(rng);
}

} // namespace

TEST(FiltersHeap, FailedGrowthGivesMinusOneAndTheNextCallIsClean) {
    Vec in, cin, taps64, taps5, half, kernel;
    randomReal(in, 600, 1);
    randomReal(cin, 600, 2, true);
    randomReal(taps64, 64, 3);
    randomReal(taps5, 5, 4);
    ASSERT_EQ(dspc_fir2(half, 101), 0);
    kernel->points = 2050;
    ASSERT_EQ(dspc_rsmp(kernel, 2), 0);
    dsph_rsmp_coef coef;
    dsph_rsmp_coef_init(&coef);
    ASSERT_EQ(dsph_rsmp_coef_alloc(&coef, 0), 0);
    ASSERT_EQ(dsph_rsmp_coef_setup(&coef, 3.7, 0, 0), 0);

    // Each case runs into fresh records; out starts as a copy of the input
    // so that the aliasing routines go through their scratch output too.
    struct Case {
        const char *name;
        std::function<int(dsp_object *out, dsp_object *state)> run;
    };
    const std::vector<Case> cases = {
        {"fir direct", [&](dsp_object *o, dsp_object *s) { return dspd_fir(o, o, taps5, s); }},
        {"fir fast real", [&](dsp_object *o, dsp_object *s) { return dspd_fir(in, o, taps64, s); }},
        {"fir fast complex", [&](dsp_object *o, dsp_object *s) { return dspd_fir(cin, o, taps64, s); }},
        {"sfir paired", [&](dsp_object *o, dsp_object *s) { return dspd_sfir(o, o, half, 1, 0, s); }},
        {"hwfilt", [&](dsp_object *o, dsp_object *s) { return dspd_hwfilt(cin, o, 0, s); }},
        {"deci", [&](dsp_object *o, dsp_object *s) { return dspd_deci(cin, o, 3, s); }},
        {"rsmp", [&](dsp_object *o, dsp_object *s) {
             o->points = 700;
             return dspd_rsmp(cin, o, 1, kernel, 0.9, s);
         }},
        {"rsmp2", [&](dsp_object *o, dsp_object *s) {
             o->points = 700;
             return dspd_rsmp2(in, o, 0, 0, 0.9, s);
         }},
        {"multistage", [&](dsp_object *o, dsp_object *) {
             dsph_rsmp_state st;
             dsph_rsmp_state_init(&st);
             dsph_rsmp_state_reset(&coef, &st);
             o->points = 600;
             const int rc = dsph_rsmp(cin, o, nullptr, &coef, &st);
             dsph_rsmp_state_destroy(&st);
             return rc;
         }},
        {"multistage without scratch and state", [&](dsp_object *o, dsp_object *) {
             o->points = 600;
             return dsph_rsmp(cin, o, nullptr, &coef, nullptr);
         }},
        {"design", [&](dsp_object *o, dsp_object *) {
             o->points = 31;
             return dspc_fir(o, 7, 0.1, 0.0);
         }},
    };
    for (const Case &c : cases) {
        std::vector<double> expected;
        {
            Vec out, state;
            ASSERT_EQ(dsp_copy(out, cin), 0);
            ASSERT_EQ(c.run(out, state), 0) << c.name;
            expected = dsptest::realValues(out);
        }
        ASSERT_EQ(dsp_free_internal(), 0);
        {
            Vec out, state;
            ASSERT_EQ(dsp_copy(out, cin), 0);
            dsptest::FailingHeap failing;
            EXPECT_EQ(c.run(out, state), -1) << c.name;
        }
        Vec out, state;
        ASSERT_EQ(dsp_copy(out, cin), 0);
        ASSERT_EQ(c.run(out, state), 0) << c.name;
        EXPECT_EQ(dsptest::realValues(out), expected) << c.name;
    }
    dsph_rsmp_coef_destroy(&coef);
    ASSERT_EQ(dsp_free_internal(), 0);
}

TEST(FiltersHeap, ResamplerStateLeftHalfGrownIsSizedAgain) {
    // A real block sizes the state real; a complex block under exhaustion
    // fails while widening it; the next complex block runs normally. With
    // the caller's state and with the library's state of a call without one.
    Vec in, cin, out;
    randomReal(in, 600, 5);
    randomReal(cin, 600, 6, true);
    dsph_rsmp_coef coef;
    dsph_rsmp_coef_init(&coef);
    ASSERT_EQ(dsph_rsmp_coef_alloc(&coef, 0), 0);
    ASSERT_EQ(dsph_rsmp_coef_setup(&coef, 3.7, 0, 0), 0);
    dsph_rsmp_state st;
    dsph_rsmp_state_init(&st);
    ASSERT_EQ(dsph_rsmp_state_reset(&coef, &st), 0);
    for (dsph_rsmp_state *s : {&st, static_cast<dsph_rsmp_state *>(nullptr)}) {
        out->points = 600;
        ASSERT_EQ(dsph_rsmp(in, out, nullptr, &coef, s), 0);
        {
            dsptest::FailingHeap failing;
            out->points = 600;
            EXPECT_EQ(dsph_rsmp(cin, out, nullptr, &coef, s), -1);
        }
        out->points = 600;
        EXPECT_EQ(dsph_rsmp(cin, out, nullptr, &coef, s), 0);
        EXPECT_GT(out->points, 0);
    }
    dsph_rsmp_state_destroy(&st);
    dsph_rsmp_coef_destroy(&coef);
    ASSERT_EQ(dsp_free_internal(), 0);
}
