/*
 * Manages growing buffers of doubles, real or paired, that are reused while their capacity
 * suffices. A resize within the capacity keeps the old values; only a new buffer starts at zero.
 */
#include "arrays.hpp"

#include "buffer_heap.hpp"
#include "vector_store.hpp"

namespace tarvik {

namespace {
// A fresh zero-filled buffer of count doubles, or null (failure counted).
double *obtainCounted(int64_t count) {
    if (count <= 0) return nullptr;
    double *p = obtainDoubles(count);
    if (p == nullptr) vectorRegistry().countFailure();
    return p;
}
} // namespace

void ArrayBuffer::release() {
    releaseDoubles(data_);
    data_ = nullptr;
    count_ = capacity_ = 0;
}

bool ArrayBuffer::reserve(int64_t n) {
    if (capacity_ >= n) return true;
    // Released before the new request, so a failure leaves the array empty, with count 0.
    release();
    data_ = obtainCounted(n);
    if (data_ == nullptr) return false;
    capacity_ = int(n);
    return true;
}

void DoubleArray::resize(int n) {
    if (n < 0) n = 0;
    if (reserve(n)) count_ = n;
}

void ComplexArray::resize(int n) {
    if (n < 0) n = 0;
    // A pair takes two doubles; the 64-bit product keeps a large n from overflowing.
    if (reserve(2 * int64_t(n))) count_ = n;
}

SampleArray::SampleArray(int n, bool complex) { resize(n, complex); }

void SampleArray::resize(int n, bool complex) {
    if (complex != complex_) {
        if (complex_) {
            pairs_.release();
        } else {
            real_.release();
        }
    }
    complex_ = complex;
    if (complex) {
        pairs_.resize(n);
        // Fetched again after each resize, which may have replaced the buffer.
        current_ = pairs_.data();
    } else {
        real_.resize(n);
        current_ = real_.data();
    }
}

} // namespace tarvik
