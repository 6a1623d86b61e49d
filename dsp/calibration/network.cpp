// Network error correction: one-port error terms from three standards,
// twelve-term two-port correction, and the complex matrix product and
// inverse offered to the host application.
#include "fpscr.hpp"
#include "matrix.hpp"

#include "internal.hpp"

using namespace dsp::calibration;

namespace {

// Computes error terms, corrected parameters, products and inverses over caller arrays of
// interleaved re, im doubles, where index i covers elements 2i and 2i+1. The two calibration
// routines run from first up to, but not including, end, and solve one small system per point.
// They load a point's inputs before storing its results, so an output array may be the input array
// itself. The product and the inverse instead copy whole arrays into matrices and write back at
// the end.
inline Complex load(const double *array, int i) { return {array[2 * size_t(i)], array[2 * size_t(i) + 1]}; }
inline void store(double *array, int i, Complex z) {
    array[2 * size_t(i)] = z.re;
    array[2 * size_t(i) + 1] = z.im;
}

} // namespace

extern "C" {

DSP_API int Compute1PortTerms(double *measured1, double *measured2, double *measured3, const double *actual1,
                              const double *actual2, const double *actual3, int first, int end) {
    // The solve may raise exception flags; the caller sees its own register.
    dsp::fpscr::ScopedControl keepControl;
    return dsp::guardAllocations(-1, [&] {
        double *measured[3] = {measured1, measured2, measured3};
        const double *actual[3] = {actual1, actual2, actual3};
        // Kept across points, so the pool never empties inside the loop and the 3x1 storages of r
        // and x are reused. The inversion overwrites m, hence all nine elements are set again for
        // each point.
        ComplexMatrix m(3, 3);
        for (int o = first; o < end; ++o) {
            ComplexMatrix r(3, 1);
            for (uint32_t k = 0; k < 3; ++k) {
                const Complex ga = load(actual[k], o), gm = load(measured[k], o);
                // Each standard gives one linear equation: ga * x0 + x1 - ga * gm * x2 = gm. The
                // three unknowns need three distinct standards.
                m.set(k, 0, ga);
                m.set(k, 1, {1.0, 0.0});
                m.set(k, 2, Complex{0.0, 0.0} - ga * gm);
                r.set(k, 0, gm);
            }
            m.invertInPlace(); // a failed pivot is not reported
            const ComplexMatrix x = m.times(r);
            // For actual values 1, -1, 0 and measured 1.225, -0.65, 0.1, the solution is 0.88,
            // 0.1, -0.2. The stored terms are then 0.1, 0.2 and 0.88 + 0.02 = 0.9.
            const Complex x0 = x.at(0, 0), x1 = x.at(1, 0), x2 = x.at(2, 0);
            store(measured1, o, x1);                            // directivity e00
            store(measured2, o, Complex{0.0, 0.0} - x2);        // source match e11
            store(measured3, o, x0 - x1 * x2);                  // reflection tracking e01·e10
        }
        return 0;
    });
}

DSP_API int Correct2Port(const double *t11, const double *t12, const double *t21, const double *t22,
                         const double *e11, const double *e12, const double *e21, const double *e22,
                         const double *d11, const double *d12, const double *d21, const double *d22,
                         const double *s11, const double *s12, const double *s21, const double *s22, double *o11,
                         double *o12, double *o21, double *o22, int first, int end) {
    const double *tracking[4] = {t11, t12, t21, t22};
    const double *match[4] = {e11, e12, e21, e22};
    const double *additive[4] = {d11, d12, d21, d22};
    const double *measured[4] = {s11, s12, s21, s22};
    double *corrected[4] = {o11, o12, o21, o22};
    // A null input array ends the call with 0 before any output is touched; a null output array
    // only skips that parameter.
    for (int q = 0; q < 4; ++q)
        if (tracking[q] == nullptr || match[q] == nullptr || additive[q] == nullptr || measured[q] == nullptr)
            return 0;
    return dsp::guardAllocations(0, [&] {
        ComplexMatrix n(2, 2), m(2, 2), s(2, 2);
        for (int o = first; o < end; ++o) {
            for (uint32_t q = 0; q < 4; ++q) {
                const uint32_t i = q / 2, j = q % 2;
                // Removes the additive term and the tracking from the measured value. With no
                // transmission, measured 0.6, additive 0.1, tracking 1 and match 0.5 give n = 0.5,
                // m = 1.25 and a corrected 0.4.
                const Complex nij = divide(load(measured[q], o) - load(additive[q], o), load(tracking[q], o));
                n.set(i, j, nij);
                // The match terms multiply element by element, not as a matrix product; the
                // identity is added on the diagonal.
                Complex mij = nij * load(match[q], o);
                if (i == j) mij = mij + Complex{1.0, 0.0};
                m.set(i, j, mij);
            }
            m.invertInPlace(); // a failed pivot is not reported
            for (uint32_t i = 0; i < 2; ++i)
                for (uint32_t j = 0; j < 2; ++j) {
                    // The result is n times the inverse now held in m, in that order, since matrix
                    // products do not commute.
                    Complex sum{0.0, 0.0};
                    for (uint32_t k = 0; k < 2; ++k) sum = sum + n.at(i, k) * m.at(k, j);
                    s.set(i, j, sum);
                }
            for (uint32_t q = 0; q < 4; ++q)
                if (corrected[q] != nullptr) store(corrected[q], o, s.at(q / 2, q % 2));
        }
        // Subtracted in 64 bits so the difference cannot overflow before the conversion; first 2
        // and end 7 give 5.
        return int(int64_t(end) - int64_t(first));
    });
}

DSP_API int MatrixMult(const double *a, const double *b, double *c, int m, int n, int p) {
    // A must have at least as many rows as columns; negative sizes describe
    // no matrix.
    if (m < 0 || n < 0 || p < 0 || int64_t(n) * n > int64_t(m) * n) return -1;
    // Widened before multiplying; the element count is also the return value, so it must fit an
    // int.
    const int64_t count = int64_t(m) * p;
    if (count > INT32_MAX) return -1;
    return dsp::guardAllocations(-1, [&] {
        // Both inputs are copied before c is written, so c may overlap them.
        const ComplexMatrix left = ComplexMatrix::wrap(a, uint32_t(m), uint32_t(n));
        const ComplexMatrix right = ComplexMatrix::wrap(b, uint32_t(n), uint32_t(p));
        // Inputs and product are row-major, but c is column-major: with m = 2, element (1, 2) goes
        // to index 5.
        const ComplexMatrix product = left.times(right);
        // Written column by column.
        for (int j = 0; j < p; ++j)
            for (int i = 0; i < m; ++i) store(c, j * m + i, product.at(uint32_t(i), uint32_t(j)));
        return int(count);
    });
}

// Works on a copy, so a failed pivot returns 0 with a unchanged. A size of zero returns 1.
DSP_API int invert(double *a, int n) {
    dsp::fpscr::ScopedControl keepControl;
    if (n < 0) return 0;
    return dsp::guardAllocations(0, [&] {
        ComplexMatrix m = ComplexMatrix::wrap(a, uint32_t(n), uint32_t(n));
        if (!m.invertInPlace()) return 0;
        m.copyTo(a);
        return 1;
    });
}

} // extern "C"
