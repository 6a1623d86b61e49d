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

DoubleArray::DoubleArray(int n) { resize(n); }

DoubleArray::~DoubleArray() { release(); }

void DoubleArray::resize(int n) {
    if (n < 0) n = 0;
    if (capacity_ < n) {
        release();
        data_ = obtainCounted(n);
        if (data_ == nullptr) return;
        capacity_ = n;
    }
    count_ = n;
}

void DoubleArray::release() {
    releaseDoubles(data_);
    data_ = nullptr;
    count_ = capacity_ = 0;
}

ComplexArray::ComplexArray(int n) { resize(n); }

ComplexArray::~ComplexArray() { release(); }

void ComplexArray::resize(int n) {
    if (n < 0) n = 0;
    const int64_t need = 2 * int64_t(n);
    if (int64_t(capacity_) < need) {
        release();
        data_ = obtainCounted(need);
        if (data_ == nullptr) return;
        capacity_ = int(need);
    }
    count_ = n;
}

void ComplexArray::release() {
    releaseDoubles(data_);
    data_ = nullptr;
    count_ = capacity_ = 0;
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
        current_ = pairs_.data();
    } else {
        real_.resize(n);
        current_ = real_.data();
    }
}

} // namespace tarvik
