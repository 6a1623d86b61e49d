// Generators: tone synthesis accuracy across blocks, ramps, added tones,
// and the random source with its four distributions.
#include "internal.hpp"
#include "elementwise/random.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace dsptest;

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

void shape(dsp_object *v, int points, int complexFlag, double delta = 1.0) {
    v->points = points;
    v->complex = complexFlag;
    v->delta = delta;
}

struct Moments {
    double mean = 0, var = 0, min = 0, max = 0;
};

Moments moments(const std::vector<double> &x) {
    Moments m;
    long double s = 0, s2 = 0;
    m.min = m.max = x.empty() ? 0 : x[0];
    for (double v : x) {
        s += v;
        m.min = std::min(m.min, v);
        m.max = std::max(m.max, v);
    }
    m.mean = double(s / x.size());
    for (double v : x) s2 += (v - m.mean) * (v - m.mean);
    m.var = double(s2 / x.size());
    return m;
}

} // namespace

TEST(GeneratorsTone, SmallCases) {
    Vec v;
    shape(v, 4, 0);
    ASSERT_EQ(dspc_cos(v, 0.25, 0.0), 0);
    const double cosExpect[4] = {1, 0, -1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], cosExpect[i], 1e-15);

    shape(v, 4, 1);
    ASSERT_EQ(dspc_cos(v, 0.25, 0.0), 0);
    EXPECT_EQ(v->complex, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v.at(i).real(), cosExpect[i], 1e-15);
        EXPECT_EQ(v.at(i).imag(), 0.0);
    }

    ASSERT_EQ(dspc_cexp(v, 0.25, 0.0), 0);
    const double sinExpect[4] = {0, 1, 0, -1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v.at(i).real(), cosExpect[i], 1e-15);
        EXPECT_NEAR(v.at(i).imag(), sinExpect[i], 1e-15);
    }

    // A real vector gets exactly the cosine.
    Vec a, b;
    shape(a, 7, 0, 0.3);
    shape(b, 7, 0, 0.3);
    ASSERT_EQ(dspc_cexp(a, 0.7, 0.2), 0);
    ASSERT_EQ(dspc_cos(b, 0.7, 0.2), 0);
    EXPECT_EQ(realValues(a), realValues(b));

    // Lengths 0 and 1 on exactly sized buffers.
    for (int n = 0; n < 3; ++n)
        for (int c = 0; c < 2; ++c) {
            Vec t;
            shape(t, n, c);
            EXPECT_EQ(dspc_cos(t, 0.1, 0.5), 0);
            EXPECT_EQ(dspc_cexp(t, 0.1, 0.5), 0);
            EXPECT_EQ(dspi_addcos(t, 1, 0.1, 1.0, 0.0), 0);
            if (n > 0) {
                EXPECT_NEAR(t.at(0).real(), std::cos(0.5) + 1.0, 1e-15);
            }
        }
}

// Against exact cos/sin over several thousand points: the error stays at
// the level of the angle's own rounding plus at most 256 rotation steps,
// and every block restarts from the exact value.
TEST(GeneratorsTone, AccuracyAcrossBlocks) {
    struct Case {
        double f, delta, phi;
    } cases[] = {{0.01, 1.0, 0.0}, {0.123456789, 0.5, 1.0}, {-3.3, 0.01, -2.5}, {1e3, 1.37e-4, 0.25}};
    const int n = 5000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.f);
        Vec v;
        shape(v, n, 1, c.delta);
        ASSERT_EQ(dspc_cexp(v, c.f, c.phi), 0);
        const double w = 6.283185307179586 * c.f * c.delta;
        double worst = 0;
        for (int i = 0; i < n; ++i) {
            const long double angle = (long double)i * w + c.phi;
            const double bound = 8 * kEps * (std::fabs(double(angle)) + 1) + 300 * 4 * kEps;
            const double ec = std::fabs(v.at(i).real() - double(std::cos(angle)));
            const double es = std::fabs(v.at(i).imag() - double(std::sin(angle)));
            worst = std::max(worst, std::max(ec, es) / bound);
            if (i % 256 == 0) {
                const double a = double(i) * w + c.phi;
                EXPECT_EQ(v.at(i).real(), std::cos(a)) << i;
                EXPECT_EQ(v.at(i).imag(), std::sin(a)) << i;
            }
        }
        EXPECT_LT(worst, 1.0);
        // Magnitude stays 1 right before and after each block boundary.
        for (int b = 256; b < n; b += 256)
            for (int i = b - 1; i <= b; ++i) EXPECT_NEAR(std::abs(v.at(i)), 1.0, 300 * 4 * kEps);
    }
}

