// The parts every SVG plot of this library shares: the output with its
// failure flag, text escaping, the page with title, subtitle and caption,
// and the plot area with its grid, tick labels and axis titles.
#pragma once

#include "plot.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace plot::detail {

extern const char *const kFont;

// Output with a sticky failure flag.
struct Writer {
    std::FILE *out;
    bool ok = true;
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

std::string escaped(const std::string &text);

// A linear axis: the range shown, its title and, when unit is set, the
// unit whose prefix (k, M, G) the tick labels leave out and the title
// carries: "frequency (MHz)".
struct Axis {
    double lo = 0, hi = 1;
    std::string label;
    std::string unit;
    int maxTicks = 10;
    bool downward = false; // values grow downward (rows of a waterfall)
};

// The plot area on the page, in pixels.
struct Area {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// Room below the plot area for the tick labels, the axis title and the
// caption lines.
double bottomMargin(const std::vector<std::string> &caption);

// The XML header, the svg element, a white page, title and subtitle.
void beginPage(Writer &w, int width, int height, const std::string &title, const std::string &subtitle, double left);
// Caption lines under the axis title, left-aligned with the plot area.
void drawCaption(Writer &w, const std::vector<std::string> &caption, const Area &area);
// Grid lines (when grid is set), tick labels and the titles of both axes.
void drawAxes(Writer &w, const Area &area, const Axis &x, const Axis &y, bool grid);
// The frame around the plot area.
void drawFrame(Writer &w, const Area &area);

} // namespace plot::detail
