// Reference transforms for the transform tests, in long double (plain
// double on targets where long double is double, still accurate enough
// for the bounds checked): a direct DFT and, for long inputs, a plain
// recursive decimation by the smallest prime factor (O(N·sum of factors)).
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace ref {

using LD = long double;
using LC = std::complex<long double>;

// e^(sign·2πi·k/n), k reduced exactly first.
inline LC root(int64_t k, int64_t n, int sign) {
    k %= n;
    if (k < 0) k += n;
    const LD pi = 3.141592653589793238462643383279502884L;
    const LD a = 2 * pi * LD(k) / LD(n);
    return LC(std::cos(a), sign * std::sin(a));
}

// Forward (sign -1) sums are scaled by 1/N, inverse (sign +1) unscaled.
inline std::vector<LC> direct(const std::vector<LC> &x, bool inverse) {
    const int64_t n = int64_t(x.size());
    const int sign = inverse ? 1 : -1;
    std::vector<LC> table(size_t(n > 0 ? n : 0));
    for (int64_t j = 0; j < n; ++j) table[size_t(j)] = root(j, n, sign);
    std::vector<LC> out(size_t(n > 0 ? n : 0));
    for (int64_t k = 0; k < n; ++k) {
        LC s = 0;
        for (int64_t i = 0; i < n; ++i) s += x[size_t(i)] * table[size_t((i * k) % n)];
        out[size_t(k)] = inverse ? s : s / LD(n);
    }
    return out;
}

namespace detail {
inline void recurse(const LC *x, int64_t n, int64_t stride, LC *out, const std::vector<LC> &table, int64_t top) {
    if (n == 1) {
        out[0] = x[0];
        return;
    }
    int64_t p = 2;
    while (n % p != 0) ++p;
    if (p == n) { // prime: direct sum
        for (int64_t k = 0; k < n; ++k) {
            LC s = 0;
            for (int64_t i = 0; i < n; ++i) s += x[i * stride] * table[size_t(((i * k) % n) * (top / n))];
            out[k] = s;
        }
        return;
    }
    const int64_t m = n / p;
    std::vector<LC> sub{};
    sub.resize(size_t(n));
    for (int64_t r = 0; r < p; ++r) recurse(x + r * stride, m, stride * p, sub.data() + r * m, table, top);
    for (int64_t k = 0; k < n; ++k) {
        LC s = 0;
        for (int64_t r = 0; r < p; ++r) s += sub[size_t(r * m + k % m)] * table[size_t(((r * k) % n) * (top / n))];
        out[k] = s;
    }
}
} // namespace detail

// Same sums as direct(), by recursion.
inline std::vector<LC> fast(const std::vector<LC> &x, bool inverse) {
    const int64_t n = int64_t(x.size());
    std::vector<LC> out(x.size());
    if (n == 0) return out;
    std::vector<LC> table{};
    table.resize(size_t(n));
    for (int64_t j = 0; j < n; ++j) table[size_t(j)] = root(j, n, inverse ? 1 : -1);
    detail::recurse(x.data(), n, 1, out.data(), table, n);
    if (!inverse)
        for (LC &v : out) v /= LD(n);
    return out;
}

// The direct sum for short inputs, the recursion for long ones.
inline std::vector<LC> dft(const std::vector<LC> &x, bool inverse) {
    return x.size() <= 2048 ? direct(x, inverse) : fast(x, inverse);
}

// max |a - b| / max |b|.
template <class A> double relError(const A &a, const std::vector<LC> &b) {
    LD err = 0, mag = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        LC d = LC(LD(a[i].real()), LD(a[i].imag())) - b[i];
        err = std::max(err, std::abs(d));
        mag = std::max(mag, std::abs(b[i]));
    }
    return mag > 0 ? double(err / mag) : double(err);
}

inline std::vector<std::complex<double>> randomComplex(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::complex<double>> v(n);
    for (auto &c : v) c = {u(gen), u(gen)};
    return v;
}

inline std::vector<double> randomReal(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (auto &c : v) c = u(gen);
    return v;
}

inline std::vector<LC> widen(const std::vector<std::complex<double>> &v) {
    return std::vector<LC>(v.begin(), v.end());
}
inline std::vector<LC> widen(const std::vector<double> &v) { return std::vector<LC>(v.begin(), v.end()); }

inline double bound(double base, int64_t n) {
    double l = std::log2(double(n));
    return base * (l > 1 ? l : 1);
}

} // namespace ref
