// Helpers shared by the tests: an owning vector wrapper and builders.
#pragma once

#include "libdsp.h"

#include <complex>
#include <initializer_list>
#include <random>
#include <vector>

namespace dsptest {

// True when the tests run cross-built under emulation: slow, so the largest
// sizes are cut down (choose sizes with this, never skip a test).
#if defined(DSP_TEST_EMULATED)
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif
// On the 32-bit ARM target long double is the 64-bit double: oracles and
// tolerances must hold there too.
constexpr bool kLongDoubleIsDouble = sizeof(long double) == sizeof(double);

// A dsp_object that is destroyed with the wrapper.
struct Vec {
    dsp_object v;
    Vec() { dsp_init(&v); }
    ~Vec() { dsp_destroy(&v); }
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;
    dsp_object *operator->() { return &v; }
    const dsp_object *operator->() const { return &v; }
    dsp_object *get() { return &v; }
    operator dsp_object *() { return &v; }
    double &operator[](int i) { return v.data[i]; }
    std::complex<double> at(int i) const {
        return v.complex ? std::complex<double>(v.data[2 * i], v.data[2 * i + 1]) : std::complex<double>(v.data[i], 0.0);
    }
};

// Heap hooks under which every growth fails while the guard lives (the old
// owned buffer is released, as a failing C reallocation leaves it to the
// caller). Restores the previous hooks when it goes.
struct FailingHeap {
    dsp_alloc_hook oldAlloc = nullptr;
    dsp_realloc_hook oldRealloc = nullptr;
    FailingHeap();
    ~FailingHeap();
    FailingHeap(const FailingHeap &) = delete;
    FailingHeap &operator=(const FailingHeap &) = delete;
};

void setReal(dsp_object *v, const std::vector<double> &values, double delta = 1.0);
void setComplex(dsp_object *v, const std::vector<std::complex<double>> &values, double delta = 1.0);
// Sets v to the values, complex when complexFlag is set, else the real parts.
void setPoints(dsp_object *v, const std::vector<std::complex<double>> &values, bool complexFlag);
// n points uniform in [-1, 1) (imaginary parts 0 unless complexValues).
std::vector<std::complex<double>> randomPoints(std::mt19937 &rng, int n, bool complexValues);
// Random block sizes covering `total` for streaming tests: starts with
// blocks of 0 and 1 points, ends with an empty block.
std::vector<int> randomBlocks(std::mt19937 &rng, int total, int maxBlock);
std::vector<double> realValues(const dsp_object *v);
std::vector<std::complex<double>> complexValues(const dsp_object *v);

} // namespace dsptest
