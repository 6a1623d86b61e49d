// Every record argument of the copy and append primitives: the destination
// as the source, and the source a lent view of the destination's buffer,
// against the same call on separate copies.
#include "alias_check.hpp"

#include <gtest/gtest.h>

using namespace dsptest;

TEST(CoreAliasing, EveryRecordArgument) {
    using R = Role;
    for (bool srcComplex : {false, true}) {
        for (bool dstComplex : {false, true}) {
            const std::string kinds = std::string(srcComplex ? " c" : " r") + (dstComplex ? "c" : "r");
            auto fill = [=](int k, dsp_object *v) {
                if (k == 0) fillRandom(v, 9, dstComplex, 1, -1, 1, 0.5);
                if (k == 1) fillRandom(v, 7, srcComplex, 2, -1, 1, 2.0);
            };
            const AliasCase cases[] = {
                plainCase("subvec" + kinds, {R::Out, R::In}, fill,
                          [](dsp_object *const *r) { return dspu_subvec(r[1], r[0], 2, 4); }),
                plainCase("copy" + kinds, {R::Out, R::In}, fill,
                          [](dsp_object *const *r) { return dsp_copy(r[0], r[1]); }),
                plainCase("copy_at_most" + kinds, {R::Out, R::In}, fill,
                          [](dsp_object *const *r) { return dsp_copy_at_most(r[0], r[1], 5); }),
                plainCase("append" + kinds, {R::InOut, R::In}, fill,
                          [](dsp_object *const *r) { return dsp_append(r[0], r[1]); }),
            };
            for (const AliasCase &c : cases) checkAliasing(c);
        }
    }
}
