// The curve-fit exports: the documented examples, what a failed or refused
// request leaves in force, the object's capacities and lifetime, and that
// fits within the capacities allocate nothing (buffer heap and operator new).
#include "engine/library_state.hpp"
#include "failing_new.hpp" // counts every operator new of this program
#include "fit/curve_fit.hpp"
#include "tarvik.h"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using tarviktest::CountingHeap;

namespace {

class CurveFitExports : public ::testing::Test {
protected:
    void SetUp() override { purgeCurveFitResources(); }
    void TearDown() override { purgeCurveFitResources(); }

    static void fit(const std::vector<double> &x, const std::vector<double> &y, int order) {
        performCurveFit(unsigned(x.size()), x.data(), y.data(), order);
    }
    // Centre and the written coefficients; slots past them keep the marker.
    static std::vector<double> coefficients(double &centre, int room = 8) {
        std::vector<double> c(room, kUntouched);
        centre = kUntouched;
        coefficientsOfCurveFit(&centre, c.data());
        while (!c.empty() && c.back() == kUntouched) c.pop_back();
        return c;
    }
    static constexpr double kUntouched = -12345.5;
};

// The three-point line, and its order-3 sequel that cannot be fitted.
TEST_F(CurveFitExports, LineThroughThreePointsThenAnOrderTooHigh) {
    const std::vector<double> x = {0, 1, 2}, y = {1, 3, 5};
    fit(x, y, 1);
    double centre;
    std::vector<double> c = coefficients(centre);
    EXPECT_DOUBLE_EQ(centre, 1.0);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], 3.0, 1e-12);
    EXPECT_NEAR(c[1], 2.0, 1e-12);
    EXPECT_NEAR(responseOfCurveFit(4.0), 9.0, 1e-12);

    const tarvik::CurveFit *object = tarvik::curveFitObject();
    fit(x, y, 3); // past the object's order capacity, but not fittable: the object stays
    EXPECT_EQ(tarvik::curveFitObject(), object);
    c = coefficients(centre);
    EXPECT_DOUBLE_EQ(centre, 1.0);
    ASSERT_EQ(c.size(), 4u); // reported order 3
    EXPECT_NEAR(c[0], 3.0, 1e-12);
    EXPECT_NEAR(c[1], 2.0, 1e-12);
    EXPECT_EQ(c[2], 0.0);
    EXPECT_EQ(c[3], 0.0);
    EXPECT_NEAR(responseOfCurveFit(4.0), 9.0, 1e-12);
}

TEST_F(CurveFitExports, ParabolaIsReproducedAboutTheCentreOfTheRange) {
    // 2 - 3x + x^2/2 = 2 + 3 (x - 6) + (x - 6)^2 / 2
    std::vector<double> x, y;
    for (double v = 3.0; v <= 9.0; v += 0.5) {
        x.push_back(v);
        y.push_back(2.0 - 3.0 * v + 0.5 * v * v);
    }
    fit(x, y, 2);
    double centre;
    const std::vector<double> c = coefficients(centre);
    EXPECT_DOUBLE_EQ(centre, 6.0);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 2.0, 1e-11);
    EXPECT_NEAR(c[1], 3.0, 1e-11);
    EXPECT_NEAR(c[2], 0.5, 1e-11);
    for (double v : {-10.0, 0.0, 4.25, 20.0}) EXPECT_NEAR(responseOfCurveFit(v), 2.0 - 3.0 * v + 0.5 * v * v, 1e-9);
}

// A failed fit after a lower-order one: the higher coefficients of an
// earlier fit are stale in storage and must not come back.
TEST_F(CurveFitExports, FailedFitKeepsTheLastFitNotStaleCoefficients) {
    std::vector<double> x(10), cubic(10), line(10);
    for (int i = 0; i < 10; ++i) {
        x[i] = i;
        cubic[i] = 1.0 - i + 0.5 * i * i - 0.25 * i * i * i;
        line[i] = 4.0 - 0.5 * i;
    }
    fit(x, cubic, 3);
    fit(x, line, 1);
    const std::vector<double> three = {0, 1, 2}, any = {7, 7, 7};
    fit(three, any, 3);
    double centre;
    const std::vector<double> c = coefficients(centre);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_DOUBLE_EQ(centre, 4.5);
    EXPECT_NEAR(c[0], 4.0 - 0.5 * 4.5, 1e-12);
    EXPECT_NEAR(c[1], -0.5, 1e-12);
    EXPECT_EQ(c[2], 0.0);
    EXPECT_EQ(c[3], 0.0);
    EXPECT_NEAR(responseOfCurveFit(20.0), 4.0 - 0.5 * 20.0, 1e-11);

    // A failed request of a lower order than the last fit leaves p(x) the
    // whole last fit too (the reported order only limits what is written).
    fit(x, cubic, 3);
    const std::vector<double> two = {0, 1};
    fit(two, two, 2);
    EXPECT_NEAR(responseOfCurveFit(12.0), 1.0 - 12.0 + 0.5 * 144.0 - 0.25 * 1728.0, 1e-8);
    EXPECT_EQ(coefficients(centre).size(), 3u);
}