TEST(GeneratorsTone, AddCos) {
    const double f = 0.0371, delta = 2.0;
    const double w = 6.283185307179586 * f * delta;
    const int n = 600;
    Vec c;
    shape(c, n, 1, delta);
    ASSERT_EQ(dspi_zero(c), 0);
    ASSERT_EQ(dspi_addcos(c, 1, f, 2.0, 0.0), 0);
    EXPECT_EQ(c->points, n);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(c.at(i).real(), 2 * std::cos(i * w), 1e-12);
        EXPECT_NEAR(c.at(i).imag(), 2 * std::sin(i * w), 1e-12);
    }
    // Flag 0: only the real parts change; the values are added.
    ASSERT_EQ(dspi_addcos(c, 0, f, -2.0, 0.0), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(c.at(i).real(), 0.0, 1e-12);
        EXPECT_NEAR(c.at(i).imag(), 2 * std::sin(i * w), 1e-12);
    }
    Vec r;
    setReal(r, std::vector<double>(n, 1.0), delta);
    ASSERT_EQ(dspi_addcos(r, 1, f, 0.5, 0.3), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], 1 + 0.5 * std::cos(i * w + 0.3), 1e-12);
}

TEST(GeneratorsLine, Ramp) {
    Vec v;
    shape(v, 4, 0, 0.5);
    ASSERT_EQ(dspc_line(v, 2, 1), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 2, 3, 4}));
    shape(v, 3, 1, 0.25);
    ASSERT_EQ(dspc_line(v, -4, 0.5), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{0.5, 0, -0.5, 0, -1.5, 0}));
    // Repeated addition: value n is the running sum, not start + n*step.
    shape(v, 11, 0, 1.0);
    ASSERT_EQ(dspc_line(v, 0.1, 0), 0);
    double acc = 0;
    for (int i = 0; i < 11; ++i, acc += 0.1) EXPECT_EQ(v[i], acc);
}

TEST(GeneratorsRandom, Primitives) {
    // The 31-bit integer and the uniform are built from consecutive draws.
    dsp::seedRandom(7);
    const uint32_t d1 = dsp::rand15(), d2 = dsp::rand15(), d3 = dsp::rand15(), d4 = dsp::rand15();
    dsp::seedRandom(7);
    EXPECT_EQ(dsp::rand31(), (d1 << 16) | ((d2 & 1) << 15) | d3);
    dsp::seedRandom(7);
    EXPECT_EQ(dsp::randUniform(), d1 * 0x1p-60 + d2 * 0x1p-45 + d3 * 0x1p-30 + d4 * 0x1p-15);

    // The largest draws round the sum up to 1; the value must stay below 1.
    EXPECT_EQ(dsp::uniformFromDraws(0, 0, 0, 0), 0.0);
    EXPECT_EQ(dsp::uniformFromDraws(32703, 32767, 32767, 32767), 1 - 0x1p-53);
    for (int d1 : {32704, 32767}) EXPECT_EQ(dsp::uniformFromDraws(d1, 32767, 32767, 32767), 1 - 0x1p-53) << d1;
}

// Two single-point Gaussian calls return the two values of one polar pair.
TEST(GeneratorsRandom, GaussianPairCarriesOver) {
    dsp::seedRandom(99);
    Vec two;
    shape(two, 2, 0);
    ASSERT_EQ(dspc_rand(two, 1), 0);
    dsp::seedRandom(99);
    Vec one;
    shape(one, 1, 0);
    ASSERT_EQ(dspc_rand(one, 1), 0);
    const double a = one[0];
    ASSERT_EQ(dspc_rand(one, 1), 0);
    const double b = one[0];
    EXPECT_EQ(a, two[0]);
    EXPECT_EQ(b, two[1]);
    // The pair is (y·m, x·m) from the first accepted (x, y) in the disc.
    dsp::seedRandom(99);
    double x, y, s;
    do {
        x = 2 * dsp::randUniform() - 1;
        y = 2 * dsp::randUniform() - 1;
        s = x * x + y * y;
    } while (!(s > 0 && s < 1));
    const double m = std::sqrt(-2 * std::log(s) / s);
    EXPECT_EQ(a, y * m);
    EXPECT_EQ(b, x * m);
}

