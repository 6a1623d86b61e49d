/*
 * Supplies the sequencer tests with a counting heap and with conversions between DspVector and
 * standard vectors. The heap hooks are plain functions, so the allowance and counters are shared
 * by the whole file and the CountingHeap object holds nothing itself. Guards must therefore not
 * overlap: a second one would reset the counters and overwrite the saved previous heap.
 */
#include "tarvik_testing.hpp"

#include "engine/buffer_heap.hpp"

#include <cstdlib>

namespace tarviktest {

namespace {
int gAllowed = -1;
int gObtained = 0;
int gFailed = 0;
int gReleased = 0;
tarvik::BufferHeap gPrevious{};

// An allowance of 2 goes to 1, then 0, and the third request is refused; -1 is never decremented.
// A failed calloc counts as a refusal but uses up no allowance.
void *countingObtain(size_t bytes) {
    if (gAllowed == 0) {
        ++gFailed;
        return nullptr;
    }
    void *p = std::calloc(bytes, 1);
    if (p == nullptr) {
        ++gFailed;
        return nullptr;
    }
    if (gAllowed > 0) --gAllowed;
    ++gObtained;
    return p;
}

void countingRelease(void *p) {
    if (p != nullptr) ++gReleased;
    std::free(p);
}
} // namespace

CountingHeap::CountingHeap(int successes) {
    gAllowed = successes;
    gObtained = gFailed = gReleased = 0;
    gPrevious = tarvik::installBufferHeap({countingObtain, countingRelease});
}

CountingHeap::~CountingHeap() { tarvik::installBufferHeap(gPrevious); }

int CountingHeap::obtained() const { return gObtained; }
int CountingHeap::failed() const { return gFailed; }
int CountingHeap::released() const { return gReleased; }
void CountingHeap::allow(int successes) { gAllowed = successes; }

std::vector<double> values(const tarvik::DspVector &v) {
    const int64_t n = v.usedDoubles();
    if (n <= 0 || v.data() == nullptr) return {};
    return std::vector<double>(v.data(), v.data() + n);
}

std::vector<std::complex<double>> pairs(const tarvik::DspVector &v) {
    std::vector<std::complex<double>> out;
    if (!v.isComplex() || v.data() == nullptr) return out;
    // Complex samples are interleaved, real part at 2i and imaginary part at 2i + 1.
    for (int i = 0; i < v.points(); ++i) out.emplace_back(v.data()[2 * i], v.data()[2 * i + 1]);
    return out;
}

void setValues(tarvik::DspVector &v, const std::vector<double> &x) {
    v.resize(int(x.size()), false);
    for (size_t i = 0; i < x.size(); ++i) v.data()[i] = x[i];
}

void setPairs(tarvik::DspVector &v, const std::vector<std::complex<double>> &x) {
    v.resize(int(x.size()), true);
    for (size_t i = 0; i < x.size(); ++i) {
        v.data()[2 * i] = x[i].real();
        v.data()[2 * i + 1] = x[i].imag();
    }
}

} // namespace tarviktest
