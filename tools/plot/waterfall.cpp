// The waterfall: the rows as an embedded palette image inside the axes,
// a colour bar with its value ticks on the right.
#include "plot.hpp"
#include "png.hpp"
#include "svg_page.hpp"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

constexpr double kLeft = 78;
constexpr double kTop = 64;
constexpr double kBarRoom = 100; // the colour bar, its labels and title
constexpr double kRight = 16;
constexpr int kColours = 256;

// The colour ramp, low to high values: dark blue, blue, cyan, yellow, red.
struct Stop {
    double at;
    int r, g, b;
};
const Stop kRamp[] = {
    {0.0, 8, 8, 48}, {0.25, 16, 64, 200}, {0.5, 0, 190, 200}, {0.75, 250, 220, 0}, {1.0, 230, 30, 10}};

void colourAt(double f, int *r, int *g, int *b) {
    f = std::clamp(f, 0.0, 1.0);
    size_t k = 1;
    while (k + 1 < std::size(kRamp) && f > kRamp[k].at) ++k;
    const Stop &a = kRamp[k - 1], &c = kRamp[k];
    const double t = (f - a.at) / (c.at - a.at);
    *r = int(std::lround(a.r + t * (c.r - a.r)));
    *g = int(std::lround(a.g + t * (c.g - a.g)));
    *b = int(std::lround(a.b + t * (c.b - a.b)));
}

// The value range the colours span, rounded out to steps of 10 where the
// data decide it.
void valueRange(const Waterfall &p, double *bottom, double *top) {
    double hi = -HUGE_VAL, lo = HUGE_VAL;
    for (const auto &row : p.rows)
        for (double v : row)
            if (std::isfinite(v)) {
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
    if (!(hi >= lo)) hi = lo = 0;
    *top = std::isnan(p.valueTop) ? std::ceil(hi / 10 - 1e-9) * 10 : p.valueTop;
    *bottom = std::isnan(p.valueBottom) ? std::floor(std::max(lo, *top - p.valueSpan) / 10 + 1e-9) * 10 : p.valueBottom;
    if (!(*top > *bottom)) *top = *bottom + 10;
}

// The data cells [first, end) of count that pixel k of n covers (at least
// the one it lies in).
void cellRange(size_t k, size_t n, size_t count, size_t *first, size_t *end) {
    *first = k * count / n;
    *end = std::max(*first + 1, (k + 1) * count / n);
}

} // namespace

bool writeSvg(std::FILE *out, const Waterfall &p) {
    detail::Writer w{out};
    detail::Area area;
    area.left = kLeft;
    area.top = kTop;
    area.right = p.width - kRight - kBarRoom;
    area.bottom = p.height - detail::bottomMargin(p.caption);

    const size_t columns = p.x.size();
    const size_t rows = p.rows.size();
    double bottom, top;
    valueRange(p, &bottom, &top);

    // The image, one image pixel per page pixel (viewers would otherwise
    // blur the cells): each pixel the largest value of the data cells it
    // covers, or of the one cell it lies in.
    const size_t imageColumns = std::max<size_t>(1, size_t(area.width()));
    const size_t imageRows = std::max<size_t>(1, size_t(area.height()));
    std::vector<uint8_t> pixels(imageColumns * imageRows, 0);
    for (size_t r = 0; r < imageRows && rows > 0; ++r) {
        size_t r0, r1;
        cellRange(r, imageRows, rows, &r0, &r1);
        for (size_t c = 0; c < imageColumns && columns > 0; ++c) {
            size_t c0, c1;
            cellRange(c, imageColumns, columns, &c0, &c1);
            double v = -HUGE_VAL;
            for (size_t i = r0; i < r1; ++i)
                for (size_t j = c0; j < c1 && j < p.rows[i].size(); ++j)
                    if (!std::isnan(p.rows[i][j])) v = std::max(v, p.rows[i][j]);
            const double f = (v - bottom) / (top - bottom);
            pixels[r * imageColumns + c] = uint8_t(std::clamp(std::lround(f * (kColours - 1)), 0L, long(kColours - 1)));
        }
    }
    std::vector<uint8_t> palette;
    for (int k = 0; k < kColours; ++k) {
        int r, g, b;
        colourAt(double(k) / (kColours - 1), &r, &g, &b);
        palette.push_back(uint8_t(r));
        palette.push_back(uint8_t(g));
        palette.push_back(uint8_t(b));
    }
    const std::string png = detail::palettePng(int(imageColumns), int(imageRows), pixels, palette);

    // Each data column is centred on its x, each row on its number.
    double x0 = 0, x1 = 1;
    if (columns > 0) {
        const double half = columns > 1 ? (p.x.back() - p.x.front()) / double(columns - 1) / 2 : 0.5;
        x0 = p.x.front() - half;
        x1 = p.x.back() + half;
    }
    if (!(x1 > x0)) x1 = x0 + 1;
    detail::beginPage(w, p.width, p.height, p.title, p.subtitle, kLeft);
    w.print("<image x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" preserveAspectRatio=\"none\" "
            "image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\" "
            "xlink:href=\"data:image/png;base64,%s\"/>\n",
            area.left, area.top, area.width(), area.height(), detail::base64(png).c_str());
    detail::Axis xAxis, yAxis;
    xAxis.lo = x0;
    xAxis.hi = x1;
    xAxis.label = p.xLabel;
    xAxis.unit = p.xUnit;
    yAxis.lo = p.firstRow - p.rowStep / 2;
    yAxis.hi = p.firstRow + (double(std::max<size_t>(rows, 1)) - 0.5) * p.rowStep;
    yAxis.label = p.rowLabel;
    yAxis.maxTicks = 8;
    yAxis.downward = true;
    // Row numbers are whole: no ticks between them.
    if (yAxis.hi - yAxis.lo < 8 * p.rowStep)
        yAxis.maxTicks = std::max(1, int(std::lround((yAxis.hi - yAxis.lo) / p.rowStep)));
    detail::drawAxes(w, area, xAxis, yAxis, false);
    detail::drawFrame(w, area);
    detail::drawCaption(w, p.caption, area);

    // The colour bar: the ramp as a gradient, ticks and the value title.
    const double barLeft = area.right + 18, barWidth = 16;
    w.print("<linearGradient id=\"ramp\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">");
    for (const Stop &s : kRamp) w.print("<stop offset=\"%g\" stop-color=\"rgb(%d,%d,%d)\"/>", s.at, s.r, s.g, s.b);
    w.print("</linearGradient>\n");
    w.print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"url(#ramp)\" stroke=\"#555\"/>\n",
            barLeft, area.top, barWidth, area.height());
    double step;
    const std::vector<double> t = ticks(bottom, top, 10, &step);
    w.print("<g %s font-size=\"12\" fill=\"#222\">\n", detail::kFont);
    for (double v : t) {
        const double y = area.bottom - (v - bottom) / (top - bottom) * area.height();
        w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#555\"/>", barLeft + barWidth, y,
                barLeft + barWidth + 4, y);
        w.print("<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", barLeft + barWidth + 7, y + 4,
                tickLabel(v, step, 0).c_str());
    }
    w.print("</g>\n");
    w.print(
        "<text transform=\"translate(%.1f %.1f) rotate(-90)\" %s font-size=\"13\" text-anchor=\"middle\">%s</text>\n",
        double(p.width) - kRight - 4, area.top + area.height() / 2, detail::kFont,
        detail::escaped(p.valueLabel).c_str());
    w.print("</svg>\n");
    return w.ok && !png.empty();
}

} // namespace plot
