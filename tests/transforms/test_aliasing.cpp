// Every record argument of the handle-based spectra, the averager and the
// correlation: the output as each input, each input a lent view of the
// output's buffer, and the scratch record as any other argument, against
// the same call on separate copies.
#include "alias_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dsptest;

TEST(TransformsAliasing, EveryRecordArgument) {
    using R = Role;
    std::vector<AliasCase> cases;
    for (bool cx : {false, true}) {
        const std::string kind = cx ? " complex" : " real";
        auto fill = [=](int k, dsp_object *v) {
            if (k == 0) fillRandom(v, 12, cx, 1, 0.1, 1.0, 0.5);
            if (k == 1) fillRandom(v, 12, !cx, 2, 0.2, 1.5, 0.25);
            if (k == 2) fillRandom(v, 4, true, 3);
        };
        for (unsigned flags : {0u, 2u, 4u, 1u, 3u, 16u, 65u, 128u}) {
            const std::string f = " flags " + std::to_string(flags);
            cases.push_back(plainCase("dsph_dft" + kind + f, {R::In, R::Out}, fill, [=](dsp_object *const *r) {
                return dsph_dft(r[0], r[1], 3, flags);
            }));
            cases.push_back(plainCase("dsph_fft" + kind + f, {R::In, R::Out}, fill, [=](dsp_object *const *r) {
                return dsph_fft(r[0], r[1], 20, 0.75, 3, flags);
            }));
        }
        for (unsigned flags : {1u, 2u, 4u, 5u, 6u, 16u | 1u, 32u | 4u, 32u | 5u}) {
            cases.push_back(plainCase("dsph_avg" + kind + " flags " + std::to_string(flags),
                                      {R::In, R::InOut, R::Scratch}, fill, [=](dsp_object *const *r) {
                                          return dsph_avg(r[0], r[1], r[2], flags, 4, 3, -1.0, 2.0);
                                      }));
        }
        cases.push_back(plainCase("dsph_corr" + kind, {R::In, R::In, R::Out, R::Scratch}, fill,
                                  [](dsp_object *const *r) { return dsph_corr(r[0], r[1], r[2], r[3], 5, 1); }));
        cases.push_back(plainCase("dspb_corr" + kind, {R::In, R::In, R::Out, R::Scratch}, fill,
                                  [](dsp_object *const *r) { return dspb_corr(r[0], r[1], r[2], r[3], 12); }));
    }
    for (const AliasCase &c : cases) checkAliasing(c);
}
