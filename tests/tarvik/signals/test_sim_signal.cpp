// The simulated signal through its export: the tone's frequency and level
// from a direct DFT, noise bounds, burst runs, inversion and offset shifts
// against direct formulas, refused calls, bounded copies and the two
// process-wide vectors.
#include "engine/library_state.hpp"
#include "engine/vector_store.hpp"
#include "signals/sim_signal.hpp"
#include "tarvik.h"
#include "tarvik_testing.hpp"
#include "testing.hpp"

#include <support/random15.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

using tarviktest::CountingHeap;
using Complex = std::complex<double>;

namespace {

// Far outside anything the tests' scales can produce, and exactly representable in binary, so
// untouched elements can be compared with EXPECT_EQ.
constexpr double kSentinel = -777.25;
constexpr long double kTwoPiL = 6.283185307179586476925286766559L;

// |X(k)| of the direct DFT, in long double, for every bin k.
std::vector<double> dftMagnitudes(const std::vector<Complex> &z) {
    // The phase of term (k, i) only matters modulo n, so one table of n cosines and sines serves
    // every bin. The cost is still n squared, which limits the lengths worth testing.
    const size_t n = z.size();
    std::vector<long double> c(n), s(n);
    for (size_t i = 0; i < n; ++i) {
        c[i] = cosl(-kTwoPiL * (long double)i / (long double)n);
        s[i] = sinl(-kTwoPiL * (long double)i / (long double)n);
    }
    std::vector<double> mag(n);
    for (size_t k = 0; k < n; ++k) {
        long double re = 0.0L, im = 0.0L;
        for (size_t i = 0; i < n; ++i) {
            // Reducing the product keeps the index inside the tables: for n = 1000, k = 250 and i
            // = 5 the product 1250 becomes 250.
            const size_t t = (k * i) % n;
            // Complex product of the sample with c + js. The minus sign of the forward transform
            // is already in the tables.
            re += z[i].real() * c[t] - z[i].imag() * s[t];
            im += z[i].real() * s[t] + z[i].imag() * c[t];
        }
        mag[k] = double(sqrtl(re * re + im * im));
    }
    return mag;
}

// The tests fill this by position, so the order of the fields matters. Trailing fields left out
// keep their defaults, which mean no inversion, no offset and no burst.
struct Call {
    double frequency = 250e3;
    double sampleRate = 1e6;
    bool complex = false;
    int count = 8;
    double scale = 1.0;
    bool inverted = false;
    double offset = 0.0;
    int burst = 0;
};

// Holds what a call left behind, with the guards removed. Elements the export did not write still
// contain kSentinel.
struct Output {
    std::vector<double> out, out2;
    std::vector<Complex> pairs() const {
        std::vector<Complex> z;
        // Reads the doubles as interleaved real and imaginary parts. The i + 1 bound drops an
        // unpaired last element and handles an empty output.
        for (size_t i = 0; i + 1 < out.size(); i += 2) z.emplace_back(out[i], out[i + 1]);
        return z;
    }
    std::vector<Complex> pairs2() const {
        std::vector<Complex> z;
        for (size_t i = 0; i + 1 < out2.size(); i += 2) z.emplace_back(out2[i], out2[i + 1]);
        return z;
    }
};

// One call with outputs of exactly the documented room (+2 guard doubles).
Output generate(const Call &c, bool withOut2 = true) {
    // A count of zero or less gives no room at all. Without the clamp, -4 would convert to a huge
    // size_t.
    const size_t room = size_t(c.count > 0 ? c.count : 0) * (c.complex ? 2 : 1);
    Output o;
    // The two extra doubles also keep data() non-null when room is 0, so refused counts are not
    // mistaken for a null out.
    o.out.assign(room + 2, kSentinel);
    o.out2.assign(room + 2, kSentinel);
    genSimSignal(o.out.data(), c.frequency, c.sampleRate, c.complex ? 1 : 0, c.count, c.scale, c.inverted ? 1 : 0,
                 c.offset, withOut2 ? o.out2.data() : nullptr, c.burst);
    // An overrun shows up here in every test that calls generate. A real call of 8, for instance,
    // must leave elements 8 and 9 alone.
    EXPECT_EQ(o.out[room], kSentinel);
    EXPECT_EQ(o.out[room + 1], kSentinel);
    EXPECT_EQ(o.out2[room], kSentinel);
    o.out.resize(room);
    o.out2.resize(room);
    return o;
}

// Each test starts with both process-wide vectors present and the random sequence at a fixed
// point, and leaves neither vector to the next test.
class SimSignal : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever an earlier test elsewhere in the process may have left, so sizes and
        // buffers do not carry over.
        tarvik::releaseSimulatedSignal();
        // Both vectors exist from here on, so a seed gives the same values
        // to every later call of a test.
        generate(Call{250e3, 1e6, true, 4, 1.0, false, 1e3, 0});
        // Seeding comes after the warm-up call, since that call draws random values itself.
        support::seedRand15(20240611u);
    }
    void TearDown() override { tarvik::releaseSimulatedSignal(); }
};

