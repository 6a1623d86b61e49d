// ProgressVector: appending within the room, limits, hand-over as floats.
#include "engine/progress_vector.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tarvik::DspVector;
using tarvik::ProgressVector;
using tarviktest::setValues;
using tarviktest::values;
using Doubles = std::vector<double>;

namespace {

// Exercises a trace of fixed size that is filled by appending source vectors and read out as
// floats. Appending moves the last filled index, which starts at -1, and delivering moves a
// separate count, so the pending points are those filled but not yet handed out. Limits act while
// values are being stored, so they have to be set before the append. A reset takes both positions
// back to the start.
TEST(ProgressVector, StartsEmptyAndLabelled) {
    ProgressVector trace(8, false);
    EXPECT_EQ(trace.points(), 8);
    EXPECT_EQ(trace.lastFilled(), -1);
    EXPECT_EQ(trace.filledCount(), 0);
    EXPECT_EQ(trace.pendingCount(), 0);
    EXPECT_EQ(trace.lowerLimit(), 0.0);
    EXPECT_EQ(trace.upperLimit(), 0.0);
}

TEST(ProgressVector, AppendStopsAtTheRoomAndReportsTheCut) {
    ProgressVector trace(6, false);
    DspVector first, second;
    setValues(first, {1, 2});
    setValues(second, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_TRUE(trace.append(first));
    EXPECT_FALSE(trace.append(second)); // room for 4
    EXPECT_EQ(trace.lastFilled(), 5);
    EXPECT_EQ(values(trace), (Doubles{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(trace.append(first)); // full
    EXPECT_EQ(trace.lastFilled(), 5);
    trace.reset();
    // The source holds 10 values, so a selection of 5 from index 8 finds only 11 and 12. The
    // append returns false although the trace has room for 6, so false means points were lost on
    // either side.
    second.select(8, 5); // runs past the source: only what it holds
    EXPECT_FALSE(trace.append(second));
    EXPECT_EQ(trace.filledCount(), 2);
    EXPECT_EQ(values(trace)[1], 12.0);
}

TEST(ProgressVector, AppendNeedsRealVectors) {
    ProgressVector trace(4, false);
    DspVector pairs(2, true);
    EXPECT_FALSE(trace.append(pairs));
    EXPECT_EQ(trace.filledCount(), 0);
}

TEST(ProgressVector, LimitsReplaceValuesOutsideByZero) {
    struct Case {
        double lower, upper;
        Doubles in, stored;
    };
    // A value equal to a limit is kept, as -10 is in the last row, and NaN becomes 0. With both
    // limits 0 there is no upper bound: 1e300 is stored while -1 becomes 0. With -10 and 0 the
    // upper limit does apply, so 5 becomes 0.
    const Case cases[] = {
        {-500.0, 500.0, {600.0, -600.0, 499.0, -499.0, NAN}, {0, 0, 499, -499, 0}},
        {0.0, 0.0, {-1.0, 1e300, 0.0, NAN, 3.0}, {0, 1e300, 0, 0, 3}},
        {-10.0, 0.0, {5.0, -5.0, -11.0, 0.0, -10.0}, {0, -5, 0, 0, -10}},
    };
    for (const Case &c : cases) {
        ProgressVector trace(5, false);
        trace.setLimits(c.lower, c.upper);
        DspVector source;
        setValues(source, c.in);
        // Replacing values is not a cut: the append still returns true and each value keeps its
        // position.
        EXPECT_TRUE(trace.append(source));
        EXPECT_EQ(values(trace), c.stored) << c.lower << " " << c.upper;
    }
}

TEST(ProgressVector, DeliverHandsOutOnlyNewPoints) {
    ProgressVector trace(5, false);
    std::vector<float> host(5, -1.0f);
    DspVector part;
    setValues(part, {1.5, 2.5});
    trace.append(part);
    EXPECT_EQ(trace.pendingCount(), 2);
    EXPECT_EQ(trace.deliver(host.data()), 2);
    EXPECT_EQ(trace.deliver(host.data()), 0);
    EXPECT_EQ(host, (std::vector<float>{1.5f, 2.5f, -1, -1, -1}));
    setValues(part, {3.25});
    trace.append(part);
    EXPECT_EQ(trace.deliver(nullptr), 0); // refused; the point stays pending
    // The new point goes to its own trace index, 2, and not to the start of the array, so the host
    // must pass the same array each time.
    EXPECT_EQ(trace.deliver(host.data()), 1);
    EXPECT_EQ(host, (std::vector<float>{1.5f, 2.5f, 3.25f, -1, -1}));
    EXPECT_EQ(trace.delivered(), 3);
    trace.reset();
    EXPECT_EQ(trace.pendingCount(), 0);
    EXPECT_EQ(trace.delivered(), 0);
}

// The host's array may be shorter than the trace: nothing is written at or
// past its end (exact-size array under the address sanitizer), and those
// points count as delivered.
TEST(ProgressVector, DeliverStopsAtTheHostsLimit) {
    ProgressVector trace(8, false);
    std::vector<float> host(3, -1.0f);
    DspVector part;
    setValues(part, {1, 2, 3, 4, 5});
    trace.append(part);
    EXPECT_EQ(trace.deliver(host.data(), 3), 3);
    EXPECT_EQ(host, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(trace.pendingCount(), 0);
    setValues(part, {6});
    trace.append(part);
    EXPECT_EQ(trace.deliver(host.data(), 3), 0);
    EXPECT_EQ(trace.deliver(host.data(), -4), 0);
    // Five points from the first append and one from the second, though only three were ever
    // written.
    EXPECT_EQ(trace.delivered(), 6);
}

} // namespace
