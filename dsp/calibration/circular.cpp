// Circular interpolation of complex traces and the circle fit through four
// measurements.
#include "internal.hpp"

#include <cmath>
#include <vector>

namespace {

struct Point {
    double re, im;
};

inline Point load(const double *array, int i) { return {array[2 * size_t(i)], array[2 * size_t(i) + 1]}; }
inline void store(double *array, int i, Point p) {
    array[2 * size_t(i)] = p.re;
    array[2 * size_t(i) + 1] = p.im;
}
inline double dot(Point a, Point b) { return a.re * b.re + a.im * b.im; }
inline Point minus(Point a, Point b) { return {a.re - b.re, a.im - b.im}; }

// Abscissae closer than about half a unit count as equal.
double rounded(double v) {
    double whole;
    const double fraction = std::modf(v + dsp::kEpsilon, &whole);
    return fraction > 0.5 ? whole + 1.0 : whole;
}

// Direction of a sequence: +1 ascending, -1 descending (by the first and
// last values), 0 when some consecutive pair goes the other way.
int direction(const double *v, int n) {
    const bool ascending = v[0] <= v[n - 1];
    for (int i = 1; i < n; ++i)
        if (ascending ? v[i] < v[i - 1] : v[i] > v[i - 1]) return 0;
    return ascending ? 1 : -1;
}

constexpr double kEpsilon = 1.1920928955078125e-7;
// Turns below 0.05 degree interpolate linearly.
constexpr double kMinimumTurn = 0.00087266;

// Where a new abscissa falls: exactly on data point k, or between u - 1 and
// u, or (only for new points outside the data) beyond an end.
struct Found {
    enum Kind { Exact, Between, Outside } kind;
    int index;
};

Found search(const double *x, int n, int lo, double t) {
    int hi = n - 1;
    for (;;) {
        const int mid = lo + (hi - lo) / 2;
        const double at = rounded(x[mid]);
        if (t == at) return {Found::Exact, mid};
        if (t < at) {
            if (hi == mid) return {Found::Outside, mid};
            hi = mid;
            continue;
        }
        if (mid + 1 > n - 1) return {Found::Outside, n - 1};
        const double next = rounded(x[mid + 1]);
        if (t == next) return {Found::Exact, mid + 1};
        if (t < next) return {Found::Between, mid + 1};
        lo = mid + 1;
    }
}

// The value at rounded abscissa t between points u - 1 and u.
Point interpolate(const double *x, const double *y, int n, int u, double t) {
    const double span = x[u] - x[u - 1];
    const Point start = load(y, u - 1), end = load(y, u);
    auto linear = [&]() {
        const double scale = t - x[u];
        return Point{end.re + (end.re - start.re) / span * scale, end.im + (end.im - start.im) / span * scale};
    };
    // Fewer than three points give no circle.
    if (n < 3) return linear();
    const double f = (t - x[u - 1]) / span;
    const bool last = u == n - 1;
    Point p0 = load(y, last ? u - 2 : u - 1), p1 = load(y, last ? u - 1 : u), p2 = load(y, last ? u : u + 1);
    // Circle through the three points: the perpendicular bisectors of the
    // chords p0-p1 and p1-p2 meet at the centre. Nearly equal imaginary
    // parts are moved apart so that the slopes stay finite.
    if (std::fabs(p1.im - p0.im) < kEpsilon) p1.im = p0.im + kEpsilon;
    if (std::fabs(p2.im - p1.im) < kEpsilon) p2.im = p1.im + kEpsilon;
    const double w = (p0.re - p1.re) / (p1.im - p0.im);
    double r = (p1.re - p2.re) / (p2.im - p1.im);
    const Point m01 = {(p0.re + p1.re) / 2, (p0.im + p1.im) / 2};
    const Point m12 = {(p1.re + p2.re) / 2, (p1.im + p2.im) / 2};
    const double b1 = m01.im - w * m01.re;
    const double b2 = m12.im - r * m12.re;
    if (std::fabs(r - w) < kEpsilon) r = w + kEpsilon;
    Point centre;
    centre.im = (b2 * w - b1 * r) / (w - r);
    centre.re = std::fabs(w) >= kEpsilon ? (centre.im - b1) / w : (b1 - b2) / r;

    const Point s = last ? p1 : p0, e = last ? p2 : p1; // adjusted ends
    const Point fromCentre = minus(s, centre), toEnd = minus(e, centre);
    const double thetaS = std::atan2(fromCentre.im, fromCentre.re);
    const double thetaE = std::atan2(toEnd.im, toEnd.re);
    const double phi = f * std::asin(std::sin(thetaE - thetaS));
    if (std::fabs(phi) > kMinimumTurn) {
        const double c = std::cos(phi), sn = std::sin(phi);
        return {centre.re + (fromCentre.re * c - fromCentre.im * sn), centre.im + (fromCentre.re * sn + fromCentre.im * c)};
    }
    return linear();
}

int interpolateOnCircles(int n, const double *x, const double *y, int m, const double *xNew, double *yNew,
                         int *status) {
    if (n < 1) return -2; // no data range
    const int dir = direction(x, n);
    if (dir == 0) return -1;
    // Descending data: work on reversed copies so that x ascends.
    std::vector<double> xs, ys;
    if (dir < 0) {
        xs.assign(x, x + n);
        ys.assign(y, y + 2 * size_t(n));
        for (int i = 0, j = n - 1; i < j; ++i, --j) {
            std::swap(xs[size_t(i)], xs[size_t(j)]);
            std::swap(ys[2 * size_t(i)], ys[2 * size_t(j)]);
            std::swap(ys[2 * size_t(i) + 1], ys[2 * size_t(j) + 1]);
        }
        x = xs.data();
        y = ys.data();
    }
    if (m < 1) {
        *status = 0;
        return 1;
    }
    auto inRange = [&](double v) { return v >= x[0] && v <= x[n - 1]; };
    if (!inRange(xNew[0]) || !inRange(xNew[m - 1])) return -2;
    const bool ascendingNew = direction(xNew, m) > 0;
    int interpolated = 0;
    int from = 0;
    for (int j = 0; j < m; ++j) {
        const double t = rounded(xNew[j]);
        const Found found = search(x, n, ascendingNew ? from : 0, t);
        if (found.kind == Found::Exact) {
            store(yNew, j, load(y, found.index));
            from = found.index;
        } else if (found.kind == Found::Between) {
            store(yNew, j, interpolate(x, y, n, found.index, t));
            from = found.index - 1;
            interpolated = 1;
        } else {
            // A new point beyond the data (possible only when xNew is not
            // monotonic) takes the nearest end point.
            store(yNew, j, load(y, found.index));
            interpolated = 1;
        }
    }
    *status = interpolated;
    return interpolated ? 0 : 1;
}

} // namespace