// The bin is the truncated frequency in thousandths times count / 1000. For -200 kHz at 1 MHz and
// 500 samples this is -200 x 0.5 = -100.
struct ToneCase {
    const char *name;
    double frequency, sampleRate;
    bool complex;
    int count;
    int bin; // expected DFT bin (cycles per count samples)
};

// GoogleTest finds this overload by its name and argument type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ToneCase &c, std::ostream *os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SimSignalTones : public SimSignal, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(SimSignalTones, ToneAtTheQuantisedFrequencyWithItsLevel) {
    const ToneCase c = GetParam();
    const double scale = 2.5;
    const Output o = generate(Call{c.frequency, c.sampleRate, c.complex, c.count, scale, false, 0.0, 0});
    std::vector<Complex> z;
    if (c.complex) {
        z = o.pairs();
    } else {
        // A real output becomes pairs with zero imaginary parts, so one DFT serves both modes.
        for (double v : o.out) z.emplace_back(v, 0.0);
    }
    const std::vector<double> mag = dftMagnitudes(z);
    // Level: 0.3 x scale, as a full-height line (complex) or two half-height
    // lines (real); every other bin far below.
    const double line = 0.3 * scale * c.count * (c.complex ? 1.0 : 0.5);
    // The remainder keeps the sign in C++, so -100 of 500 needs the added count to land on bin
    // 400.
    const int bin = (c.bin % c.count + c.count) % c.count;
    EXPECT_NEAR(mag[bin], line, 0.005 * line) << c.name;
    for (int k = 0; k < c.count; ++k) {
        // A real tone has an equal line at the negative frequency: bin 250 of 1000 is mirrored at
        // 750.
        const bool mirror = !c.complex && k == (c.count - bin) % c.count;
        if (k != bin && !mirror) {
            // Each case fits a whole number of cycles into count samples, so there is no leakage
            // and only noise and jitter remain in the other bins.
            EXPECT_LT(mag[k], 1e-3 * line) << c.name << " bin " << k;
        }
    }
}

// The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Tones, SimSignalTones,
    ::testing::Values(ToneCase{"quarterRate", 250e3, 1e6, false, 1000, 250},
                      ToneCase{"quantisedDown", 123.4e3, 1e6, false, 1000, 123},
                      ToneCase{"truncatedNotRounded", 1.9999e3, 1e6, true, 1000, 1},
                      ToneCase{"negativeComplex", -200e3, 1e6, true, 500, -100},
                      ToneCase{"otherRate", 7.3e6, 20e6, true, 1000, 365}),
    [](const ::testing::TestParamInfo<ToneCase> &info) { return std::string(info.param.name); });

TEST_F(SimSignal, QuarterRateSineHasFourSamplesPerPeriod) {
    const double scale = 3.0;
    const Output o = generate(Call{250e3, 1e6, false, 8, scale, false, 0.0, 0});
    // Quarter-period steps: x[i + 2] = -x[i], and two neighbours are the
    // sine and cosine of one phase (noise +-0.0003 x scale, jitter far less).
    for (int i = 0; i + 2 < 8; ++i) EXPECT_NEAR(o.out[i + 2], -o.out[i], 0.0007 * scale) << i;
    // Noise can move the radius by at most 0.0003 x sqrt(2), about 0.00042 x scale.
    for (int i = 0; i + 1 < 8; ++i) EXPECT_NEAR(std::hypot(o.out[i], o.out[i + 1]), 0.3 * scale, 0.0007 * scale) << i;
}

