// Complex matrices of the network error correction: pool, copy on write,
// Gauss-Jordan inversion, product.
#include "matrix.hpp"

#include <memory>
#include <utility>

namespace dsp {
namespace calibration {

// Inverts and multiplies complex matrices whose storage is shared by reference count and recycled
// through global slots. A holder that writes or inverts first moves to private storage if others
// share it. When the last holder drops a storage it goes back to the pool, which keeps it for a
// request of the same shape, or frees everything once no storage is live. The inversion works
// inside the matrix itself, so its result replaces the input, while the product goes to new
// storage.
Complex divide(Complex a, Complex b) {
    if (std::isnan(b.re) || std::isnan(b.im) || (b.re == 0.0 && b.im == 0.0)) return {NAN, NAN};
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const double r = b.im / b.re;
        const double d = b.re + b.im * r;
        return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    // Dividing by the larger part keeps the ratio within one and avoids squaring the divisor. For
    // 1 / (3+4i), r = 0.75 and d = 6.25, giving 0.12 - 0.16i.
    const double r = b.re / b.im;
    const double d = b.re * r + b.im;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

namespace {

constexpr int kSlots = 4;
MatrixStorage *gSlots[kSlots] = {};
// Counts storages in use, not holders: copying a ComplexMatrix raises only the reference count.
int gLive = 0;
int gBusy = 0;
uint64_t gAllocations = 0;

MatrixStorage *allocate(uint32_t rows, uint32_t cols) {
    std::unique_ptr<MatrixStorage> m(new MatrixStorage);
    m->elements.assign(size_t(rows) * cols, Complex{});
    m->rows = rows;
    m->cols = cols;
    ++gAllocations;
    return m.release();
}

} // namespace

// A recycled storage keeps its old element values, while a fresh one is zeroed, so callers must
// write an element before reading it.
MatrixStorage *MatrixPool::take(uint32_t rows, uint32_t cols) {
    if (gBusy == 0) {
        ++gBusy;
        for (auto &slot : gSlots) {
            if (slot != nullptr && slot->rows == rows && slot->cols == cols) {
                MatrixStorage *m = slot;
                slot = nullptr;
                // The count had dropped to zero when the storage was given back.
                m->references = 1;
                --gBusy;
                ++gLive;
                return m;
            }
        }
        --gBusy;
    }
    // Counted only once it exists: a failed allocation holds nothing.
    MatrixStorage *m = allocate(rows, cols);
    ++gLive;
    return m;
}

MatrixStorage *MatrixPool::wrap(const double *values, uint32_t rows, uint32_t cols) {
    auto *m = allocate(rows, cols);
    for (size_t i = 0; i < m->elements.size(); ++i) m->elements[i] = {values[2 * i], values[2 * i + 1]};
    ++gLive;
    return m;
}

void MatrixPool::give(MatrixStorage *m) {
    // Lowered before the test, so returning the last storage in use triggers the emptying.
    --gLive;
    if (gLive == 0) {
        // Nobody holds a matrix any more: the pool empties itself.
        for (auto &slot : gSlots) {
            delete slot;
            slot = nullptr;
        }
        delete m;
        return;
    }
    if (gBusy != 0) {
        delete m;
        return;
    }
    ++gBusy;
    // Into slot 0, each occupant moving one slot down until a free slot
    // ends the chain; the one pushed out of the last slot is freed.
    MatrixStorage *carry = m;
    // Slots A, B, null, null become m, A, B, null. Full slots A, B, C, D become m, A, B, C, and D
    // is left in carry.
    for (auto &slot : gSlots) {
        std::swap(slot, carry);
        if (carry == nullptr) break;
    }
    delete carry;
    --gBusy;
}

int MatrixPool::liveCount() { return gLive; }
int MatrixPool::slotCount() {
    int n = 0;
    for (auto *slot : gSlots) n += slot != nullptr;
    return n;
}
uint64_t MatrixPool::allocations() { return gAllocations; }

void ComplexMatrix::makePrivate() {
    if (s_->references <= 1) return;
    // Taken before the old count drops, so a throwing allocation leaves this holder unchanged.
    MatrixStorage *copy = MatrixPool::take(s_->rows, s_->cols);
    copy->elements = s_->elements;
    --s_->references;
    s_ = copy;
}

// Needs a square matrix, since the row count also bounds the column loops. An empty matrix
// succeeds.
bool ComplexMatrix::invertInPlace() {
    makePrivate();
    const uint32_t n = s_->rows;
    // Permutation list; small matrices keep it on the stack so that the
    // per-point solves allocate nothing.
    uint32_t local[16];
    std::vector<uint32_t> large;
    uint32_t *p = local;
    if (n > 16) {
        large.resize(n);
        p = large.data();
    }
    for (uint32_t i = 0; i < n; ++i) p[i] = i;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t pivotRow = k;
        double largest = modulus(at(k, k));
        for (uint32_t r = k + 1; r < n; ++r) {
            const double m = modulus(at(r, k));
            if (m > largest) {
                largest = m;
                pivotRow = r;
            }
        }
        // Written as a negation so that a NaN pivot fails too.
        if (!(largest >= kPivotLimit)) return false;
        if (pivotRow != k) {
            Complex *a = row(k), *b = row(pivotRow);
            for (uint32_t c = 0; c < n; ++c) std::swap(a[c], b[c]);
            std::swap(p[k], p[pivotRow]);
        }
        Complex *pivot = row(k);
        const Complex q = divide({1.0, 0.0}, pivot[k]);
        // The column being eliminated stores the inverse's column: the 1 placed here becomes q
        // after scaling.
        pivot[k] = {1.0, 0.0};
        for (uint32_t c = 0; c < n; ++c) pivot[c] = pivot[c] * q;
        for (uint32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            Complex *target = row(i);
            // Saved before the zero overwrites it; column k of this row then ends as -t * q.
            const Complex t = target[k];
            target[k] = {0.0, 0.0};
            for (uint32_t c = 0; c < n; ++c) target[c] = target[c] - t * pivot[c];
        }
    }
    // Undo the row exchanges on the columns.
    for (uint32_t i = 0; i < n; ++i) {
        if (p[i] == i) continue;
        // Positions before i are already settled, so i must be found later. With p = 2, 0, 1,
        // columns 0 and 1 are exchanged, then columns 1 and 2.
        uint32_t m = i + 1;
        while (p[m] != i) ++m;
        for (uint32_t r = 0; r < n; ++r) std::swap(row(r)[i], row(r)[m]);
        std::swap(p[i], p[m]);
    }
    return true;
}

ComplexMatrix ComplexMatrix::times(const ComplexMatrix &right) const {
    ComplexMatrix out(rows(), right.cols());
    const uint32_t inner = cols() < right.rows() ? cols() : right.rows();
    // Direct writes need no privacy check because out is the sole holder, and each element is
    // assigned, so recycled values do not show.
    Complex *o = out.s_->elements.data();
    for (uint32_t i = 0; i < rows(); ++i)
        for (uint32_t j = 0; j < right.cols(); ++j) {
            Complex sum{0.0, 0.0};
            for (uint32_t k = 0; k < inner; ++k) sum = sum + at(i, k) * right.at(k, j);
            o[size_t(i) * out.cols() + j] = sum;
        }
    return out;
}

void ComplexMatrix::copyTo(double *values) const {
    for (size_t i = 0; i < s_->elements.size(); ++i) {
        values[2 * i] = s_->elements[i].re;
        values[2 * i + 1] = s_->elements[i].im;
    }
}

} // namespace calibration
} // namespace dsp
