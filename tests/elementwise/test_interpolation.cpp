// Interpolation: step, linear, quadratic and spline lookups with and
// without hold, and the spline's second derivatives checked against the
// spline's defining conditions.
#include "internal.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace dsptest;

namespace {

// Runs one dsp_interp call on fresh records and returns the values. A non-zero return code goes to
// rc and yields an empty vector, so a caller that passes no rc sees a refusal as a size or value
// mismatch. A null y2 reaches the library as nullptr, while a pointer to an empty vector still
// hands over a record.
std::vector<double> interp(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &xi,
                           int mode, int *rc = nullptr, const std::vector<double> *y2 = nullptr) {
    Vec vx, vy, vy2, vxi, vyi;
    setReal(vx, x);
    setReal(vy, y);
    // The queries carry a spacing of 0.125 so that the delta check below shows the output takes
    // its spacing from them and not from the tables.
    setReal(vxi, xi, 0.125);
    if (y2) setReal(vy2, *y2);
    const int r = dsp_interp(vx, vy, y2 ? vy2.get() : nullptr, vxi, vyi, mode);
    if (rc) *rc = r;
    if (r != 0) return {};
    EXPECT_EQ(vyi->points, int(xi.size()));
    EXPECT_EQ(vyi->complex, 0);
    EXPECT_EQ(vyi->delta, 0.125);
    return realValues(vyi);
}

// Runs dspb_cspline_2d with d0 and d1 as end values and t0 and t1 as end types. The tables get
// spacings 1 and 3, and the result must have their mean, 2, so copying either one would fail. A
// refusal gives an empty vector, as in interp().
std::vector<double> secondDerivatives(const std::vector<double> &x, const std::vector<double> &y, double d0,
                                      double d1, int t0, int t1, int *rc = nullptr) {
    Vec vx, vy, vy2;
    setReal(vx, x, 1.0);
    setReal(vy, y, 3.0);
    const int r = dspb_cspline_2d(vx, vy, vy2, d0, d1, t0, t1);
    if (rc) *rc = r;
    if (r != 0) return {};
    EXPECT_EQ(vy2->points, int(x.size()));
    EXPECT_EQ(vy2->delta, 2.0);
    return realValues(vy2);
}

// The cubic of interval i (between x[i] and x[i+1]) in powers of
// t = u - x[i], from the end values and end second derivatives.
struct Cubic {
    // Coefficients of a + b·t + c·t² + d·t³; value, slope and curvature below are this polynomial
    // and its first two derivatives in nested form.
    double a, b, c, d;
    double value(double t) const { return a + t * (b + t * (c + t * d)); }
    double slope(double t) const { return b + t * (2 * c + 3 * t * d); }
    double curvature(double t) const { return 2 * c + 6 * d * t; }
};

// Curvature m[i] at t = 0 fixes c, curvature m[i+1] at t = h fixes d, and b is whatever makes the
// cubic reach y[i+1]. For x 1..2, y 1 and 8, m 6 and 12: b = 7 - 24/6 = 3, c = 3, d = 1, which is
// (1 + t)³. Needs i + 1 < size and a non-zero width.
Cubic piece(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &m, int i) {
    const double h = x[i + 1] - x[i];
    return {y[i], (y[i + 1] - y[i]) / h - h * (2 * m[i] + m[i + 1]) / 6, m[i] / 2, (m[i + 1] - m[i]) / (6 * h)};
}

// Reference lookup by linear scan. The index stops at the last interval, so queries past either
// end extend the first or last cubic. A query exactly on an inner knot uses the interval to its
// right. Needs at least two knots.
double splineAt(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &m, double u) {
    int i = 0;
    while (i + 2 < int(x.size()) && u >= x[i + 1]) ++i;
    return piece(x, y, m, i).value(u - x[i]);
}

} // namespace

