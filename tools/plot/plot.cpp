// The SVG line plot: a white page, the title, the plot area with its grid
// and tick labels, the line (clipped to the area), numbered markers, and
// the marker list in a column on the right.
#include "plot.hpp"
#include "svg_page.hpp"

#include <algorithm>
#include <cmath>

namespace plot {

using detail::escaped;
using detail::kFont;

namespace {

// Page layout in pixels.
constexpr double kLeft = 78; // room for the level labels
constexpr double kTop = 64;  // title and subtitle
constexpr double kRight = 16;
constexpr double kListWidth = 230; // the marker list
constexpr int kMaxXTicks = 10;
constexpr int kMaxYTicks = 12;

const char *const kLineColour = "#1f5fa8";
const char *const kMarkerColour = "#c0392b";

// Rounds the automatic range out to whole grid steps.
void yRange(const LinePlot &p, double *bottom, double *top) {
    // Only finite samples count, so a level of minus infinity or a NaN can't stretch the range.
    double hi = -HUGE_VAL, lo = HUGE_VAL;
    for (double v : p.y)
        if (std::isfinite(v)) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
    // With no finite sample hi is still below lo, and both become 0.
    if (!(hi >= lo)) hi = lo = 0;
    *top = std::isnan(p.yTop) ? hi : p.yTop;
    *bottom = std::isnan(p.yBottom) ? std::max(lo, *top - p.ySpan) : p.yBottom;
    // A flat line would leave no height to scale by: a constant -20 becomes -25 to -15 before the
    // rounding below.
    if (!(*top > *bottom)) {
        *top += 5;
        *bottom -= 5;
    }
    // Only the step is wanted here; the positions are computed again when the axes are drawn. Data
    // from -200 to -6.02 with a ySpan of 160 gives -166.02 to -6.02 and a step of 20. The top then
    // becomes ceil(-0.02 / 20) * 20 = 0 and the bottom floor(-8.301) * 20 = -180.
    double step;
    ticks(*bottom, *top, kMaxYTicks, &step);
    // Room above the largest value for its marker number.
    if (std::isnan(p.yTop)) *top = std::ceil((*top + 0.3 * step) / step - 1e-9) * step;
    // The 1e-9 keeps an end that already lies on the grid from moving out a whole step through
    // rounding error.
    if (std::isnan(p.yBottom)) *bottom = std::floor(*bottom / step + 1e-9) * step;
    // Given ends that are reversed by 10 or more are still reversed here. The top gives way,
    // because writeSvg divides by the difference.
    if (!(*top > *bottom)) *top = *bottom + step;
}

} // namespace

std::vector<double> ticks(double lo, double hi, int maxTicks, double *step) {
    std::vector<double> t;
    const double span = hi - lo;
    // An empty, reversed or infinite span has no usable logarithm, so the caller gets a step of 1
    // and at most the one position lo.
    if (!(span > 0) || !std::isfinite(span) || maxTicks < 1) {
        *step = 1;
        if (std::isfinite(lo)) t.push_back(lo);
        return t;
    }
    // raw is the smallest step that keeps to maxTicks; the loop takes the first of 1, 2, 5 and 10
    // decades that reaches it. For -180 to 0 and 12 ticks, raw is 15 and the decade 10, so 10 is
    // too small and 20 is taken.
    const double raw = span / maxTicks;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    double s = decade;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        s = m * decade;
        if (s >= raw) break;
    }
    *step = s;
    // Each position is a whole multiple k * s, not a running sum, so errors don't build up along
    // the axis. The tolerances keep ticks that fall on lo or hi, which can make one more than
    // maxTicks. The test for 0 turns a negative zero from ceil into a plain one.
    for (double k = std::ceil(lo / s - 1e-9); k * s <= hi + s * 1e-9; k += 1) t.push_back(k * s == 0 ? 0.0 : k * s);
    return t;
}

