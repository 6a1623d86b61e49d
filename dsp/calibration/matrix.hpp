// Small complex matrices for the network error-correction routines: a
// shared, copy-on-write storage recycled through a process-wide pool, the
// Gauss-Jordan inversion and the product.
#pragma once

#include <support/constants.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {
namespace calibration {

struct Complex {
    double re = 0.0, im = 0.0;
};

inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
inline Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// Scaled (Smith) division; a divisor with a NaN part or equal to zero
// gives NaN in both parts.
Complex divide(Complex a, Complex b);
// Overflow-safe modulus.
inline double modulus(Complex a) { return std::hypot(a.re, a.im); }

// Pivot threshold of the inversion: ten thousand machine epsilons.
constexpr double kPivotLimit = 10000.0 * support::kEpsilon;

// Storage shared by the holders of one matrix.
struct MatrixStorage {
    std::vector<Complex> elements; // row-major
    uint32_t rows = 0, cols = 0;
    int32_t references = 1;
};

// The process-wide recycling pool: four slots of released matrices (most
// recent in slot 0), the number of matrices held by callers, and a busy
// count during which requests bypass the slots.
class MatrixPool {
public:
    static MatrixStorage *take(uint32_t rows, uint32_t cols);
    static MatrixStorage *wrap(const double *values, uint32_t rows, uint32_t cols);
    static void give(MatrixStorage *m);
    // Introspection for tests.
    static int liveCount();
    static int slotCount();
    static uint64_t allocations();
};

// A holder of a pooled matrix. Copies share the storage; writes first make
// it private.
class ComplexMatrix {
public:
    ComplexMatrix(uint32_t rows, uint32_t cols) : s_(MatrixPool::take(rows, cols)) {}
    // A copy of caller data (row-major re, im pairs).
    static ComplexMatrix wrap(const double *values, uint32_t rows, uint32_t cols) {
        return ComplexMatrix(MatrixPool::wrap(values, rows, cols));
    }
    ComplexMatrix(const ComplexMatrix &o) : s_(o.s_) { ++s_->references; }
    ComplexMatrix &operator=(const ComplexMatrix &o) {
        if (s_ != o.s_) {
            drop();
            s_ = o.s_;
            ++s_->references;
        }
        return *this;
    }
    ~ComplexMatrix() { drop(); }

    uint32_t rows() const { return s_->rows; }
    uint32_t cols() const { return s_->cols; }
    Complex at(uint32_t r, uint32_t c) const { return s_->elements[size_t(r) * s_->cols + c]; }
    void set(uint32_t r, uint32_t c, Complex v) {
        makePrivate();
        s_->elements[size_t(r) * s_->cols + c] = v;
    }
    // Gauss-Jordan inversion in place; false (matrix partly reduced) when
    // a pivot fails the test.
    bool invertInPlace();
    // this · right: rows of this by columns of right, accumulated over the
    // inner size (the smaller of this's columns and right's rows).
    ComplexMatrix times(const ComplexMatrix &right) const;
    // Row-major copy out as re, im pairs.
    void copyTo(double *values) const;
    int32_t references() const { return s_->references; }

private:
    explicit ComplexMatrix(MatrixStorage *s) : s_(s) {}
    void drop() {
        if (s_ != nullptr && --s_->references == 0) MatrixPool::give(s_);
        s_ = nullptr;
    }
    void makePrivate();
    Complex *row(uint32_t r) { return s_->elements.data() + size_t(r) * s_->cols; }

    MatrixStorage *s_;
};

} // namespace calibration
} // namespace dsp
