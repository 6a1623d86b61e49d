// Every record argument of the filtering and resampling routines: the
// output as each input (signal, taps, half response, kernel, coefficient
// records), each input a lent view of the output's buffer, against the
// same call on separate copies; histories, phases, states and scratch
// vectors given as another argument are refused untouched.
#include "alias_check.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace dsptest;

namespace {

using R = Role;

// A stream in progress: random contents for every record, the output
// holding a few stale points.
AliasCase firCase(const char *name, int n, bool inComplex, int taps, bool tapsComplex) {
    return plainCase(name, {R::In, R::Out, R::In, R::State},
                     [=](int k, dsp_object *v) {
                         if (k == 0) fillRandom(v, n, inComplex, 1, -1, 1, 0.5);
                         if (k == 1) fillRandom(v, 3, false, 2);
                         if (k == 2) fillRandom(v, taps, tapsComplex, 3);
                         if (k == 3) fillRandom(v, taps - 1, inComplex, 4);
                     },
                     [](dsp_object *const *r) { return dspd_fir(r[0], r[1], r[2], r[3]); });
}

AliasCase sfirCase(const char *name, int n, bool inComplex, int half, bool halfComplex, int odd, int anti) {
    return plainCase(name, {R::In, R::Out, R::In, R::State},
                     [=](int k, dsp_object *v) {
                         if (k == 0) fillRandom(v, n, inComplex, 5, -1, 1, 0.25);
                         if (k == 1) fillRandom(v, 2, true, 6);
                         if (k == 2) fillRandom(v, half, halfComplex, 7);
                         if (k == 3) fillRandom(v, 2 * half - 1, inComplex, 8);
                     },
                     [=](dsp_object *const *r) { return dspd_sfir(r[0], r[1], r[2], odd, anti, r[3]); });
}

void builtinKernel(dsp_object *v, int type, int points) {
    v->points = points;
    v->complex = 0;
    ASSERT_EQ(dspc_rsmp(v, type), 0);
}

// The multi-stage resampler: in, out, scratch, the three coefficient
// records and every state record live in the structures of the call.
struct MultistageSetup : AliasSetup {
    static constexpr int kFirstMember = 3; // coefficient records from 3 on, state records from 6 on
    dsp_object in, out, scratch;
    dsph_rsmp_coef coef;
    dsph_rsmp_state state;
    MultistageSetup() {
        dsp_init(&in);
        dsp_init(&out);
        dsp_init(&scratch);
        dsph_rsmp_coef_init(&coef);
        dsph_rsmp_state_init(&state);
        EXPECT_EQ(dsph_rsmp_coef_alloc(&coef, 0), 0);
        EXPECT_EQ(dsph_rsmp_coef_setup(&coef, 2.5, 0, 0), 0); // one halving and the fractional stage
        EXPECT_EQ(dsph_rsmp_state_alloc(&coef, &state, 1), 0);
        EXPECT_EQ(dsph_rsmp_state_reset(&coef, &state), 0);
        // A first block fills the histories.
        fillRandom(&in, 300, true, 9);
        out.points = 200;
        EXPECT_EQ(dsph_rsmp(&in, &out, &scratch, &coef, &state), 0);
        fillRandom(&in, 120, true, 10, -1, 1, 0.5);
        fillRandom(&out, 40, false, 11);
        fillRandom(&scratch, 5, true, 12);
    }
    ~MultistageSetup() override {
        dsp_destroy(&in);
        dsp_destroy(&out);
        dsp_destroy(&scratch);
        dsph_rsmp_coef_destroy(&coef);
        dsph_rsmp_state_destroy(&state);
    }
    dsp_object *record(int k) override {
        dsp_object *const all[] = {&in,
                                   &out,
                                   &scratch,
                                   &coef.halving,
                                   &coef.prefilter,
                                   &coef.kernel,
                                   &state.prefilter_history,
                                   &state.kernel_history,
                                   &state.final_history,
                                   &state.final_phase,
                                   &state.halving_history[0],
                                   &state.halving_phase[0]};
        return all[k];
    }
    bool fixedHome(int k) const override { return k >= kFirstMember; }
    int call(dsp_object *const *r) override { return dsph_rsmp(r[0], r[1], r[2], &coef, &state); }
};

std::vector<AliasCase> cases() {
    std::vector<AliasCase> c = {
        firCase("fir direct, real", 20, false, 5, false),
        firCase("fir direct, complex taps on a real input", 12, false, 6, true),
        firCase("fir direct, complex", 9, true, 7, true),
        firCase("fir fast, real", 100, false, 48, false),
        firCase("fir fast, complex input", 80, true, 40, false),
        sfirCase("sfir paired, odd", 20, false, 3, false, 1, 0),
        sfirCase("sfir paired, even antisymmetric, complex input", 16, true, 4, false, 0, 1),
        sfirCase("sfir through the full response", 10, true, 3, true, 1, 0),
        plainCase("hwfilt", {R::In, R::Out, R::State},
                  [](int k, dsp_object *v) {
                      if (k == 0) fillRandom(v, 30, true, 13);
                      if (k == 1) fillRandom(v, 4, false, 14);
                      if (k == 2) fillRandom(v, 12, true, 15);
                  },
                  [](dsp_object *const *r) { return dspd_hwfilt(r[0], r[1], 0, r[2]); }),
        plainCase("deci", {R::In, R::Out, R::State},
                  [](int k, dsp_object *v) {
                      if (k == 0) fillRandom(v, 25, true, 16, -1, 1, 0.5);
                      if (k == 1) fillRandom(v, 2, false, 17);
                      if (k == 2) fillValues(v, {1.0});
                  },
                  [](dsp_object *const *r) { return dspd_deci(r[0], r[1], 3, r[2]); }),
        plainCase("rsmp", {R::In, R::Out, R::In, R::State},
                  [](int k, dsp_object *v) {
                      if (k == 0) fillRandom(v, 60, false, 18);
                      if (k == 1) fillRandom(v, 50, false, 19); // wanted count
                      if (k == 2) builtinKernel(v, 2, 2050);
                      if (k == 3) fillValues(v, {0.1, -0.2, 0.3, 0.4, -0.5, 0.6, 0.7, -0.8, 0.25, 9.0});
                  },
                  [](dsp_object *const *r) { return dspd_rsmp(r[0], r[1], 1, r[2], 0.7, r[3]); }),
        plainCase("rsmp2", {R::In, R::Out, R::State},
                  [](int k, dsp_object *v) {
                      if (k == 0) fillRandom(v, 40, true, 20);
                      if (k == 1) fillRandom(v, 30, false, 21);
                      if (k == 2) fillRandom(v, 10, true, 22, -0.5, 0.5);
                  },
                  [](dsp_object *const *r) { return dspd_rsmp2(r[0], r[1], 1, 2, 1.3, r[2]); }),
    };
    c.push_back({"multi-stage resampler",
                 {R::In, R::Out, R::Scratch, R::In, R::In, R::In, R::State, R::State, R::State, R::State, R::State,
                  R::State},
                 []() -> std::unique_ptr<AliasSetup> { return std::make_unique<MultistageSetup>(); }});
    return c;
}

} // namespace

TEST(FiltersAliasing, EveryRecordArgument) {
    for (const AliasCase &c : cases()) checkAliasing(c);
}

// The reproducers: the output as the taps record wrote before the taps
// buffer; a phase record that is the signal changed the input's count
// after its samples were taken.
TEST(FiltersAliasing, OutputAsTapsAndPhaseAsSignal) {
    Vec in, taps;
    taps->points = 16;
    ASSERT_EQ(dsp_alloc(taps), 0);
    for (int i = 0; i < 16; ++i) taps[i] = 1.0 / (i + 1);
    EXPECT_EQ(dspd_fir(in, taps, taps, nullptr), 0);
    EXPECT_EQ(taps->points, 0);

    Vec v;
    EXPECT_EQ(dspd_deci(v, v, 0, v), -1);
    EXPECT_EQ(v->points, 0);
    EXPECT_EQ(v->data, nullptr);
}