TEST(InterpolationLookup, StepAndLinearWithAndWithoutHold) {
    const std::vector<double> x = {0, 1, 2}, y = {0, 10, 0}, q = {-1, 0.5, 1.5, 3};
    // Without hold the end lines are extended: -1 gives 0 + 10·(-1) = -10, and 3 gives 10 - 10·(3
    // - 1) = -10. With 0x10 set, as in the next check, both queries get the end values 0 instead.
    EXPECT_EQ(interp(x, y, q, 1), (std::vector<double>{-10, 5, 5, -10}));
    EXPECT_EQ(interp(x, y, q, 0x11), (std::vector<double>{0, 5, 5, 0}));
    // The step lookup returns the value at the left knot, and outside the table the nearest end
    // value, so the hold bit in the next check changes nothing.
    EXPECT_EQ(interp(x, y, q, 0), (std::vector<double>{0, 0, 10, 0}));
    EXPECT_EQ(interp(x, y, q, 0x10), (std::vector<double>{0, 0, 10, 0}));
    // Exactly on the knots, and repeated queries.
    EXPECT_EQ(interp(x, y, {0, 1, 1, 2}, 1), (std::vector<double>{0, 10, 10, 0}));
    // 1.999 still gives 10: the step changes only when the next knot is reached.
    EXPECT_EQ(interp(x, y, {0, 1, 1, 1.999}, 0), (std::vector<double>{0, 10, 10, 10}));
    // Methods without interpolation: the upper end of the first interval.
    EXPECT_EQ(interp(x, y, {0.5, 1.5, 7}, 2), (std::vector<double>{10, 10, 10}));
    EXPECT_EQ(interp(x, y, {-3, 1.5, 7}, 0x16), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(interp(x, y, {0.5, 1.5}, 7), (std::vector<double>{10, 10}));
}

TEST(InterpolationLookup, TinyTables) {
    // No table: zeros; one point: constant (spline: the curvature term).
    EXPECT_EQ(interp({}, {}, {-1, 0, 2}, 1), (std::vector<double>{0, 0, 0}));
    const std::vector<double> none;
    // Passing &none supplies an empty y2 record that matches the empty table; a null y2 would ask
    // for the automatic spline instead.
    EXPECT_EQ(interp({}, {}, {1}, 5, nullptr, &none), (std::vector<double>{0}));
    for (int mode : {0, 1, 3, 0x13, 2})
        EXPECT_EQ(interp({2}, {7}, {-1, 2, 9}, mode), (std::vector<double>{7, 7, 7})) << mode;
    const std::vector<double> y2one = {4};
    // With one point there is no slope, only y + y2·(u - x)²/2: at -1 that is 7 + 4·9/2 = 25, at 3
    // it is 7 + 4/2 = 9.
    EXPECT_EQ(interp({2}, {7}, {-1, 2, 3}, 5, nullptr, &y2one), (std::vector<double>{25, 7, 9}));
    // Two points: the quadratic becomes linear.
    EXPECT_EQ(interp({0, 2}, {0, 4}, {-1, 1, 3}, 3), (std::vector<double>{-2, 2, 6}));
    // With hold, -1 and 3 lie outside 0..2 and take the end values 0 and 4; 1 is halfway along the
    // line and gives 2.
    EXPECT_EQ(interp({0, 2}, {0, 4}, {-1, 1, 3}, 0x17), (std::vector<double>{0, 2, 4}));
    // No queries.
    EXPECT_TRUE(interp({0, 1, 2}, {1, 2, 3}, {}, 3).empty());
}

// Quadratic: the parabola through the nearest node and its two neighbours
// (middle node limited to the second..second-to-last), evaluated directly.
TEST(InterpolationLookup, QuadraticNearestNodes) {
    const std::vector<double> x = {0, 0.7, 1.1, 2.5, 3.0, 4.4, 5.0};
    std::vector<double> y;
    // The cubic and sine parts make each choice of three nodes give a different parabola, so a
    // wrong middle node shows up in the values.
    for (double u : x) y.push_back(std::sin(u) + u * u * u / 10);
    std::vector<double> q;
    // The range runs past both ends of the table. No query falls midway between two knots, where
    // the nearest node would be a tie: the midpoint 0.9, for example, lies about 26.4 steps from
    // the start.
    for (double u = -1.03; u < 6.2; u += 0.0731) q.push_back(u);
    const int n = int(x.size());
    for (int hold = 0; hold < 2; ++hold) {
        const std::vector<double> got = interp(x, y, q, 3 | (hold ? 0x10 : 0));
        ASSERT_EQ(got.size(), q.size());
        for (size_t j = 0; j < q.size(); ++j) {
            const double u = q[j];
            double expect;
            if (hold && u < x[0]) {
                expect = y[0];
            } else if (hold && u >= x[n - 1]) {
                expect = y[n - 1];
            } else {
                // Finds the nearest node, then keeps a neighbour on each side of it. For u = -1.03
                // the nearest is node 0, moved to 1, so the parabola runs through 0, 0.7 and 1.1;
                // past the upper end k is limited to 5, giving 3.0, 4.4 and 5.0.
                int k = 0;
                for (int i = 1; i < n; ++i)
                    if (std::fabs(u - x[i]) < std::fabs(u - x[k])) k = i;
                k = std::min(std::max(k, 1), n - 2);
                // Lagrange form: each node's term equals its y at that node and vanishes at the
                // other two. It is summed in long double to keep the reference's own rounding
                // small.
                long double v = 0;
                for (int a = k - 1; a <= k + 1; ++a) {
                    long double l = y[a];
                    for (int b = k - 1; b <= k + 1; ++b)
                        if (b != a) l *= ((long double)u - x[b]) / ((long double)x[a] - x[b]);
                    v += l;
                }
                expect = double(v);
            }
            EXPECT_NEAR(got[j], expect, 1e-12 * (1 + std::fabs(expect))) << "u " << u << " hold " << hold;
        }
    }
    // A parabola is reproduced everywhere.
    std::vector<double> p;
    for (double u : x) p.push_back(3 * u * u - 2 * u + 1);
    const std::vector<double> got = interp(x, p, q, 3);
    for (size_t j = 0; j < q.size(); ++j) EXPECT_NEAR(got[j], 3 * q[j] * q[j] - 2 * q[j] + 1, 1e-11);
}

TEST(InterpolationSpline, CubicReproducedExactly) {
    const std::vector<double> x = {0, 1, 2, 3}, y = {0, 1, 8, 27};
    // End type 0 puts one cubic across the first two intervals and one across the last two, so
    // with four points the whole spline is u³ and its second derivatives are 6u: 0, 6, 12, 18.
    const std::vector<double> m = secondDerivatives(x, y, 0, 0, 0, 0);
    ASSERT_EQ(m.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], 6 * x[i], 1e-12);
    std::vector<double> q;
    // The step 0.125 is exact in binary, so the 33 queries hit the knots exactly and include both
    // -0.5 and 3.5, which lie outside the table.
    for (double u = -0.5; u <= 3.5; u += 0.125) q.push_back(u);
    const std::vector<double> auto2 = interp(x, y, q, 5);
    const std::vector<double> given = interp(x, y, q, 5, nullptr, &m);
    ASSERT_EQ(auto2.size(), q.size());
    for (size_t j = 0; j < q.size(); ++j) {
        EXPECT_NEAR(auto2[j], q[j] * q[j] * q[j], 1e-11) << q[j];
        // Exact equality: the spline that mode 5 builds by itself must be the one with type 0 at
        // both ends, to the last bit.
        EXPECT_EQ(auto2[j], given[j]);
    }
    Vec vx, vy, vq, out;
    setReal(vx, x);
    setReal(vy, y);
    setReal(vq, q);
    ASSERT_EQ(dsp_cspline(vx, vy, nullptr, vq, out), 0);
    EXPECT_EQ(realValues(out), auto2);

    // Every boundary type keeps a cubic when given its true end values.
    const std::vector<double> xs = {-1, -0.2, 0.5, 0.9, 2.0, 2.2, 3.1};
    auto p = [](double u) { return 0.5 * u * u * u - u * u + 2 * u - 1; };
    auto p1 = [](double u) { return 1.5 * u * u - 2 * u + 2; };
    auto p2 = [](double u) { return 3 * u - 2; };
    std::vector<double> ys;
    for (double u : xs) ys.push_back(p(u));
    // Type 3 is left out because it forces a zero second derivative at the end, while this cubic
    // has -5 at -1 and 7.3 at 3.1.
    for (int t0 : {0, 1, 2})
        for (int t1 : {0, 1, 2}) {
            // Type 1 takes a slope and type 2 a second derivative. Type 0's condition involves no
            // end value, so what it is handed here does not matter.
            const double d0 = t0 == 1 ? p1(xs.front()) : p2(xs.front());
            const double d1 = t1 == 1 ? p1(xs.back()) : p2(xs.back());
            const std::vector<double> ms = secondDerivatives(xs, ys, d0, d1, t0, t1);
            ASSERT_EQ(ms.size(), xs.size());
            for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(ms[i], p2(xs[i]), 1e-10) << t0 << t1 << i;
        }
}