TEST_F(SimSignal, QuantisedToAThousandthOfTheRate) {
    // 1.0005 kHz at 1 MHz is generated at 1 kHz: the mean phase step of the
    // complex tone (jitter averages out to ~4e-8 cycles) tells 0.001 from
    // 0.0010005.
    const int n = dsptest::kEmulated ? 8000 : 20000;
    const Output o = generate(Call{1.0005e3, 1e6, true, n, 1.0, false, 0.0, 0});
    const std::vector<Complex> z = o.pairs();
    double turns = 0.0;
    // The product with the conjugate gives the phase step alone. At about a thousandth of a turn
    // it stays far from the wrap at half a turn, so the steps can be summed without unwrapping.
    for (int i = 1; i < n; ++i) turns += std::arg(z[i] * std::conj(z[i - 1]));
    const double cycles = turns / (double(kTwoPiL) * (n - 1));
    // The tolerance widens for shorter runs: 8000 samples give about 3.2e-7, still less than the
    // 5e-7 between the two candidate frequencies.
    EXPECT_NEAR(cycles, 0.001, 2e-7 * std::sqrt(20000.0 / n));
}

TEST_F(SimSignal, AtOrBeyondHalfTheRateOnlyNoise) {
    // Covers exactly half the rate, a negative frequency beyond it and an infinite one. Each call
    // yields 2000 doubles, so the statistics below hold equally for all three.
    for (const Call c : {Call{500e3, 1e6, false, 2000, 2.0}, Call{-600e3, 1e6, true, 1000, 2.0},
                         Call{HUGE_VAL, 1e6, false, 2000, 2.0}}) {
        const Output o = generate(c);
        double peak = 0.0, sum = 0.0;
        for (double v : o.out) {
            peak = std::fmax(peak, std::fabs(v));
            sum += v;
        }
        // Noise 10 means 10e-4 to either side, times the level 0.3 and the scale. The tiny factor
        // only absorbs rounding.
        EXPECT_LE(peak, 0.0003 * c.scale * (1 + 1e-12)) << c.frequency;
        EXPECT_GT(peak, 0.00029 * c.scale) << c.frequency; // uniform over the whole range
        // The mean of 2000 uniform values has a standard deviation of about 1.3 % of the peak, so
        // a limit of 10 % catches a bias without failing by chance.
        EXPECT_LT(std::fabs(sum / double(o.out.size())), 0.00003 * c.scale);
    }
}

TEST_F(SimSignal, BurstsAlternateRunsOfTheGivenLength) {
    // At 2.5 MHz the noise grows to 40 x 2e-4 peak-to-peak (x 0.3 x scale).
    for (unsigned seed : {1u, 77u, 4242u}) {
        support::seedRand15(seed);
        const int b = 100;
        const Output o = generate(Call{50e3, 2.5e6, true, 1000, 1.0, false, 0.0, b});
        const std::vector<Complex> z = o.pairs();
        std::vector<int> runs;
        std::vector<bool> kinds;
        double offPeak = 0.0;
        for (size_t i = 0; i < z.size(); ++i) {
            // Half the tone's level of 0.3, far above the off noise of at most 0.0012 per
            // component.
            const bool on = std::abs(z[i]) > 0.15;
            if (on) {
                // Noise of 0.004 in both components shifts the magnitude by at most about 0.57 %,
                // within the 0.9 % allowed.
                EXPECT_NEAR(std::abs(z[i]), 0.3, 0.3 * 0.009) << i;
            } else {
                offPeak = std::fmax(offPeak, std::fmax(std::fabs(z[i].real()), std::fabs(z[i].imag())));
            }
            // runs and kinds grow together, one entry per run. The empty check has to come first
            // because kinds.back() needs an element.
            if (runs.empty() || kinds.back() != on) {
                runs.push_back(0);
                kinds.push_back(on);
            }
            ++runs.back();
        }
        // A first run of 101 leaves 899 samples, enough for eight full runs, hence at least nine
        // in all. This is an ASSERT because the checks below index into the runs.
        ASSERT_GE(runs.size(), 9u) << seed;
        EXPECT_TRUE(kinds[0]) << seed; // a burst is on first
        EXPECT_GE(runs[0], 1);
        EXPECT_LE(runs[0], b + 1);
        // The first run has a random length and the last one is cut off by the end of the output,
        // so only those between must match the burst exactly.
        for (size_t r = 1; r + 1 < runs.size(); ++r) EXPECT_EQ(runs[r], b) << seed << " run " << r;
        EXPECT_LE(runs.back(), b);
        EXPECT_LE(offPeak, 0.3 * 40 * 1e-4 * (1 + 1e-12));
        // A peak close to the bound shows that the noise really grew to 40. At the 1 MHz figures
        // it would stay below this.
        EXPECT_GT(offPeak, 0.3 * 39.5 * 1e-4);
    }
}

