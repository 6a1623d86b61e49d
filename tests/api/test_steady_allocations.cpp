// A stream of calls allocates nothing once its first calls have sized the
// records and the library's process-wide scratch: the filtering,
// decimation and resampling routines and the spectrum routines, counted on
// the C heap and through the heap hooks over 1000 calls after warm-up.
#include "counting_heap.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

constexpr int kCalls = 1000;
constexpr int kBlock = 128;

void block(dsp_object *v, bool complexFlag, unsigned seed) {
    std::mt19937 rng(seed);
    setPoints(v, randomPoints(rng, kBlock, complexFlag), complexFlag);
}

// Taps 0.01·(k % 7) - 0.02 (and i·0.005·(k % 3) for complex taps).
void taps(dsp_object *h, int n, bool complexFlag) {
    std::vector<std::complex<double>> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) v[size_t(k)] = {0.01 * (k % 7) - 0.02, complexFlag ? 0.005 * (k % 3) : 0.0};
    setPoints(h, v, complexFlag);
}

struct Case {
    std::string name;
    std::function<void()> call;
};

void expectNoAllocations(const std::vector<Case> &cases) {
    HeapCount count;
    for (const Case &c : cases) EXPECT_EQ(count.over(kCalls, c.call), 0) << c.name;
}

} // namespace

TEST(SteadyAllocations, TheCountSeesBothHeaps) {
    HeapCount count;
    // A record's growth and release through the hooks (the growth
    // allocates on the C heap), a library table on the C heap, and a plain
    // C allocation.
    EXPECT_EQ(count.over(1, [] { Vec v; v->points = 8; dsp_alloc(v); }, 0), 3);
    EXPECT_EQ(HeapCount::hooks, 2);
    dsp_free_internal();
    Vec v;
    v->points = 64;
    v->complex = 1;
    dsp_alloc(v);
    EXPECT_GT(count.over(1, [&] { dspi_fft(v, 0); }, 0), 0);
    EXPECT_GT(HeapCount::cHeap, 0);
    EXPECT_EQ(count.over(1,
                         [] {
                             void *volatile p = std::malloc(16); // not elided
                             std::free(p);
                         },
                         0),
              1);
}

TEST(SteadyAllocations, FilteringAndResampling) {
    Vec real, cx, out, hReal, hCx, h64, half, halving, phase, kernel;
    Vec hist[16];
    block(real, false, 1);
    block(cx, true, 2);
    taps(hReal, 16, false);
    taps(hCx, 16, true);
    taps(h64, 64, false);
    taps(half, 40, false); // full length 79: through dspd_fir
    ASSERT_EQ(dspc_fir2(halving, 101), 0);
    kernel->points = 13314;
    ASSERT_EQ(dspc_rsmp(kernel, 4), 0);

    std::vector<Case> cases = {
        {"dspd_fir direct, real taps, complex block", [&] { dspd_fir(cx, out, hReal, hist[0]); }},
        {"dspd_fir direct, complex taps, complex block", [&] { dspd_fir(cx, out, hCx, hist[1]); }},
        {"dspd_fir direct, complex taps, real block", [&] { dspd_fir(real, out, hCx, hist[2]); }},
        {"dspd_fir fast, real block", [&] { dspd_fir(real, out, h64, hist[3]); }},
        {"dspd_fir fast, complex block", [&] { dspd_fir(cx, out, h64, hist[4]); }},
        {"dspd_fir in place", [&] { dspd_fir(out, out, hReal, hist[5]); }},
        {"dspd_sfir paired", [&] { dspd_sfir(cx, out, halving, 1, 0, hist[6]); }},
        {"dspd_sfir full response", [&] { dspd_sfir(cx, out, half, 1, 1, hist[7]); }},
        {"dspd_deci", [&] { dspd_deci(cx, out, 3, phase); }},
        {"dspd_rsmp", [&] {
             out->points = kBlock;
             dspd_rsmp(cx, out, 1, kernel, 0.7, hist[8]);
         }},
    };
    // The multi-stage resampler with its own scratch and state, and with
    // neither (a silent state and the library's scratch for each call).
    dsph_rsmp_coef c[3];
    dsph_rsmp_state s[3];
    const double ratios[3] = {2.0, 3.7, 10.0};
    Vec scratch;
    for (int i = 0; i < 3; ++i) {
        dsph_rsmp_coef_init(&c[i]);
        dsph_rsmp_state_init(&s[i]);
        ASSERT_EQ(dsph_rsmp_coef_alloc(&c[i], 0), 0);
        ASSERT_EQ(dsph_rsmp_coef_setup(&c[i], ratios[i], 0, 0), 0);
        ASSERT_EQ(dsph_rsmp_state_reset(&c[i], &s[i]), 0);
        const std::string ratio = std::to_string(ratios[i]);
        cases.push_back({"dsph_rsmp ratio " + ratio, [&, i] {
                             out->points = kBlock;
                             dsph_rsmp(cx, out, scratch, &c[i], &s[i]);
                         }});
        cases.push_back({"dsph_rsmp ratio " + ratio + " without scratch and state", [&, i] {
                             out->points = kBlock;
                             dsph_rsmp(cx, out, nullptr, &c[i], nullptr);
                         }});
    }
    expectNoAllocations(cases);
    for (int i = 0; i < 3; ++i) {
        dsph_rsmp_state_destroy(&s[i]);
        dsph_rsmp_coef_destroy(&c[i]);
    }
}

TEST(SteadyAllocations, Spectra) {
    Vec real, cx, tpl, out, avg, harmonic;
    block(real, false, 3);
    block(cx, true, 4);
    ASSERT_EQ(dspu_subvec(real, tpl, 0, 16), 0);
    std::vector<double> bare(2 * kBlock);
    int count = 0;
    expectNoAllocations({
        {"dsph_dft", [&] { dsph_dft(real, out, 2, 0); }},
        {"dsph_dft two-sided", [&] { dsph_dft(cx, out, 2, 2); }},
        {"dsph_fft", [&] { dsph_fft(real, out, 0, 1.0, 2, 0); }},
        {"dsph_fft inverse", [&] { dsph_fft(cx, out, 0, 1.0, 0, 1 | 2); }},
        {"cf_dsph_fft", [&] { cf_dsph_fft(real->data, bare.data(), kBlock, 0, 1.0, 2, 0); }},
        {"dsph_avg", [&] { dsph_avg(cx, avg, nullptr, 1 | 32, ++count, 0, -1.0, 0.0); }},
        {"dsph_avg harmonic", [&] { dsph_avg(real, harmonic, nullptr, 4, ++count, 0, -1.0, 0.0); }},
        {"dsph_corr", [&] { dsph_corr(tpl, real, out, nullptr, 16, 0); }},
    });
}
