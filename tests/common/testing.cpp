/*
 * Builds library vectors from C++ containers, reads them back, makes random input from the
 * caller's generator, and swaps in heap hooks that fail. The builders set shape and delta first,
 * then call dsp_alloc, then write the values, a complex point as its real and imaginary parts side
 * by side. FailingHeap saves the old hooks when made and puts them back when destroyed, so nested
 * guards must end in reverse order.
 */
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dsptest {

namespace {
// The failure shows as a null data pointer, while the return value stays 0. Only an owned buffer
// (allocated above 0) is freed; a lent one is just dropped.
int failGrowth(dsp_object *v) {
    if (v->allocated > 0) std::free(v->data);
    v->data = nullptr;
    return 0;
}
int failGrowthKeeping(dsp_object *v, int, int) { return failGrowth(v); }
} // namespace

FailingHeap::FailingHeap() {
    dsp_lib_alloc(failGrowth, &oldAlloc);
    dsp_lib_realloc(failGrowthKeeping, &oldRealloc);
}

FailingHeap::~FailingHeap() {
    dsp_lib_alloc(oldAlloc, nullptr);
    dsp_lib_realloc(oldRealloc, nullptr);
}

void setReal(dsp_object *v, const std::vector<double> &values, double delta) {
    v->points = int(values.size());
    v->complex = 0;
    v->delta = delta;
    // A failed assertion returns from this helper only, so the calling test goes on.
    ASSERT_EQ(dsp_alloc(v), 0);
    for (size_t i = 0; i < values.size(); ++i) v->data[i] = values[i];
}

void setComplex(dsp_object *v, const std::vector<std::complex<double>> &values, double delta) {
    v->points = int(values.size());
    v->complex = 1;
    v->delta = delta;
    ASSERT_EQ(dsp_alloc(v), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        v->data[2 * i] = values[i].real();
        v->data[2 * i + 1] = values[i].imag();
    }
}

void setPoints(dsp_object *v, const std::vector<std::complex<double>> &values, bool complexFlag) {
    if (complexFlag) {
        setComplex(v, values);
        return;
    }
    std::vector<double> re;
    for (const auto &x : values) re.push_back(x.real());
    setReal(v, re);
}

std::vector<std::complex<double>> randomPoints(std::mt19937 &rng, int n, bool complexValues) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::complex<double>> v(size_t(n > 0 ? n : 0));
    for (auto &x : v) {
        const double re = u(rng);
        x = {re, complexValues ? u(rng) : 0.0};
    }
    return v;
}

// maxBlock must be at least 1, or the loop never ends for a total above 1. The last pick is cut to
// fit: total 10 with picks 4, 3, 4 gives 0, 1, 4, 3, 2, 0.
std::vector<int> randomBlocks(std::mt19937 &rng, int total, int maxBlock) {
    std::vector<int> sizes = {0, 1};
    int used = 1;
    std::uniform_int_distribution<int> pick(0, maxBlock);
    while (used < total) {
        int n = pick(rng);
        if (n > total - used) n = total - used;
        sizes.push_back(n);
        used += n;
    }
    sizes.push_back(0);
    return sizes;
}

std::vector<double> realValues(const dsp_object *v) {
    std::vector<double> out;
    int n = v->points > 0 ? v->points : 0;
    int per = v->complex ? 2 : 1;
    out.assign(v->data, v->data + size_t(n) * per);
    return out;
}

std::vector<std::complex<double>> complexValues(const dsp_object *v) {
    std::vector<std::complex<double>> out;
    int n = v->points > 0 ? v->points : 0;
    for (int i = 0; i < n; ++i)
        out.emplace_back(v->complex ? v->data[2 * i] : v->data[i], v->complex ? v->data[2 * i + 1] : 0.0);
    return out;
}

} // namespace dsptest
