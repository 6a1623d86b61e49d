// The page, axes and captions shared by the line plot and the waterfall.
#include "svg_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace plot::detail {

const char *const kFont = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";

namespace {

constexpr double kTickRoom = 40;    // tick labels and axis title under the area
constexpr double kCaptionLine = 17; // one caption line
constexpr double kPageEdge = 14;

} // namespace

// A failure clears ok and no later print sets it again, so one check after the last print is
// enough. Outside text must come in as a %s argument, never as the format, where a percent sign
// would be read as a conversion.
void Writer::print(const char *format, ...) {
    va_list args;
    va_start(args, format);
    if (std::vfprintf(out, format, args) < 0) ok = false;
    va_end(args);
}

// Works byte by byte, so UTF-8 passes through unchanged. It must be applied exactly once, as a
// second pass would turn "&lt;" into "&amp;lt;".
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

double bottomMargin(const std::vector<std::string> &caption) {
    // Has to agree with the baselines in drawCaption: two lines need 40 + 14 + 4 + 34 + 6 = 98
    // pixels, and the last baseline lies 80 below the area, which leaves 18 to the page's edge.
    // Without a caption it is 58.
    return kTickRoom + kPageEdge + 4 + kCaptionLine * double(caption.size()) + (caption.empty() ? 0 : 6);
}

// Must come before all other output. It leaves the svg element open, and the caller writes the
// closing tag.
void beginPage(Writer &w, int width, int height, const std::string &title, const std::string &subtitle, double left) {
    w.print("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.print("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%d\" "
            "height=\"%d\" viewBox=\"0 0 %d %d\">\n",
            width, height, width, height);
    w.print("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    w.print("<text x=\"%g\" y=\"26\" %s font-size=\"18\" font-weight=\"bold\">%s</text>\n", left, kFont,
            escaped(title).c_str());
    if (!subtitle.empty())
        w.print("<text x=\"%g\" y=\"47\" %s font-size=\"13\" fill=\"#444\">%s</text>\n", left, kFont,
                escaped(subtitle).c_str());
}

void drawCaption(Writer &w, const std::vector<std::string> &caption, const Area &area) {
    if (caption.empty()) return;
    w.print("<g %s font-size=\"13\" fill=\"#333\">\n", kFont);
    for (size_t k = 0; k < caption.size(); ++k)
        w.print("<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", area.left,
                area.bottom + kTickRoom + 6 + kCaptionLine * double(k + 1), escaped(caption[k]).c_str());
    w.print("</g>\n");
}

namespace {

// The tick labels' scale and the axis title with the unit's prefix.
std::string axisTitle(const Axis &a, double *scale, bool *prefixed) {
    *prefixed = a.unit.empty();
    *scale = 1;
    // Without a unit the title stays bare and the labels carry the prefix. With one it moves into
    // the title: "frequency" in Hz up to 2.4e9 gives "frequency (GHz)" over labels such as "2.4".
    if (a.unit.empty()) return a.label;
    const std::string prefix = unitPrefix(std::max(std::fabs(a.lo), std::fabs(a.hi)), scale);
    return a.label + " (" + prefix + a.unit + ")";
}

} // namespace

// Both axes need hi above lo, as the mappings divide by the difference. Grid, ticks and labels all
// use the same positions, so they line up.
void drawAxes(Writer &w, const Area &area, const Axis &x, const Axis &y, bool grid) {
    auto px = [&](double v) { return area.left + (v - x.lo) / (x.hi - x.lo) * area.width(); };
    auto py = [&](double v) {
        const double f = (v - y.lo) / (y.hi - y.lo) * area.height();
        // Pixel y grows downwards, so larger values normally subtract from the bottom; a downward
        // axis starts with lo at the top instead.
        return y.downward ? area.top + f : area.bottom - f;
    };
    double xstep, ystep;
    const std::vector<double> xt = ticks(x.lo, x.hi, x.maxTicks, &xstep);
    const std::vector<double> yt = ticks(y.lo, y.hi, y.maxTicks, &ystep);
    if (grid) {
        w.print("<g stroke=\"#d8d8d8\" stroke-width=\"1\">\n");
        for (double v : yt)
            w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", area.left, py(v), area.right, py(v));
        for (double v : xt)
            w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", px(v), area.top, px(v), area.bottom);
        w.print("</g>\n");
    } else {
        // Short ticks outside the area instead.
        w.print("<g stroke=\"#555\" stroke-width=\"1\">\n");
        for (double v : yt)
            w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", area.left - 5, py(v), area.left,
                    py(v));
        for (double v : xt)
            w.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", px(v), area.bottom, px(v),
                    area.bottom + 5);
        w.print("</g>\n");
    }
    double xscale, yscale;
    bool xprefixed, yprefixed;
    const std::string xtitle = axisTitle(x, &xscale, &xprefixed);
    const std::string ytitle = axisTitle(y, &yscale, &yprefixed);
    w.print("<g %s font-size=\"12\" fill=\"#222\">\n", kFont);
    const double ylargest = std::max(std::fabs(y.lo), std::fabs(y.hi));
    // A y axis without a unit passes 0 as the largest magnitude, which makes tickLabel choose
    // scale 1: a level of 20000 is written in full, not as "20k". The 4 pixels added centre the
    // text on its grid line.
    for (double v : yt)
        w.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", area.left - 8, py(v) + 4,
                tickLabel(v, ystep, yprefixed ? 0 : ylargest, yprefixed).c_str());
    // The same magnitude that axisTitle uses, so the labels are divided by just the prefix the
    // title shows.
    const double xlargest = std::max(std::fabs(x.lo), std::fabs(x.hi));
    for (double v : xt)
        w.print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", px(v), area.bottom + 18,
                tickLabel(v, xstep, xlargest, xprefixed).c_str());
    w.print("</g>\n");
    w.print("<text x=\"%.1f\" y=\"%.1f\" %s font-size=\"13\" text-anchor=\"middle\">%s</text>\n",
            area.left + area.width() / 2, area.bottom + kTickRoom - 2, kFont, escaped(xtitle).c_str());
    // The translate places the origin at the middle of the area's height, then the text turns
    // about that point and reads upwards.
    w.print("<text transform=\"translate(20 %.1f) rotate(-90)\" %s font-size=\"13\" text-anchor=\"middle\">%s</text>\n",
            area.top + area.height() / 2, kFont, escaped(ytitle).c_str());
}

// Without a fill, so it can be drawn last and leave the contents visible.
void drawFrame(Writer &w, const Area &area) {
    w.print("<rect x=\"%g\" y=\"%g\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#555\"/>\n", area.left,
            area.top, area.width(), area.height());
}

} // namespace plot::detail