// All sixteen boundary combinations on uneven tables of several lengths:
// the cubic pieces built from the result must join with continuous value,
// slope and curvature, and satisfy each end's condition.
TEST(InterpolationSpline, DefiningConditionsForEveryBoundary) {
    for (int n : {4, 5, 6, 9, 16}) {
        std::vector<double> x, y;
        for (int i = 0; i < n; ++i) {
            // The sine term moves each knot by at most 0.37, so neighbours stay at least 0.26
            // apart and the table keeps ascending, as the spline requires.
            x.push_back(i + 0.37 * std::sin(1.7 * i));
            y.push_back(std::cos(0.9 * x.back()) * 3 + (i % 3) * 0.5);
        }
        for (int t0 = 0; t0 < 4; ++t0)
            for (int t1 = 0; t1 < 4; ++t1) {
                SCOPED_TRACE(testing::Message() << "n " << n << " types " << t0 << " " << t1);
                // Both end values are non-zero and differ, so ignoring or swapping them fails
                // types 1 and 2, and type 3 must still give exactly 0.
                const double d0 = -1.25, d1 = 0.75;
                const std::vector<double> m = secondDerivatives(x, y, d0, d1, t0, t1);
                ASSERT_EQ(int(m.size()), n);
                std::vector<Cubic> pieces;
                for (int i = 0; i + 1 < n; ++i) pieces.push_back(piece(x, y, m, i));
                const double tol = 1e-10;
                for (int i = 0; i + 1 < n; ++i) {
                    const double h = x[i + 1] - x[i];
                    EXPECT_NEAR(pieces[i].value(0), y[i], tol);
                    EXPECT_NEAR(pieces[i].value(h), y[i + 1], tol);
                    if (i + 2 < n) {
                        // piece() meets the end values and curvatures by construction whatever m
                        // holds, so matching slopes at the inner knots is what tells a correct m
                        // from a wrong one.
                        EXPECT_NEAR(pieces[i].slope(h), pieces[i + 1].slope(0), tol) << "knot " << i + 1;
                        EXPECT_NEAR(pieces[i].curvature(h), pieces[i + 1].curvature(0), tol) << "knot " << i + 1;
                    }
                }
                const Cubic &first = pieces.front(), &last = pieces.back();
                const double hl = x[n - 1] - x[n - 2];
                switch (t0) {
                // Value, slope and curvature already agree at the second knot, so equal cubic
                // coefficients make both pieces the same polynomial.
                case 0: EXPECT_NEAR(first.d, pieces[1].d, tol); break; // one cubic over two intervals
                case 1: EXPECT_NEAR(first.slope(0), d0, tol); break;
                case 2: EXPECT_NEAR(first.curvature(0), d0, tol); break;
                default: EXPECT_EQ(m[0], 0.0); break;
                }
                switch (t1) {
                case 0: EXPECT_NEAR(last.d, pieces[n - 3].d, tol); break;
                case 1: EXPECT_NEAR(last.slope(hl), d1, tol); break;
                case 2: EXPECT_NEAR(last.curvature(hl), d1, tol); break;
                default: EXPECT_EQ(m[n - 1], 0.0); break;
                }
            }
    }
}