// Moments on large samples; bounds are six standard errors, so a correct
// generator passes and a wrong formula (scale, shift, square instead of
// disc, wrong sign rule) fails.
TEST(GeneratorsRandom, Distributions) {
    dsp::seedRandom(2024);
    const int n = kEmulated ? 100000 : 400000;
    const double k = 6.0 / std::sqrt(double(n));
    Vec v;
    // Real uniform: [-1, 1), mean 0, variance 1/3.
    shape(v, n, 0);
    ASSERT_EQ(dspc_rand(v, 0), 0);
    Moments u = moments(realValues(v));
    EXPECT_GE(u.min, -1.0);
    EXPECT_LT(u.max, 1.0);
    EXPECT_LT(u.min, -0.999);
    EXPECT_GT(u.max, 0.999);
    EXPECT_NEAR(u.mean, 0.0, k * std::sqrt(1.0 / 3));
    EXPECT_NEAR(u.var, 1.0 / 3, k * std::sqrt(4.0 / 45));

    // Complex uniform: inside the unit disc, E|z|² = 1/2, parts variance 1/4.
    shape(v, n, 1);
    ASSERT_EQ(dspc_rand(v, 0), 0);
    std::vector<double> r2, re, im;
    for (auto z : complexValues(v)) {
        r2.push_back(std::norm(z));
        re.push_back(z.real());
        im.push_back(z.imag());
    }
    Moments mr = moments(r2);
    EXPECT_LT(mr.max, 1.0);
    EXPECT_NEAR(mr.mean, 0.5, k * std::sqrt(1.0 / 12));
    EXPECT_NEAR(moments(re).mean, 0.0, k * 0.5);
    EXPECT_NEAR(moments(im).var, 0.25, k * 0.25);

    // Real Gaussian: mean 0, variance 1, fourth moment 3.
    shape(v, n, 0);
    ASSERT_EQ(dspc_rand(v, 1), 0);
    std::vector<double> g = realValues(v);
    Moments gm = moments(g);
    EXPECT_NEAR(gm.mean, 0.0, k);
    EXPECT_NEAR(gm.var, 1.0, k * std::sqrt(2.0));
    long double m4 = 0;
    for (double x : g) m4 += (long double)x * x * x * x;
    EXPECT_NEAR(double(m4 / n), 3.0, k * std::sqrt(96.0));

    // Complex Gaussian: both parts standard normal, uncorrelated.
    shape(v, n, 1);
    ASSERT_EQ(dspc_rand(v, 1), 0);
    re.clear();
    im.clear();
    long double cross = 0;
    for (auto z : complexValues(v)) {
        re.push_back(z.real());
        im.push_back(z.imag());
        cross += z.real() * z.imag();
    }
    for (const auto *part : {&re, &im}) {
        Moments pm = moments(*part);
        EXPECT_NEAR(pm.mean, 0.0, k);
        EXPECT_NEAR(pm.var, 1.0, k * std::sqrt(2.0));
    }
    EXPECT_NEAR(double(cross / n), 0.0, k);

    // Exponential: mean 1, variance 1, non-negative, bounded.
    shape(v, n, 0);
    ASSERT_EQ(dspc_rand(v, 2), 0);
    Moments em = moments(realValues(v));
    EXPECT_GE(em.min, 0.0);
    EXPECT_LE(em.max, 708.3964185322641);
    EXPECT_NEAR(em.mean, 1.0, k);
    EXPECT_NEAR(em.var, 1.0, k * std::sqrt(8.0));

    // Laplace: mean 0, variance 2, E|x| = 1, half negative.
    ASSERT_EQ(dspc_rand(v, 3), 0);
    std::vector<double> l = realValues(v), al;
    int negative = 0;
    for (double x : l) {
        al.push_back(std::fabs(x));
        negative += x < 0;
    }
    Moments lm = moments(l);
    EXPECT_NEAR(lm.mean, 0.0, k * std::sqrt(2.0));
    EXPECT_NEAR(lm.var, 2.0, k * std::sqrt(20.0));
    EXPECT_NEAR(moments(al).mean, 1.0, k);
    EXPECT_NEAR(double(negative) / n, 0.5, k * 0.5);
}

TEST(GeneratorsTone, GrowthFailure) {
    Vec a, b, c, d;
    FailingHeap heap;
    shape(a, 4, 1);
    EXPECT_EQ(dspc_cos(a, 0.1, 0), -1);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->allocated, 0);
    shape(b, 4, 1);
    EXPECT_EQ(dspc_cexp(b, 0.1, 0), -1);
    shape(c, 4, 0);
    EXPECT_EQ(dspc_line(c, 1, 0), -1);
    shape(d, 4, 0);
    EXPECT_EQ(dspc_rand(d, 0), -1);
}

TEST(GeneratorsRandom, RefusedTypes) {
    Vec v;
    shape(v, 3, 1);
    EXPECT_EQ(dspc_rand(v, 2), -1);
    EXPECT_GE(v->allocated, 6); // grown before the refusal
    EXPECT_EQ(dspc_rand(v, 3), -1);
    EXPECT_EQ(dspc_rand(v, 4), -1);
    shape(v, 3, 0);
    EXPECT_EQ(dspc_rand(v, 4), -1);
    EXPECT_EQ(dspc_rand(v, -1), -1);
    for (int n = 0; n < 3; ++n)
        for (int type = 0; type < 4; ++type) {
            Vec t;
            shape(t, n, 0);
            EXPECT_EQ(dspc_rand(t, type), 0);
        }
}
