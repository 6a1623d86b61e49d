// Plain owned arrays of doubles, for work that needs no dsp operation.
// They use the buffer heap of the vectors; a failed allocation leaves an
// empty array and counts the failure in the vector registry.
#pragma once

namespace tarvik {

class DoubleArray {
public:
    // n zero-filled doubles (none for n < 1).
    explicit DoubleArray(int n = 0);
    ~DoubleArray();
    DoubleArray(const DoubleArray &) = delete;
    DoubleArray &operator=(const DoubleArray &) = delete;

    // A new buffer of n doubles (old contents lost) when the capacity is
    // smaller; count n in every case (0 after a failure).
    void resize(int n);
    void release();

    double *data() { return data_; }
    const double *data() const { return data_; }
    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    double *data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

class ComplexArray {
public:
    // n zero-filled (re, im) pairs.
    explicit ComplexArray(int n = 0);
    ~ComplexArray();
    ComplexArray(const ComplexArray &) = delete;
    ComplexArray &operator=(const ComplexArray &) = delete;

    // A new zero-filled buffer of 2n doubles when the capacity is smaller;
    // count n.
    void resize(int n);
    void release();

    double *data() { return data_; }
    const double *data() const { return data_; }
    int count() const { return count_; }       // pairs
    int capacity() const { return capacity_; } // doubles

private:
    double *data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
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