std::string unitPrefix(double largest, double *scale) {
    const double big = std::fabs(largest);
    if (big >= 1e9) {
        *scale = 1e9;
        return "G";
    }
    if (big >= 1e6) {
        *scale = 1e6;
        return "M";
    }
    // k starts at 10^4 though it divides by 10^3, so an axis up to 9999 keeps its plain numbers.
    if (big >= 1e4) {
        *scale = 1e3;
        return "k";
    }
    *scale = 1;
    return "";
}

std::string tickLabel(double value, double step, double largest, bool prefixed) {
    double scale = 1;
    const std::string prefix = unitPrefix(largest, &scale);
    // Decimals are counted on the scaled step, since that is what the text shows. With a step of
    // 500000 and a largest value of 1e8 the scaled step is 0.5, which needs one decimal: 97500000
    // becomes "97.5M".
    const double scaledStep = step / scale;
    int decimals = 0;
    if (scaledStep > 0 && scaledStep < 1) decimals = int(std::ceil(-std::log10(scaledStep) - 1e-9));
    // 2.5 steps and the like need one decimal more than the decade says.
    const double shifted = scaledStep * std::pow(10.0, decimals);
    if (std::fabs(shifted - std::round(shifted)) > 1e-6) ++decimals;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", std::min(decimals, 12), value / scale,
                  value == 0 || !prefixed ? "" : prefix.c_str());
    // No "-0".
    if (std::string(text).find_first_not_of("-0.") == std::string::npos) return "0";
    return text;
}