TEST_F(SimSignal, InversionConjugatesComplexOutputOnly) {
    for (bool complex : {true, false}) {
        Call c{123e3, 1e6, complex, 64, 1.5};
        support::seedRand15(9u);
        const Output plain = generate(c);
        // The same seed gives both calls identical noise and jitter, so the outputs can be
        // compared exactly; negation adds no rounding.
        support::seedRand15(9u);
        c.inverted = true;
        const Output inverted = generate(c);
        for (size_t i = 0; i < plain.out.size(); ++i) {
            const bool imaginary = complex && i % 2 == 1;
            EXPECT_EQ(inverted.out[i], imaginary ? -plain.out[i] : plain.out[i]) << i;
        }
    }
}

TEST_F(SimSignal, OffsetShiftsUpIntoOutAndDownIntoOut2) {
    const double rate = 1e6, offset = 37.5e3;
    for (bool inverted : {false, true}) {
        for (bool complex : {true, false}) {
            Call c{123e3, rate, complex, 96, 2.0, inverted, 0.0};
            // Plain and shifted output must come from the same random sequence, otherwise noise
            // would swamp the 1e-12 tolerance.
            support::seedRand15(31u);
            const Output plain = generate(c);
            EXPECT_EQ(plain.out2, std::vector<double>(plain.out2.size(), kSentinel)); // no offset: out2 untouched
            support::seedRand15(31u);
            c.offset = offset;
            const Output shifted = generate(c);
            // The unshifted signal as pairs (a real one has zero imaginary parts).
            std::vector<Complex> z;
            for (int k = 0; k < c.count; ++k) {
                z.push_back(complex ? Complex(plain.out[2 * k], plain.out[2 * k + 1]) : Complex(plain.out[k], 0.0));
            }
            // Inversion reverses the shift's direction.
            const long double nu = (inverted ? -offset : offset) / rate;
            std::vector<Complex> up, down;
            for (int k = 0; k < c.count; ++k) {
                const long double a = kTwoPiL * nu * k;
                // Multiplying by e^(ja) moves the signal up, the conjugate below moves it down.
                // The offset is 0.0375 cycles per sample and is not truncated to thousandths as
                // the tone is: 0.037 would be off by 0.0475 turns at sample 95.
                up.push_back(z[k] * Complex(double(cosl(a)), double(sinl(a))));
                down.push_back(z[k] * Complex(double(cosl(a)), -double(sinl(a))));
            }
            // Real mode delivers the first count doubles of the shifted pairs.
            const int doubles = complex ? 2 * c.count : c.count;
            for (int i = 0; i < doubles; ++i) {
                // Element i belongs to pair i / 2, with the imaginary part at odd i. In real mode
                // the 96 doubles therefore cover only pairs 0 to 47.
                const Complex &u = up[i / 2], &d = down[i / 2];
                EXPECT_NEAR(shifted.out[i], i % 2 ? u.imag() : u.real(), 1e-12) << inverted << complex << i;
                EXPECT_NEAR(shifted.out2[i], i % 2 ? d.imag() : d.real(), 1e-12) << inverted << complex << i;
            }
        }
    }
    // Without out2 the shift still reaches out.
    const Output only = generate(Call{123e3, rate, true, 16, 1.0, false, offset}, false);
    EXPECT_NE(only.out[0], kSentinel);
}

TEST_F(SimSignal, NothingIsWrittenForRefusedCalls) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rates that are zero, negative, NaN or infinite, then counts of zero and below. The count
    // rows carry an offset so that out2 would be in use as well.
    for (const Call c : {Call{1e3, 0.0, true, 8}, Call{1e3, -1e6, false, 8}, Call{1e3, nan, true, 8},
                         Call{1e3, HUGE_VAL, true, 8}, Call{1e3, 1e6, true, 0, 1.0, false, 5e3},
                         Call{1e3, 1e6, false, -4, 1.0, false, 5e3}}) {
        const Output o = generate(c);
        // For the refused counts both vectors are empty here, and the guard checks inside generate
        // are what would detect a write.
        EXPECT_EQ(o.out, std::vector<double>(o.out.size(), kSentinel)) << c.sampleRate << " " << c.count;
        EXPECT_EQ(o.out2, std::vector<double>(o.out2.size(), kSentinel));
    }
    // A null out: nothing at all, out2 included.
    std::vector<double> out2(16, kSentinel);
    // The call is otherwise valid and has an offset, so the null out alone must stop the write to
    // out2.
    genSimSignal(nullptr, 1e3, 1e6, 1, 8, 1.0, 0, 5e3, out2.data(), 0);
    EXPECT_EQ(out2, std::vector<double>(16, kSentinel));
}

