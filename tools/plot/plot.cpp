// The SVG line plot: a white page, the title, the plot area with its grid
// and tick labels, the line (clipped to the area), numbered markers, and
// the marker list in a column on the right.
#include "plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace plot {

namespace {

// Page layout in pixels.
constexpr double kLeft = 78;   // room for the level labels
constexpr double kTop = 64;    // title and subtitle
constexpr double kBottom = 58; // frequency labels and axis title
constexpr double kRight = 16;
constexpr double kListWidth = 230; // the marker list
constexpr int kMaxXTicks = 10;
constexpr int kMaxYTicks = 12;

const char *const kFont = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";
const char *const kLineColour = "#1f5fa8";
const char *const kMarkerColour = "#c0392b";

// Output with a sticky failure flag.
struct Writer {
    std::FILE *out;
    bool ok = true;
    void print(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        if (std::vfprintf(out, format, args) < 0) ok = false;
        va_end(args);
    }
};

std::string escaped(const std::string &text) {
    std::string e;
    for (char c : text) {
        switch (c) {
        case '&': e += "&amp;"; break;
        case '<': e += "&lt;"; break;
        case '>': e += "&gt;"; break;
        case '"': e += "&quot;"; break;
        default: e += c;
        }
    }
    return e;
}

// Rounds the automatic range out to whole grid steps.
void yRange(const LinePlot &p, double *bottom, double *top) {
    double hi = -HUGE_VAL, lo = HUGE_VAL;
    for (double v : p.y)
        if (std::isfinite(v)) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
    if (!(hi >= lo)) hi = lo = 0;
    *top = std::isnan(p.yTop) ? hi : p.yTop;
    *bottom = std::isnan(p.yBottom) ? std::max(lo, *top - p.ySpan) : p.yBottom;
    if (!(*top > *bottom)) {
        *top += 5;
        *bottom -= 5;
    }
    double step;
    ticks(*bottom, *top, kMaxYTicks, &step);
    // Room above the largest value for its marker number.
    if (std::isnan(p.yTop)) *top = std::ceil((*top + 0.3 * step) / step - 1e-9) * step;
    if (std::isnan(p.yBottom)) *bottom = std::floor(*bottom / step + 1e-9) * step;
    if (!(*top > *bottom)) *top = *bottom + step;
}

} // namespace

std::vector<double> ticks(double lo, double hi, int maxTicks, double *step) {
    std::vector<double> t;
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || maxTicks < 1) {
        *step = 1;
        if (std::isfinite(lo)) t.push_back(lo);
        return t;
    }
    const double raw = span / maxTicks;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    double s = decade;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        s = m * decade;
        if (s >= raw) break;
    }
    *step = s;
    for (double k = std::ceil(lo / s - 1e-9); k * s <= hi + s * 1e-9; k += 1) t.push_back(k * s == 0 ? 0.0 : k * s);
    return t;
}

std::string tickLabel(double value, double step, double largest) {
    double scale = 1;
    const char *prefix = "";
    const double big = std::fabs(largest);
    if (big >= 1e9) {
        scale = 1e9;
        prefix = "G";
    } else if (big >= 1e6) {
        scale = 1e6;
        prefix = "M";
    } else if (big >= 1e4) {
        scale = 1e3;
        prefix = "k";
    }
    const double scaledStep = step / scale;
    int decimals = 0;
    if (scaledStep > 0 && scaledStep < 1) decimals = int(std::ceil(-std::log10(scaledStep) - 1e-9));
    // 2.5 steps and the like need one decimal more than the decade says.
    const double shifted = scaledStep * std::pow(10.0, decimals);
    if (std::fabs(shifted - std::round(shifted)) > 1e-6) ++decimals;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", std::min(decimals, 12), value / scale, value == 0 ? "" : prefix);
    // No "-0".
    if (std::string(text).find_first_not_of("-0.") == std::string::npos) return "0";
    return text;
}

