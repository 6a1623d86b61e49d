// Helpers of the sequencer tests: a buffer heap that counts and can fail,
// and builders and readers of vectors.
#pragma once

#include "engine/dsp_vector.hpp"

#include <complex>
#include <vector>

namespace tarviktest {

// Installs a heap over calloc/free that counts its calls and fails every
// request after the first `successes` ones (-1: never fails). The previous
// heap comes back when the guard goes.
class CountingHeap {
public:
    explicit CountingHeap(int successes = -1);
    ~CountingHeap();
    CountingHeap(const CountingHeap &) = delete;
    CountingHeap &operator=(const CountingHeap &) = delete;

    int obtained() const;  // successful requests
    int failed() const;    // refused requests
    int released() const;  // non-null releases
    // Lets the next `successes` requests succeed (-1: all), counts kept.
    void allow(int successes);
};

// The vector's whole contents (points x 2 doubles when complex).
std::vector<double> values(const tarvik::DspVector &v);
std::vector<std::complex<double>> pairs(const tarvik::DspVector &v);
// Sets v to the values (real) or pairs (complex).
void setValues(tarvik::DspVector &v, const std::vector<double> &x);
void setPairs(tarvik::DspVector &v, const std::vector<std::complex<double>> &x);

} // namespace tarviktest