TEST_F(CurveFitExports, RefusedRequestsChangeNothing) {
    const std::vector<double> x = {0, 1, 2, 4}, y = {1, 2, 2, 5};
    fit(x, y, 2);
    double centre;
    const std::vector<double> before = coefficients(centre);
    const double centreBefore = centre, responseBefore = responseOfCurveFit(3.3);
    const tarvik::CurveFit *object = tarvik::curveFitObject();
    const std::vector<double> big(20, 1.0);

    performCurveFit(4, x.data(), y.data(), -1);   // negative order
    performCurveFit(20, big.data(), big.data(), -5);
    performCurveFit(4, nullptr, y.data(), 1);      // null arrays
    performCurveFit(4, x.data(), nullptr, 1);
    EXPECT_EQ(tarvik::curveFitObject(), object);
    EXPECT_EQ(coefficients(centre), before);
    EXPECT_EQ(centre, centreBefore);
    EXPECT_EQ(responseOfCurveFit(3.3), responseBefore);

    // Null outputs: nothing written.
    std::vector<double> c(4, kUntouched);
    double ctr = kUntouched;
    coefficientsOfCurveFit(nullptr, c.data());
    coefficientsOfCurveFit(&ctr, nullptr);
    EXPECT_EQ(ctr, kUntouched);
    EXPECT_EQ(c, std::vector<double>(4, kUntouched));
}

TEST_F(CurveFitExports, AllXEqualGivesTheConstantAtTheMeanOfY) {
    const std::vector<double> x = {2.5, 2.5, 2.5}, y = {1, 4, 10};
    fit(x, y, 2);
    double centre;
    EXPECT_EQ(coefficients(centre), (std::vector<double>{5.0, 0.0, 0.0}));
    EXPECT_EQ(centre, 2.5);
    EXPECT_EQ(responseOfCurveFit(-100.0), 5.0);
}

TEST_F(CurveFitExports, NoObjectMeansZeroAndNothingWritten) {
    double centre;
    EXPECT_EQ(responseOfCurveFit(1.0), 0.0);
    EXPECT_TRUE(coefficients(centre).empty());
    EXPECT_EQ(centre, kUntouched);
    const std::vector<double> x = {0, 1}, y = {3, 5};
    fit(x, y, 1);
    EXPECT_NEAR(responseOfCurveFit(2.0), 7.0, 1e-12);
    purgeCurveFitResources();
    EXPECT_EQ(tarvik::curveFitObject(), nullptr);
    EXPECT_EQ(responseOfCurveFit(2.0), 0.0);
    EXPECT_TRUE(coefficients(centre).empty());
    purgeCurveFitResources(); // twice is harmless
}

TEST_F(CurveFitExports, TheObjectGrowsToTheLargerCapacitiesThenAllocatesNothing) {
    std::vector<double> x(100), y(100);
    for (int i = 0; i < 100; ++i) {
        x[i] = 0.01 * i;
        y[i] = std::exp(x[i]);
    }
    performCurveFit(10, x.data(), y.data(), 5);
    performCurveFit(100, x.data(), y.data(), 1); // more points, lower order
    const tarvik::CurveFit *object = tarvik::curveFitObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->maxOrder(), 5);
    EXPECT_EQ(object->maxCount(), 100);

    CountingHeap heap;
    const long newsBefore = dsptest::NewFailure::made;
    performCurveFit(100, x.data(), y.data(), 5);
    performCurveFit(50, x.data(), y.data(), 3);
    performCurveFit(3, x.data(), y.data(), 4); // not fittable
    performCurveFit(100, x.data(), y.data(), 0);
    double centre, c[6];
    coefficientsOfCurveFit(&centre, c);
    (void)responseOfCurveFit(0.5);
    EXPECT_EQ(dsptest::NewFailure::made - newsBefore, 0);
    EXPECT_EQ(heap.obtained() + heap.failed(), 0);
    EXPECT_EQ(tarvik::curveFitObject(), object);
    double sum = 0.0;
    for (double v : y) sum += v;
    EXPECT_NEAR(c[0], sum / 100.0, 1e-12);
}

TEST_F(CurveFitExports, RequestsPastTheCapsLeaveNoObjectOnEveryTarget) {
    const std::vector<double> x = {0, 1, 2}, y = {1, 3, 5};
    struct Request {
        unsigned count;
        int order;
    };
    // Design matrix 2^20 x 257, x vector past 2^28 doubles, count past INT_MAX.
    for (const Request r : {Request{1u << 20, 256}, Request{(1u << 28) + 1u, 0}, Request{0xFFFFFFFFu, 1}}) {
        fit(x, y, 1);
        CountingHeap heap;
        // The arrays are shorter than count: they must never be read.
        performCurveFit(r.count, x.data(), y.data(), r.order);
        EXPECT_EQ(tarvik::curveFitObject(), nullptr) << r.count;
        EXPECT_EQ(responseOfCurveFit(1.0), 0.0);
        EXPECT_EQ(heap.obtained() + heap.failed(), 0); // refused before the heap
    }
}

TEST_F(CurveFitExports, FailedCreationBehavesAsNoObject) {
    tarvik::vectorRegistry().takeFailureCount();
    {
        CountingHeap heap(3);
        const std::vector<double> x = {0, 1, 2}, y = {1, 3, 5};
        fit(x, y, 1);
        EXPECT_EQ(tarvik::curveFitObject(), nullptr);
        EXPECT_EQ(responseOfCurveFit(4.0), 0.0);
        EXPECT_EQ(heap.obtained(), heap.released());
    }
    EXPECT_GT(tarvik::vectorRegistry().takeFailureCount(), 0);
}

TEST_F(CurveFitExports, ReleasedWithTheProcessState) {
    CountingHeap heap;
    const std::vector<double> x = {0, 1, 2}, y = {1, 3, 5};
    fit(x, y, 1);
    ASSERT_NE(tarvik::curveFitObject(), nullptr);
    tarvik::releaseProcessState();
    EXPECT_EQ(tarvik::curveFitObject(), nullptr);
    EXPECT_EQ(heap.obtained(), heap.released());
    fit(x, y, 1); // a new object after the release
    EXPECT_NEAR(responseOfCurveFit(4.0), 9.0, 1e-12);
}

} // namespace