bool writeSvg(std::FILE *out, const LinePlot &p) {
    detail::Writer w{out};
    const bool withList = !p.markers.empty();
    detail::Area area;
    area.left = kLeft;
    area.top = kTop;
    area.right = p.width - kRight - (withList ? kListWidth : 0);
    area.bottom = p.height - detail::bottomMargin(p.caption);

    // The ends come from the first and last x, which relies on x increasing. One point alone gets
    // a range 1 wide, so that px never divides by 0.
    double x0 = 0, x1 = 1;
    if (!p.x.empty()) {
        x0 = p.x.front();
        x1 = p.x.back();
    }
    if (!(x1 > x0)) x1 = x0 + 1;
    double yb, yt;
    yRange(p, &yb, &yt);
    // Both mappings read the final range, so yRange has to run first. px doesn't limit x, while py
    // pins y to the shown range; the NaN test is needed because comparisons with NaN are false.
    auto px = [&](double x) { return area.left + (x - x0) / (x1 - x0) * area.width(); };
    auto py = [&](double y) {
        if (std::isnan(y) || y < yb) y = yb; // minus infinity too
        if (y > yt) y = yt;
        return area.bottom - (y - yb) / (yt - yb) * area.height();
    };

    // SVG paints in document order: the grid goes under the line, and the frame and the markers
    // over it.
    detail::beginPage(w, p.width, p.height, p.title, p.subtitle, kLeft);
    detail::Axis xAxis, yAxis;
    xAxis.lo = x0;
    xAxis.hi = x1;
    xAxis.label = p.xLabel;
    xAxis.unit = p.xUnit;
    xAxis.maxTicks = kMaxXTicks;
    yAxis.lo = yb;
    yAxis.hi = yt;
    yAxis.label = p.yLabel;
    yAxis.maxTicks = kMaxYTicks;
    detail::drawAxes(w, area, xAxis, yAxis, true);
    detail::drawCaption(w, p.caption, area);

    // The line, clipped to the plot area. Long lines keep the extremes of
    // every pixel column, in the order they occur.
    w.print("<clipPath id=\"area\"><rect x=\"%g\" y=\"%g\" width=\"%.1f\" height=\"%.1f\"/></clipPath>\n", area.left,
            area.top, area.width(), area.height());
    w.print("<polyline clip-path=\"url(#area)\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.3\" "
            "stroke-linejoin=\"round\" points=\"",
            kLineColour);
    const size_t n = std::min(p.x.size(), p.y.size());
    // About one column per pixel of width. Up to two points per column are written as they are,
    // since the reduction below would write up to two for each column anyway.
    const size_t columns = size_t(area.width());
    if (n <= 2 * columns) {
        for (size_t i = 0; i < n; ++i) w.print("%.1f,%.1f ", px(p.x[i]), py(p.y[i]));
    } else {
        size_t i = 0;
        while (i < n) {
            // A column is the run of neighbouring points with the same whole pixel. The inner loop
            // accepts at least point i itself, so i moves on each time.
            const long column = long(px(p.x[i]) - area.left);
            size_t lo = i, hi = i;
            size_t j = i;
            for (; j < n && long(px(p.x[j]) - area.left) == column; ++j) {
                // Pixel y grows downwards, so the larger py is the lower value. Comparing after py
                // also gives NaN samples a definite place, at the bottom edge.
                if (py(p.y[j]) > py(p.y[lo])) lo = j;
                if (py(p.y[j]) < py(p.y[hi])) hi = j;
            }
            // Writing the two extremes by index keeps the line running forwards in x; a column
            // whose extremes coincide gets one point.
            const size_t first = std::min(lo, hi), second = std::max(lo, hi);
            w.print("%.1f,%.1f ", px(p.x[first]), py(p.y[first]));
            if (second != first) w.print("%.1f,%.1f ", px(p.x[second]), py(p.y[second]));
            i = j;
        }
    }
    w.print("\"/>\n");
    detail::drawFrame(w, area);

    // Numbered markers and their list.
    if (withList) {
        w.print("<g %s font-size=\"12\">\n", kFont);
        const double listX = area.right + 18;
        const double xColumn = listX + 120, yColumn = listX + 196;
        w.print("<text x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\">%s</text>\n", listX, kTop + 12,
                escaped(p.markerTitle).c_str());
        w.print("<g fill=\"#444\" text-anchor=\"end\"><text x=\"%.1f\" y=\"%.1f\">%s</text>"
                "<text x=\"%.1f\" y=\"%.1f\">%s</text></g>\n",
                xColumn, kTop + 32, escaped(p.markerXHeading).c_str(), yColumn, kTop + 32,
                escaped(p.markerYHeading).c_str());
        for (size_t k = 0; k < p.markers.size(); ++k) {
            const Marker &m = p.markers[k];
            const double mx = px(m.x), my = py(m.y);
            w.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", mx,
                    my, kMarkerColour);
            // Within 16 pixels of the area's top the number goes below its circle, as above it
            // would run out towards the subtitle.
            const bool nearTop = my < kTop + 16;
            w.print("<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-weight=\"bold\" text-anchor=\"middle\">%zu</text>\n",
                    mx, nearTop ? my + 18 : my - 8, kMarkerColour, k + 1);
            // The list follows the order of p.markers, 20 pixels a row from y = 116, and its
            // numbers match those on the plot.
            const double row = kTop + 52 + 20 * double(k);
            w.print("<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-weight=\"bold\">%zu</text>\n", listX, row,
                    kMarkerColour, k + 1);
            w.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", xColumn, row,
                    escaped(m.xText).c_str());
            w.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", yColumn, row,
                    escaped(m.yText).c_str());
        }
        w.print("</g>\n");
    }
    w.print("</svg>\n");
    // ok covers all the prints above; flushing and closing the stream is left to the caller.
    return w.ok;
}

bool writeCsv(std::FILE *out, const std::vector<std::string> &header,
              const std::vector<const std::vector<double> *> &columns) {
    // Lengths are compared before anything is written, so a mismatch leaves the stream untouched.
    // With no columns the output is just the header line.
    const size_t rows = columns.empty() ? 0 : columns.front()->size();
    for (const auto *c : columns)
        if (c->size() != rows) return false;
    detail::Writer w{out};
    for (size_t k = 0; k < header.size(); ++k) w.print("%s%s", k ? "," : "", header[k].c_str());
    w.print("\n");
    for (size_t i = 0; i < rows; ++i) {
        for (size_t k = 0; k < columns.size(); ++k) w.print("%s%.17g", k ? "," : "", (*columns[k])[i]);
        w.print("\n");
    }
    return w.ok;
}

} // namespace plot