extern "C" {

// The copies of descending data are the only allocation; a failed one
// returns -1 before anything is written.
DSP_API int CircularInterpolation(int n, const double *x, const double *y, int m, const double *xNew, double *yNew,
                                  int *status) {
    return dsp::guardAllocations(-1, [&] { return interpolateOnCircles(n, x, y, m, xNew, yNew, status); });
}

DSP_API void vfpd_CircleFit(const double *a, const double *b, const double *c, const double *d, double *centre,
                            int start, int end) {
    for (int i = start; i < end; ++i) {
        const Point pa = load(a, i), pb = load(b, i), pc = load(c, i), pd = load(d, i);
        const double m = std::fabs(dot(minus(pb, pa), minus(pd, pc)));
        const double o = std::fabs(dot(minus(pc, pa), minus(pd, pb)));
        const double r = std::fabs(dot(minus(pc, pb), minus(pd, pa)));
        // The pair of chords closest to perpendicular: (A, P) and (Q, S).
        Point p, q, s;
        if (m >= o) {
            if (o < r) {
                p = pc, q = pb, s = pd;
            } else {
                p = pd, q = pb, s = pc;
            }
        } else if (m < r) {
            p = pb, q = pc, s = pd;
        } else {
            p = pd, q = pb, s = pc;
        }
        const Point u = minus(p, pa), v = minus(s, q);
        double alpha = std::acos(dot(u, v) / (std::sqrt(dot(u, u)) * std::sqrt(dot(v, v)))) * 57.29577951307855;
        if (alpha > 90.0) alpha = 180.0 - alpha;
        if (alpha >= 10.0) {
            const Point mp = {(pa.re + p.re) / 2, (pa.im + p.im) / 2};
            const Point mq = {(q.re + s.re) / 2, (q.im + s.im) / 2};
            const double kp = -1.0 / ((p.im - pa.im) / (p.re - pa.re));
            const double kq = -1.0 / ((s.im - q.im) / (s.re - q.re));
            Point fit;
            fit.re = (mq.im - mp.im + mp.re * kp - mq.re * kq) / (kp - kq);
            fit.im = (fit.re - mp.re) * kp + mp.im;
            store(centre, i, fit);
        } else {
            store(centre, i, pd);
        }
    }
}

} // extern "C"
