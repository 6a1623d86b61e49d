// Plots and tables as files: a line plot as SVG (a spectrum or a trace in
// dB over frequency, with a grid, labelled axes and marked points), a
// waterfall of many such lines as a colour image, and columns of numbers
// as CSV. Used by the command-line tools; plain C++ with
// no dependency beyond the standard library, so any program can link it.
#pragma once

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace plot {

// A point to point out, numbered on the plot and listed beside it with its
// coordinates as text.
struct Marker {
    double x = 0;
    double y = 0;
    std::string xText; // e.g. "781.25"
    std::string yText; // e.g. "-6.02"
};

// One line y(x); x increasing. Values that are not finite, or lie below
// the shown range, are drawn at its bottom edge.
struct LinePlot {
    std::string title;
    std::string subtitle; // a second, smaller line under the title
    std::string xLabel;
    std::string yLabel;
    // When set (e.g. "Hz"), the x tick labels are in this unit with the
    // prefix the axis needs (k, M, G), which the axis title carries:
    // "frequency (MHz)" over "97.5 98.0 ...".
    std::string xUnit;
    // Lines of text under the plot (e.g. the settings of a measurement).
    std::vector<std::string> caption;
    std::vector<double> x, y;
    std::vector<Marker> markers;
    std::string markerTitle = "Marked points";
    std::string markerXHeading = "x"; // column headings of the marker list
    std::string markerYHeading = "y";
    // The range of y shown; a NaN end is taken from the data (rounded out
    // to the grid with some room above the largest value, the bottom at
    // most ySpan below the largest value).
    double yTop = std::numeric_limits<double>::quiet_NaN();
    double yBottom = std::numeric_limits<double>::quiet_NaN();
    double ySpan = 160;
    int width = 960; // pixels, the marker list included
    int height = 540;
};

// Writes plot as a standalone SVG document. Long lines are reduced to the
// smallest and largest value of each pixel column, so the envelope and
// every peak stay visible at any length. False when a write fails.
bool writeSvg(std::FILE *out, const LinePlot &plot);

// Rows of values over a common x, drawn as a colour image (the first row
// at the top), with a colour bar: a waterfall of spectra.
struct Waterfall {
    std::string title;
    std::string subtitle;
    std::string xLabel;
    std::string xUnit; // as LinePlot::xUnit
    std::string rowLabel = "row";
    std::string valueLabel = "level (dB)"; // the colour bar's title
    std::vector<std::string> caption;
    std::vector<double> x;                 // increasing
    std::vector<std::vector<double>> rows; // each of x.size() values
    double firstRow = 1, rowStep = 1;      // the row numbers on the axis
    // The values the colours span; a NaN end is taken from the data (the
    // bottom at most valueSpan below the top).
    double valueTop = std::numeric_limits<double>::quiet_NaN();
    double valueBottom = std::numeric_limits<double>::quiet_NaN();
    double valueSpan = 100;
    int width = 960;
    int height = 540;
};

// Writes the waterfall as a standalone SVG document with the image
// embedded as PNG; rows and columns beyond the plot's pixels are combined
// by their largest value, so no peak is lost. False when a write fails.
bool writeSvg(std::FILE *out, const Waterfall &plot);

// Writes a header line and the rows of equal-length columns, comma
// separated, numbers with 17 significant digits (read back exactly).
// False when a write fails or the columns differ in length.
bool writeCsv(std::FILE *out, const std::vector<std::string> &header,
              const std::vector<const std::vector<double> *> &columns);

// Grid positions: the multiples of a step of 1, 2 or 5 times a power of
// ten that lie in [lo, hi], at most about maxTicks of them; *step gets the
// step.
std::vector<double> ticks(double lo, double hi, int maxTicks, double *step);

// A tick value as text with as many decimals as the step needs; on an axis
// whose largest magnitude is 10^4 or more, scaled by the prefix k, M or G,
// which follows the number unless prefixed is false ("15k", "2.4G").
std::string tickLabel(double value, double step, double largest, bool prefixed = true);

// The prefix ("", "k", "M", "G") for an axis whose largest magnitude is
// largest (10^4 or more for k), and its scale in *scale.
std::string unitPrefix(double largest, double *scale);

} // namespace plot