TEST_F(SimSignal, CopiesStopAtTheVectorAndTheRestIsZeroed) {
    // Leaves both vectors sized for 8 pairs, so the 64 pairs below need new memory.
    generate(Call{1e3, 1e6, true, 8, 1.0, false, 5e3});
    {
        CountingHeap heap(0); // the growth to 64 pairs fails
        const Output o = generate(Call{1e3, 1e6, true, 64, 1.0, false, 5e3});
        // A failed growth leaves the vector empty, so there is nothing to copy and all 128 doubles
        // are zeroed. Stale samples or untouched elements would both fail here.
        EXPECT_EQ(o.out, std::vector<double>(128, 0.0));
        EXPECT_EQ(o.out2, std::vector<double>(128, 0.0));
        const Output real = generate(Call{1e3, 1e6, false, 40, 1.0, false, 0.0});
        EXPECT_EQ(real.out, std::vector<double>(40, 0.0));
    }
    const Output o = generate(Call{1e3, 1e6, true, 64, 1.0, false, 5e3});
    // The last of the 64 pairs carries the tone again, so the copy reaches the end once memory is
    // available.
    EXPECT_NEAR(std::abs(Complex(o.out[126], o.out[127])), 0.3, 0.001);
}

TEST_F(SimSignal, RepeatedCallsReuseTheVectors) {
    // These two calls bring both vectors to their largest size in either mode before counting
    // starts.
    generate(Call{1e3, 1e6, false, 256, 1.0, false, 4e3});
    generate(Call{1e3, 1e6, true, 256, 1.0, false, 4e3});
    CountingHeap heap;
    // None of these needs more than the 512 doubles already held. The noise call asks for twice
    // its count, 2 x 128 = 256.
    for (const Call c : {Call{1e3, 1e6, true, 256, 1.0, true, 4e3}, Call{2e3, 1e6, false, 200, 1.0, false, 4e3},
                         Call{900e3, 1e6, true, 128}, Call{3e3, 1e6, true, 256, 1.0, false, 0.0, 10}}) {
        generate(c);
    }
    // Refused requests are added so that an attempt to allocate counts even if it got nothing.
    EXPECT_EQ(heap.obtained() + heap.failed(), 0);
}

TEST_F(SimSignal, TwoRegisteredVectorsReleasedWithTheProcessState) {
    // Both exist already because the call in SetUp had an offset.
    const tarvik::SignalVec *signal = tarvik::simulatedSignalVector();
    const tarvik::DspVector *copy = tarvik::simulatedSignalCopy();
    ASSERT_NE(signal, nullptr);
    ASSERT_NE(copy, nullptr);
    const tarvik::VectorRegistry &registry = tarvik::vectorRegistry();
    ASSERT_GE(signal->registryIndex(), 0);
    ASSERT_GE(copy->registryIndex(), 0);
    EXPECT_STREQ(registry.entry(signal->registryIndex()).name, "SimSigVec");
    EXPECT_STREQ(registry.entry(copy->registryIndex()).name, "SimSigVec2");
    // The index is saved now because signal must not be dereferenced after the release.
    const int signalEntry = signal->registryIndex();

    tarvik::releaseProcessState();
    EXPECT_EQ(tarvik::simulatedSignalVector(), nullptr);
    EXPECT_EQ(tarvik::simulatedSignalCopy(), nullptr);
    // The registry slot has to be cleared along with the vector, or it would keep pointing at a
    // destroyed object.
    EXPECT_EQ(registry.entry(signalEntry).store, nullptr);
    // Without an offset only "SimSigVec" comes back.
    const Output o = generate(Call{1e3, 1e6, true, 16});
    EXPECT_NE(o.out[0], kSentinel);
    EXPECT_NE(tarvik::simulatedSignalVector(), nullptr);
    EXPECT_EQ(tarvik::simulatedSignalCopy(), nullptr);
}

} // namespace
