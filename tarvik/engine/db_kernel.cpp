#include "engine/db_kernel.hpp"

#include <cstring>

namespace tarvik {

namespace {
// ln 2 split so that e x kLn2Hi is exact for every exponent.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
// Added to a mantissa field, carries into bit 52 exactly when the mantissa
// is at least that of sqrt(2) (0x6a09e667f3bcd).
constexpr uint64_t kSqrt2Carry = 0x0010000000000000ULL - 0x0006a09e667f3bcdULL;
// ln(1 + f) = 2 atanh(s), s = f / (2 + f): coefficients of the odd series.
constexpr double kLg1 = 6.666666666666735130e-01;
constexpr double kLg2 = 3.999999999940941908e-01;
constexpr double kLg3 = 2.857142874366239149e-01;
constexpr double kLg4 = 2.222219843214978396e-01;
constexpr double kLg5 = 1.818357216161805012e-01;
constexpr double kLg6 = 1.531383769920937332e-01;
constexpr double kLg7 = 1.479819860511658591e-01;
constexpr uint64_t kMantissaBits = 0x000fffffffffffffULL;
constexpr uint64_t kExponentOfOne = 0x3ff0000000000000ULL;
// The bits of 2^52: or-ed with a small integer they give 2^52 + it.
constexpr uint64_t kTwoTo52Bits = 0x4330000000000000ULL;
constexpr double kTwoTo52PlusBias = 4503599627371519.0; // 2^52 + 1023

inline double bitsToDouble(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// x = 2^e m with m in [sqrt(2)/2, sqrt(2)), split in integer arithmetic
// only (no compare, no branch, no call), so that loops over it vectorise.
inline double lnInline(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t mantissa = bits & kMantissaBits;
    const uint64_t above = (mantissa + kSqrt2Carry) >> 52; // 1: halve m, raise e
    const double e = bitsToDouble(((bits >> 52) + above) | kTwoTo52Bits) - kTwoTo52PlusBias;
    const double m = bitsToDouble(mantissa | (kExponentOfOne - (above << 52)));
    const double f = m - 1.0;
    const double halfSquare = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double odd = w * (kLg2 + w * (kLg4 + w * kLg6));
    const double even = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    const double r = even + odd;
    return e * kLn2Hi - ((halfSquare - (s * (halfSquare + r) + e * kLn2Lo)) - f);
}
} // namespace

double lnNormal(double x) { return lnInline(x); }

// On x86-64 also built for AVX2 (four values per instruction instead of
// two), chosen at load time when the processor has it; the same IEEE
// operations per value (no fused multiply-add), so the same results.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void levelsInDb(double *v, int64_t n, double factor, double offset) {
    // Four independent values per pass, written out: the compiler
    // vectorises them (also at -O2) and overlaps two dependency chains.
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double a = lnInline(v[i]), b = lnInline(v[i + 1]);
        const double c = lnInline(v[i + 2]), d = lnInline(v[i + 3]);
        v[i] = factor * a + offset;
        v[i + 1] = factor * b + offset;
        v[i + 2] = factor * c + offset;
        v[i + 3] = factor * d + offset;
    }
    for (; i < n; ++i) v[i] = factor * lnInline(v[i]) + offset;
}

} // namespace tarvik