bool writeSvg(std::FILE *out, const LinePlot &p) {
    Writer w{out};
    const bool withList = !p.markers.empty();
    const double right = p.width - kRight - (withList ? kListWidth : 0);
    const double bottomEdge = p.height - kBottom;
    const double areaWidth = right - kLeft;
    const double areaHeight = bottomEdge - kTop;

    double x0 = 0, x1 = 1;
    if (!p.x.empty()) {
        x0 = p.x.front();
        x1 = p.x.back();
    }
    if (!(x1 > x0)) x1 = x0 + 1;
    double yb, yt;
    yRange(p, &yb, &yt);
    auto px = [&](double x) { return kLeft + (x - x0) / (x1 - x0) * areaWidth; };
    auto py = [&](double y) {
        if (std::isnan(y) || y < yb) y = yb; // minus infinity too
        if (y > yt) y = yt;
        return bottomEdge - (y - yb) / (yt - yb) * areaHeight;
    };

    w.print("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.print("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", p.width,
            p.height, p.width, p.height);
    w.print("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    w.print("<text x=\"%g\" y=\"26\" %s font-size=\"18\" font-weight=\"bold\">%s</text>\n", kLeft, kFont,
            escaped(p.title).c_str());
    if (!p.subtitle.empty())
        w.print("<text x=\"%g\" y=\"47\" %s font-size=\"13\" fill=\"#444\">%s</text>\n", kLeft, kFont,
                escaped(p.subtitle).c_str());

    // Grid and tick labels.
    w.print("<g stroke=\"#d8d8d8\" stroke-width=\"1\">\n");
    double ystep, xstep;
    const std::vector<double> yt_ = ticks(yb, yt, kMaxYTicks, &ystep);
    const std::vector<double> xt = ticks(x0, x1, kMaxXTicks, &xstep);
    for (double y : yt_)
        w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", kLeft, py(y), right, py(y));
    for (double x : xt)
        w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", px(x), double(kTop), px(x), bottomEdge);
    w.print("</g>\n");
    w.print("<g %s font-size=\"12\" fill=\"#222\">\n", kFont);
    for (double y : yt_)
        w.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", kLeft - 8, py(y) + 4,
                tickLabel(y, ystep, 0).c_str());
    const double largest = std::max(std::fabs(x0), std::fabs(x1));
    for (double x : xt)
        w.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", px(x), bottomEdge + 18,
                tickLabel(x, xstep, largest).c_str());
    w.print("</g>\n");
    w.print("<text x=\"%.1f\" y=\"%.1f\" %s font-size=\"13\" text-anchor=\"middle\">%s</text>\n", kLeft + areaWidth / 2,
            double(p.height) - 14, kFont, escaped(p.xLabel).c_str());
    w.print("<text transform=\"translate(20 %.1f) rotate(-90)\" %s font-size=\"13\" text-anchor=\"middle\">%s</text>\n",
            kTop + areaHeight / 2, kFont, escaped(p.yLabel).c_str());

    // The line, clipped to the plot area. Long lines keep the extremes of
    // every pixel column, in the order they occur.
    w.print("<clipPath id=\"area\"><rect x=\"%g\" y=\"%g\" width=\"%.1f\" height=\"%.1f\"/></clipPath>\n", kLeft, kTop,
            areaWidth, areaHeight);
    w.print("<polyline clip-path=\"url(#area)\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.3\" "
            "stroke-linejoin=\"round\" points=\"",
            kLineColour);
    const size_t n = std::min(p.x.size(), p.y.size());
    const size_t columns = size_t(areaWidth);
    if (n <= 2 * columns) {
        for (size_t i = 0; i < n; ++i) w.print("%.1f,%.1f ", px(p.x[i]), py(p.y[i]));
    } else {
        size_t i = 0;
        while (i < n) {
            const long column = long(px(p.x[i]) - kLeft);
            size_t lo = i, hi = i;
            size_t j = i;
            for (; j < n && long(px(p.x[j]) - kLeft) == column; ++j) {
                if (py(p.y[j]) > py(p.y[lo])) lo = j;
                if (py(p.y[j]) < py(p.y[hi])) hi = j;
            }
            const size_t first = std::min(lo, hi), second = std::max(lo, hi);
            w.print("%.1f,%.1f ", px(p.x[first]), py(p.y[first]));
            if (second != first) w.print("%.1f,%.1f ", px(p.x[second]), py(p.y[second]));
            i = j;
        }
    }
    w.print("\"/>\n");
    w.print("<rect x=\"%g\" y=\"%g\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#555\"/>\n", kLeft, kTop,
            areaWidth, areaHeight);

    // Numbered markers and their list.
    if (withList) {
        w.print("<g %s font-size=\"12\">\n", kFont);
        const double listX = right + 18;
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
            const bool nearTop = my < kTop + 16;
            w.print("<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-weight=\"bold\" text-anchor=\"middle\">%zu</text>\n",
                    mx, nearTop ? my + 18 : my - 8, kMarkerColour, k + 1);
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
    return w.ok;
}

bool writeCsv(std::FILE *out, const std::vector<std::string> &header,
              const std::vector<const std::vector<double> *> &columns) {
    const size_t rows = columns.empty() ? 0 : columns.front()->size();
    for (const auto *c : columns)
        if (c->size() != rows) return false;
    Writer w{out};
    for (size_t k = 0; k < header.size(); ++k) w.print("%s%s", k ? "," : "", header[k].c_str());
    w.print("\n");
    for (size_t i = 0; i < rows; ++i) {
        for (size_t k = 0; k < columns.size(); ++k) w.print("%s%.17g", k ? "," : "", (*columns[k])[i]);
        w.print("\n");
    }
    return w.ok;
}

} // namespace plot
