// Every record argument of the statistics, polynomial and regression
// routines: the result record as the input, and the input a lent view of
// the result's buffer, against the same call on separate copies.
#include "alias_check.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace dsptest;

namespace {

using Unary = std::function<int(const dsp_object *, dsp_object *)>;

enum Data { kPositive, kPolynomial, kSmoothPeak };

struct Member {
    const char *name;
    Unary fn;
    bool realOnly;
    Data data = kPositive;
};

} // namespace

TEST(StatisticsAliasing, EveryRecordArgument) {
    const Member members[] = {
        {"sum", dsps_sum, false},
        {"mean", dsps_mean, false},
        {"median", dsps_median, false},
        {"min", dsps_min, false},
        {"max", dsps_max, false},
        {"magsq_sum", dsps_magsq_sum, false},
        {"rms", dsps_rms, false},
        {"pop_var", dsps_pop_var, false},
        {"samp_var", dsps_samp_var, false},
        {"pop_stddev", dsps_pop_stddev, false},
        {"samp_stddev", dsps_samp_stddev, false},
        {"skew", dsps_skew, true},
        {"excess", dsps_excess, true},
        {"gmean", dsps_gmean, false},
        {"hmean", dsps_hmean, false},
        {"hist", [](const dsp_object *in, dsp_object *out) { return dsps_hist(in, out, -1.0, 0.25, 9); }, false},
        {"peak", [](const dsp_object *in, dsp_object *out) { return dsps_peak(in, out, DSP_PEAK_PARABOLIC, 0); },
         false, kSmoothPeak},
        {"peak gaussian",
         [](const dsp_object *in, dsp_object *out) { return dsps_peak(in, out, DSP_PEAK_GAUSSIAN_CUBIC, 0); }, false,
         kSmoothPeak},
        {"peval", [](const dsp_object *in, dsp_object *out) { return dsps_peval(in, out, 0.75); }, true, kPolynomial},
        {"proots", dsps_proots, true, kPolynomial},
        {"psolve", [](const dsp_object *in, dsp_object *out) { return dsps_psolve(in, out, 0.3); }, true, kPolynomial},
        {"pcsolve", [](const dsp_object *in, dsp_object *out) { return dsps_pcsolve(in, out, 0.2, 0.9); }, true, kPolynomial},
        {"lin_regres", dsps_lin_regres, false},
        {"lin_regres2", dsps_lin_regres2, false},
    };
    for (const Member &m : members) {
        for (bool cx : {false, true}) {
            if (cx && m.realOnly) continue;
            // Positive values (the means take logarithms and reciprocals);
            // five real coefficients for the polynomial routines, whose
            // quartic has real and complex roots; a smooth peak inside the
            // vector for the peak search.
            auto fill = [=](int k, dsp_object *v) {
                if (k == 0 && m.data == kPolynomial) fillValues(v, {-0.5, 1.5, 0.25, -2.0, 1.0}, false, 0.5);
                if (k == 0 && m.data == kPositive) fillRandom(v, 12, cx, 9, 0.1, 2.0, 0.5);
                if (k == 0 && m.data == kSmoothPeak && !cx) fillValues(v, {0.2, 0.5, 1.0, 1.6, 1.9, 2.0, 1.8, 1.2});
                if (k == 0 && m.data == kSmoothPeak && cx)
                    fillValues(v, {0.2, 0.1, 0.5, 0.2, 1.0, 0.4, 1.6, 0.3, 1.9, 0.1, 2.0, 0.2, 1.8, 0.1, 1.2, 0.3},
                               true, 0.5);
                if (k == 1) fillRandom(v, 3, !cx, 10);
            };
            checkAliasing(plainCase(std::string(m.name) + (cx ? " complex" : " real"), {Role::In, Role::Out}, fill,
                                    [fn = m.fn](dsp_object *const *r) { return fn(r[0], r[1]); }));
        }
    }
}
