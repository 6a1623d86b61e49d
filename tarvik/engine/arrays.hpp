// Plain owned arrays of doubles, for work that needs no dsp operation.
// They use the buffer heap of the vectors; a failed allocation leaves an
// empty array and counts the failure in the vector registry.
#pragma once

#include <cstdint>

namespace tarvik {

// The owned buffer of both arrays.
class ArrayBuffer {
public:
    ArrayBuffer(const ArrayBuffer &) = delete;
    ArrayBuffer &operator=(const ArrayBuffer &) = delete;

    // Buffer and count gone.
    void release();

    double *data() { return data_; }
    const double *data() const { return data_; }
    int capacity() const { return capacity_; } // doubles

protected:
    ArrayBuffer() = default;
    ~ArrayBuffer() { release(); }
    // Room for n doubles: a new zero-filled buffer (old contents lost) when
    // the capacity is smaller. False when that fails (the buffer is then
    // empty).
    bool reserve(int64_t n);

    int count_ = 0;

private:
    double *data_ = nullptr;
    int capacity_ = 0;
};

class DoubleArray : public ArrayBuffer {
public:
    // n zero-filled doubles (none for n < 1).
    explicit DoubleArray(int n = 0) { resize(n); }

    // Capacity for n doubles (a new buffer, old contents lost, when it is
    // smaller); count n in every case (0 after a failure).
    void resize(int n);
    int count() const { return count_; }
};

class ComplexArray : public ArrayBuffer {
public:
    // n zero-filled (re, im) pairs.
    explicit ComplexArray(int n = 0) { resize(n); }

    // Capacity for n pairs as DoubleArray::resize; count n pairs.
    void resize(int n);
    int count() const { return count_; } // pairs
};

// A run of samples, real or complex: one of the two arrays is active.
class SampleArray {
public:
    SampleArray(int n = 0, bool complex = false);
    SampleArray(const SampleArray &) = delete;
    SampleArray &operator=(const SampleArray &) = delete;

    // A change of kind releases the array of the old kind first.
    void resize(int n, bool complex);

    double *current() { return current_; }
    const double *current() const { return current_; }
    bool isComplex() const { return complex_; }
    int count() const { return complex_ ? pairs_.count() : real_.count(); }
    DoubleArray &real() { return real_; }
    ComplexArray &pairs() { return pairs_; }

private:
    double *current_ = nullptr;
    bool complex_ = false;
    DoubleArray real_;
    ComplexArray pairs_;
};

} // namespace tarvik