TEST(InterpolationSpline, LookupMatchesPieces) {
    const std::vector<double> x = {0, 0.5, 1.5, 1.75, 3, 4.5};
    const std::vector<double> y = {1, -1, 2, 0.5, 0, 3};
    // Slope 0.3 is imposed at the start. The end has type 3, whose second derivative is 0 whatever
    // the -2 says.
    const std::vector<double> m = secondDerivatives(x, y, 0.3, -2, 1, 3);
    std::vector<double> q;
    for (double u = -0.6; u < 5.2; u += 0.05) q.push_back(u);
    for (int hold = 0; hold < 2; ++hold) {
        const std::vector<double> got = interp(x, y, q, 5 | (hold ? 0x10 : 0), nullptr, &m);
        ASSERT_EQ(got.size(), q.size());
        for (size_t j = 0; j < q.size(); ++j) {
            double expect = splineAt(x, y, m, q[j]);
            if (hold && q[j] < x.front()) expect = y.front();
            if (hold && q[j] >= x.back()) expect = y.back();
            EXPECT_NEAR(got[j], expect, 1e-12 * (1 + std::fabs(expect))) << q[j];
        }
    }
}

TEST(InterpolationErrors, RefusedShapes) {
    Vec x, y, c, q, out, y2;
    setReal(x, {0, 1, 2, 3});
    setReal(y, {0, 1, 4, 9});
    // Has as many points as x and y, so the complex flag alone must cause the refusals.
    setComplex(c, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    setReal(q, {0.5});
    EXPECT_EQ(dsp_interp(c, y, nullptr, q, out, 1), -1);
    EXPECT_EQ(dsp_interp(x, c, nullptr, q, out, 1), -1);
    EXPECT_EQ(dsp_interp(x, y, nullptr, c, out, 1), -1);
    setReal(y2, {0, 0, 0});
    EXPECT_EQ(dsp_interp(x, y, y2, q, out, 5), -1); // y2 length
    EXPECT_EQ(dsp_interp(x, y, c, q, out, 5), -1);  // complex y2
    EXPECT_EQ(dsp_interp(x, y, y2, q, out, 1), 0);  // y2 only matters for the spline
    EXPECT_EQ(dspb_cspline_2d(c, y, y2, 0, 0, 3, 3), -1);
    EXPECT_EQ(dspb_cspline_2d(x, c, y2, 0, 0, 3, 3), -1);
    // The end types run from 0 to 3; a value outside that range at either end is refused.
    for (auto types : {std::pair<int, int>{-1, 0}, {0, 4}, {4, 4}})
        EXPECT_EQ(dspb_cspline_2d(x, y, y2, 0, 0, types.first, types.second), -1);
    Vec y3;
    setReal(y3, {0, 1, 4});
    EXPECT_EQ(dsp_interp(x, y3, nullptr, q, out, 1), -1);
    EXPECT_EQ(dspb_cspline_2d(x, y3, y2, 0, 0, 3, 3), -1);

    int rc = 0;
    // Fewer than 4 points, non-positive steps.
    secondDerivatives({0, 1, 2}, {0, 1, 2}, 0, 0, 3, 3, &rc);
    EXPECT_EQ(rc, -1);
    // A zero step, then a backward step from 2 to 1, then a step that is not a number: all must be
    // refused, since the spline needs strictly ascending knots.
    secondDerivatives({0, 1, 1, 2}, {0, 1, 2, 3}, 0, 0, 3, 3, &rc);
    EXPECT_EQ(rc, -1);
    secondDerivatives({0, 2, 1, 3}, {0, 1, 2, 3}, 0, 0, 3, 3, &rc);
    EXPECT_EQ(rc, -1);
    secondDerivatives({0, 1, 2, NAN}, {0, 1, 2, 3}, 0, 0, 3, 3, &rc);
    EXPECT_EQ(rc, -1);
    // The automatic spline needs 4 points.
    interp({0, 1, 2}, {0, 1, 2}, {0.5}, 5, &rc);
    EXPECT_EQ(rc, -1);

    // A zero-width interval is refused only when the search reaches it.
    const std::vector<double> dx = {0, 1, 2, 3, 3, 4}, dy = {0, 1, 2, 3, 4, 5};
    for (int mode : {0, 1, 3, 0x11}) {
        interp(dx, dy, {0.25, 0.5}, mode, &rc);
        EXPECT_EQ(rc, 0) << mode;
        // 3.5 lies beyond the doubled knot at 3, so the search has to cross the zero-width
        // interval, which 0.25 and 0.5 never reach.
        interp(dx, dy, {0.5, 3.5}, mode, &rc);
        EXPECT_EQ(rc, -1) << mode;
        interp({0, 0, 1, 2}, {0, 1, 2, 3}, {-1}, mode, &rc);
        EXPECT_EQ(rc, mode & 0x10 ? 0 : -1) << mode; // held points need no interval
        interp({0, 1, 2, 2}, {0, 1, 2, 3}, {5}, mode, &rc);
        EXPECT_EQ(rc, -1) << mode;
    }
    // The quadratic also needs the node past the interval.
    interp(dx, dy, {0.5, 2.9}, 1, &rc);
    EXPECT_EQ(rc, 0);
    // For 2.9 the nearest node is the first 3, and its neighbours are 2 and the second 3; two
    // equal nodes leave no parabola, while the line between 2 and 3 needs neither.
    interp(dx, dy, {0.5, 2.9}, 3, &rc);
    EXPECT_EQ(rc, -1);
}

TEST(InterpolationErrors, GrowthFailure) {
    Vec x, y, q, out, y2, out2;
    setReal(x, {0, 1, 2, 3});
    setReal(y, {0, 1, 4, 9});
    setReal(q, {0.5, 1.5});
    // Declared after the inputs are filled, because they need memory of their own; the outputs
    // below must then fail to grow.
    FailingHeap heap;
    EXPECT_EQ(dsp_interp(x, y, nullptr, q, out, 1), -1);
    EXPECT_EQ(dsp_interp(x, y, nullptr, q, out2, 5), -1);
    EXPECT_EQ(dspb_cspline_2d(x, y, y2, 0, 0, 3, 3), -1);
    EXPECT_EQ(y2->data, nullptr);
}

// The output may be an input record, including one on a lent buffer.
TEST(InterpolationLookup, OutputAliasesInput) {
    Vec x, y;
    setReal(x, {0, 1, 2});
    setReal(y, {0, 10, 0});
    double lent[3] = {0.5, 1.5, 2.5};
    // A plain record that borrows the caller's array; it is used as queries and output at once.
    dsp_object q;
    dsp_init(&q);
    q.data = lent;
    q.points = 3;
    q.delta = 0.25;
    ASSERT_EQ(dsp_interp(x, y, nullptr, &q, &q, 1), 0);
    EXPECT_EQ(realValues(&q), (std::vector<double>{5, 5, -5}));
    EXPECT_EQ(q.delta, 0.25);
    EXPECT_EQ(lent[0], 0.5); // the caller's buffer is not overwritten by the move
    // Releases the buffer that the output moved into; the array on the stack is not part of it.
    dsp_destroy(&q);

    Vec qi;
    setReal(qi, {0.25, 1.75});
    // The y table is overwritten by its own lookup and shrinks from three points to two, so its
    // values must be consumed before the result replaces them: 0.25 gives 2.5 and 1.75 gives 10 -
    // 7.5 = 2.5.
    ASSERT_EQ(dsp_interp(x, y, nullptr, qi, y, 1), 0);
    EXPECT_EQ(realValues(y), (std::vector<double>{2.5, 2.5}));
    // y2 computed in place of y.
    Vec sx, sy;
    setReal(sx, {0, 1, 2, 3});
    setReal(sy, {0, 1, 8, 27});
    ASSERT_EQ(dspb_cspline_2d(sx, sy, sy, 0, 0, 0, 0), 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(sy[i], 6.0 * i, 1e-12);
}
