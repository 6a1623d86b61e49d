#include "singular_values.hpp"

#include <cmath>
#include <cstddef>

namespace tarvik {

double hypotenuse(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB) {
        const double r = absB / absA;
        return absA * std::sqrt(1.0 + r * r);
    }
    if (absB == 0.0) return 0.0;
    const double r = absA / absB;
    return absB * std::sqrt(1.0 + r * r);
}

namespace {

// |magnitude| with the sign of sign (+ for a zero of either sign).
double withSignOf(double magnitude, double sign) {
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Householder reflector of the run x[0], x[stride], ... (count values),
// taken on the run divided by the sum of its magnitudes (scale): the run
// becomes the reflector's vector (first value f - g), g = -sign(f) |x| and
// h = f g - |x|^2. A zero run gives scale 0: no reflection.
struct Reflector {
    double scale = 0.0, g = 0.0, h = 0.0;
};

Reflector reflector(double *x, std::ptrdiff_t stride, int count) {
    Reflector r;
    for (int k = 0; k < count; ++k) r.scale += std::fabs(x[k * stride]);
    if (r.scale == 0.0) return r;
    double sum = 0.0;
    for (int k = 0; k < count; ++k) {
        x[k * stride] /= r.scale;
        sum += x[k * stride] * x[k * stride];
    }
    const double f = x[0];
    r.g = -withSignOf(std::sqrt(sum), f);
    r.h = f * r.g - sum;
    x[0] = f - r.g;
    return r;
}

void rescale(double *x, std::ptrdiff_t stride, int count, double scale) {
    for (int k = 0; k < count; ++k) x[k * stride] *= scale;
}

// The matrices are row-major with row stride m.
class Decomposition {
public:
    Decomposition(double *a, int n, int m, double *w, double *v, double *e)
        : a_(a), v_(v), w_(w), e_(e), n_(n), m_(m) {}

    void run() {
        bidiagonalise();
        accumulateRight();
        accumulateLeft();
        diagonalise();
    }

private:
    double &A(int i, int j) { return a_[std::ptrdiff_t(i) * m_ + j]; }
    double &V(int i, int j) { return v_[std::ptrdiff_t(i) * m_ + j]; }

    // Negligible next to the norm of the bidiagonal form.
    bool negligible(double x) const { return std::fabs(x) + norm_ == norm_; }

    // Householder reflections alternately from the left (column i below the
    // diagonal) and from the right (row i right of the superdiagonal); the
    // diagonal lands in w, the superdiagonal in e (e[0] = 0).
    void bidiagonalise() {
        norm_ = 0.0;
        Reflector row;
        for (int i = 0; i < m_; ++i) {
            const int l = i + 1;
            e_[i] = row.scale * row.g;
            const Reflector column = reflector(&A(i, i), m_, n_ - i);
            if (column.scale != 0.0) {
                for (int j = l; j < m_; ++j) {
                    double dot = 0.0;
                    for (int k = i; k < n_; ++k) dot += A(k, i) * A(k, j);
                    const double factor = dot / column.h;
                    for (int k = i; k < n_; ++k) A(k, j) += factor * A(k, i);
                }
                rescale(&A(i, i), m_, n_ - i, column.scale);
            }
            w_[i] = column.scale * column.g;
            row = Reflector{};
            if (i != m_ - 1) {
                row = reflector(&A(i, l), 1, m_ - l);
                if (row.scale != 0.0) {
                    for (int k = l; k < m_; ++k) e_[k] = A(i, k) / row.h;
                    for (int j = l; j < n_; ++j) {
                        double dot = 0.0;
                        for (int k = l; k < m_; ++k) dot += A(j, k) * A(i, k);
                        for (int k = l; k < m_; ++k) A(j, k) += dot * e_[k];
                    }
                    rescale(&A(i, l), 1, m_ - l, row.scale);
                }
            }
            const double rowNorm = std::fabs(w_[i]) + std::fabs(e_[i]);
            if (rowNorm > norm_) norm_ = rowNorm;
        }
    }

    // V from the right-hand reflections, stored in the rows of a.
    void accumulateRight() {
        double g = 0.0;
        int l = m_;
        for (int i = m_ - 1; i >= 0; --i) {
            if (i < m_ - 1) {
                if (g != 0.0) {
                    // Two divisions to avoid an underflow of A(i, l) * g.
                    for (int j = l; j < m_; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
                    for (int j = l; j < m_; ++j) {
                        double dot = 0.0;
                        for (int k = l; k < m_; ++k) dot += A(i, k) * V(k, j);
                        for (int k = l; k < m_; ++k) V(k, j) += dot * V(k, i);
                    }
                }
                for (int j = l; j < m_; ++j) V(i, j) = V(j, i) = 0.0;
            }
            V(i, i) = 1.0;
            g = e_[i];
            l = i;
        }
    }

    // U in place of a, from the left-hand reflections in its columns.
    void accumulateLeft() {
        for (int i = m_ - 1; i >= 0; --i) {
            const int l = i + 1;
            double g = w_[i];
            for (int j = l; j < m_; ++j) A(i, j) = 0.0;
            if (g != 0.0) {
                g = 1.0 / g;
                for (int j = l; j < m_; ++j) {
                    double dot = 0.0;
                    for (int k = l; k < n_; ++k) dot += A(k, i) * A(k, j);
                    const double factor = (dot / A(i, i)) * g;
                    for (int k = i; k < n_; ++k) A(k, j) += factor * A(k, i);
                }
                for (int j = i; j < n_; ++j) A(j, i) *= g;
            } else {
                for (int j = i; j < n_; ++j) A(j, i) = 0.0;
            }
            A(i, i) += 1.0;
        }
    }

    // Column rotation of U (or V, with rows rows): columns p and q become
    // p c + q s and q c - p s.
    static void rotate(double *matrix, int rows, int stride, int p, int q, double c, double s) {
        for (int r = 0; r < rows; ++r) {
            double *row = matrix + std::ptrdiff_t(r) * stride;
            const double x = row[p];
            const double y = row[q];
            row[p] = x * c + y * s;
            row[q] = y * c - x * s;
        }
    }

    // The first l of k, k - 1, ..., 1 whose superdiagonal e[l] is negligible
    // (0 when none: e[0] is 0 by construction and not tested, so the search
    // never reaches before the first column); cancel tells that w[l - 1]
    // was negligible first, so e[l] must be chased out by rotations.
    int splitPoint(int k, bool &cancel) const {
        for (int l = k; l > 0; --l) {
            if (negligible(e_[l])) {
                cancel = false;
                return l;
            }
            if (negligible(w_[l - 1])) {
                cancel = true;
                return l;
            }
        }
        cancel = false;
        return 0;
    }

    // Zeroes e[l] (w[l - 1] is negligible) by rotations from the left.
    void cancelSuperdiagonal(int l, int k) {
        const int nm = l - 1;
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
            const double f = s * e_[i];
            e_[i] = c * e_[i];
            if (negligible(f)) break;
            const double g = w_[i];
            double h = hypotenuse(f, g);
            w_[i] = h;
            h = 1.0 / h;
            c = g * h;
            s = -f * h;
            rotate(a_, n_, m_, nm, i, c, s);
        }
    }

    // One implicit-shift QR sweep over the block l..k, the shift taken from
    // the trailing 2 x 2 minor.
    void qrSweep(int l, int k) {
        double x = w_[l];
        const int nm = k - 1;
        double y = w_[nm];
        double z = w_[k];
        double g = e_[nm];
        double h = e_[k];
        double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
        g = hypotenuse(f, 1.0);
        f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
        double c = 1.0, s = 1.0;
        for (int j = l; j <= nm; ++j) {
            const int i = j + 1;
            g = e_[i];
            y = w_[i];
            h = s * g;
            g = c * g;
            z = hypotenuse(f, h);
            e_[j] = z;
            c = f / z;
            s = h / z;
            f = x * c + g * s;
            g = g * c - x * s;
            h = y * s;
            y *= c;
            rotate(v_, m_, m_, j, i, c, s);
            z = hypotenuse(f, h);
            w_[j] = z;
            if (z != 0.0) {
                z = 1.0 / z;
                c = f * z;
                s = h * z;
            }
            f = c * g + s * y;
            x = c * y - s * g;
            rotate(a_, n_, m_, j, i, c, s);
        }
        e_[l] = 0.0;
        e_[k] = f;
        w_[k] = x;
    }

    // Singular values from the last to the first.
    void diagonalise() {
        for (int k = m_ - 1; k >= 0; --k) {
            for (int sweep = 0;; ++sweep) {
                bool cancel = false;
                const int l = splitPoint(k, cancel);
                if (cancel) cancelSuperdiagonal(l, k);
                if (l == k) {
                    if (w_[k] < 0.0) {
                        w_[k] = -w_[k];
                        for (int j = 0; j < m_; ++j) V(j, k) = -V(j, k);
                    }
                    break;
                }
                if (sweep == kMaxQrSweeps) break;
                qrSweep(l, k);
            }
        }
    }

    double *a_;
    double *v_;
    double *w_;
    double *e_;
    int n_;
    int m_;
    double norm_ = 0.0;
};

} // namespace

void singularValueDecomposition(double *a, int n, int m, double *w, double *v, double *scratch) {
    if (a == nullptr || w == nullptr || v == nullptr || scratch == nullptr || m < 1 || n < m) return;
    Decomposition(a, n, m, w, v, scratch).run();
}

} // namespace tarvik
