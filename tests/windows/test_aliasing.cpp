// The caller's cosine-sum coefficients as the window record itself, or a
// lent view of its buffer, give the window of separate copies.
#include "alias_check.hpp"

#include <gtest/gtest.h>

using namespace dsptest;

TEST(WindowsAliasing, CoefficientsAsTheWindowRecord) {
    for (bool cx : {false, true}) {
        checkAliasing(plainCase(cx ? "window_cos complex" : "window_cos real", {Role::InOut, Role::In},
                                [=](int k, dsp_object *v) {
                                    if (k == 0) fillRandom(v, 16, cx, 1);
                                    if (k == 1) fillValues(v, {0.42, -0.5, 0.08});
                                },
                                [](dsp_object *const *r) { return dspi_window_cos(r[0], r[1]); }));
    }
}
