// Every record argument of the separate-output unary members, the
// interpolation routines and the kernel generators: the output as each
// input, and each input a lent view of the output's buffer, against the
// same call on separate copies.
#include "alias_check.hpp"

#include <gtest/gtest.h>

using namespace dsptest;

namespace {

using R = Role;

// Interpolation tables: strictly increasing abscissae, values, second
// derivatives, non-decreasing queries partly outside the table.
void table(int k, dsp_object *v) {
    if (k == 0) fillValues(v, {0.0, 0.5, 1.5, 2.0, 3.25, 4.0, 5.5}, false, 0.5);
    if (k == 1) fillRandom(v, 7, false, 3, -2, 2, 2.0);
    if (k == 2) fillRandom(v, 7, false, 4, -1, 1);
    if (k == 3) fillValues(v, {-0.5, 0.0, 0.2, 0.2, 1.7, 2.9, 4.4, 5.5, 6.0}, false, 0.25);
    if (k == 4) fillRandom(v, 2, true, 5);
}

} // namespace

TEST(ElementwiseAliasing, EveryRecordArgument) {
    std::vector<AliasCase> cases;
    for (bool cx : {false, true}) {
        const std::string kind = cx ? " complex" : " real";
        auto fill = [=](int k, dsp_object *v) {
            if (k == 0) fillRandom(v, 11, cx, 6, -2, 2, 0.5);
            if (k == 1) fillRandom(v, 3, !cx, 7);
        };
        cases.push_back(plainCase("dspu_mag" + kind, {R::In, R::Out}, fill,
                                  [](dsp_object *const *r) { return dspu_mag(r[0], r[1]); }));
        cases.push_back(plainCase("dspu_magsq" + kind, {R::In, R::Out}, fill,
                                  [](dsp_object *const *r) { return dspu_magsq(r[0], r[1]); }));
        cases.push_back(plainCase("dspu_sqrt" + kind, {R::In, R::Out}, fill,
                                  [](dsp_object *const *r) { return dspu_sqrt(r[0], r[1]); }));
    }
    for (int mode : {0, 1, 3, 5, 0x11, 0x15}) {
        cases.push_back(plainCase("interp mode " + std::to_string(mode), {R::In, R::In, R::In, R::In, R::Out}, table,
                                  [=](dsp_object *const *r) { return dsp_interp(r[0], r[1], r[2], r[3], r[4], mode); }));
    }
    cases.push_back(plainCase("cspline", {R::In, R::In, R::In, R::In, R::Out}, table,
                              [](dsp_object *const *r) { return dsp_cspline(r[0], r[1], r[2], r[3], r[4]); }));
    for (int type : {0, 1, 2, 3}) {
        cases.push_back(plainCase("cspline_2d type " + std::to_string(type), {R::In, R::In, R::Out}, table,
                                  [=](dsp_object *const *r) {
                                      return dspb_cspline_2d(r[0], r[1], r[2], 0.5, -1.5, type, 3 - type);
                                  }));
    }
    // Kernel tables: v's point count is preset (even), coef[0] is the width.
    auto kernel = [](int k, dsp_object *v) {
        if (k == 0) fillRandom(v, 34, false, 8);
        if (k == 1) fillValues(v, {8.0, 0.3, 0.2, -0.1, 0.05, 0.01});
    };
    cases.push_back(plainCase("rsmp_cos", {R::InOut, R::In}, kernel,
                              [](dsp_object *const *r) { return dspc_rsmp_cos(r[0], r[1]); }));
    cases.push_back(plainCase("rsmp_pcos", {R::InOut, R::In}, kernel,
                              [](dsp_object *const *r) { return dspc_rsmp_pcos(r[0], r[1]); }));
    for (const AliasCase &c : cases) checkAliasing(c);
}
