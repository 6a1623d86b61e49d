// The trace files and plots of simhost.
#include "outputs.hpp"

#include "plot.hpp"

#include <cmath>

namespace simhost {

// Builds the frequency axis of a trace, formats frequencies and levels as text, and writes traces
// as CSV rows, rtl_power lines or SVG plots. Frequencies and levels travel as parallel vectors in
// which index j means the same trace point. The text writers print directly, while the plot
// writers fill a plot record and pass it to plot::writeSvg. Each writer uses a stream the caller
// has opened, leaves it open and reports failure by returning false.
std::vector<double> pointFrequencies(double centre, double span, int points) {
    std::vector<double> f(size_t(points > 0 ? points : 0));
    const double spacing = points > 1 ? span / double(points - 1) : 0.0;
    for (int j = 0; j < points; ++j) f[size_t(j)] = centre + (-span / 2 + double(j) * spacing);
    return f;
}

std::string frequencyText(double hz, double resolution) {
    const double big = std::fabs(hz);
    double scale = 1;
    const char *unit = "Hz";
    if (big >= 1e9) {
        scale = 1e9;
        unit = "GHz";
    } else if (big >= 1e6) {
        scale = 1e6;
        unit = "MHz";
    } else if (big >= 1e3) {
        scale = 1e3;
        unit = "kHz";
    }
    int decimals = 0;
    const double r = resolution / scale;
    // A resolution of 50 kHz shown in MHz is 0.05, whose negative logarithm 1.3 rounds up to 2
    // decimals. The 1e-9 keeps rounding error from turning an exact power of ten, such as 0.001,
    // into one decimal too many.
    if (r > 0 && r < 1) decimals = std::min(9, int(std::ceil(-std::log10(r) - 1e-9)));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, hz / scale, unit);
    return text;
}

std::string levelText(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", db);
    return text;
}

bool writeTraceCsv(std::FILE *out, const std::vector<double> &frequency, const std::vector<float> &level) {
    // In the loop, ok is tested after the fprintf, so the remaining rows are still attempted and
    // one failure sticks.
    bool ok = std::fprintf(out, "frequency_hz,level_db\n") >= 0;
    // Frequencies to the millihertz; levels with the nine digits that give
    // the float back.
    for (size_t j = 0; j < frequency.size() && j < level.size(); ++j)
        ok = std::fprintf(out, "%.3f,%.9g\n", frequency[j], double(level[j])) >= 0 && ok;
    return ok;
}

bool writeRtlPowerLine(std::FILE *out, std::time_t when, const std::vector<double> &frequency,
                       const std::vector<float> &level, long long samples) {
    // An empty trace writes nothing and counts as success; front() and back() below need at least
    // one point.
    if (frequency.empty()) return true;
    const double step =
        frequency.size() > 1 ? (frequency.back() - frequency.front()) / double(frequency.size() - 1) : 0;
    const double low = frequency.front();
    // One step past the last point: points at 100, 101 and 102 MHz give a high of 103 MHz. A
    // single point has step 0, so high equals low.
    const double high = low + step * double(frequency.size());
    std::tm parts{};
    localtime_r(&when, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d, %H:%M:%S", &parts);
    bool ok = std::fprintf(out, "%s, %.0f, %.0f, %.2f, %lld", stamp, low, high, step, samples) >= 0;
    for (size_t j = 0; j < level.size() && j < frequency.size(); ++j)
        ok = std::fprintf(out, ", %.2f", double(level[j])) >= 0 && ok;
    return std::fprintf(out, "\n") >= 0 && ok;
}

// The first of equal levels wins. An empty trace also gives 0, so callers must check for that
// before indexing.
size_t highestPoint(const std::vector<float> &level) {
    size_t best = 0;
    // While the level at best is not finite, any finite level replaces it, so a NaN at the start
    // cannot block the search.
    for (size_t j = 0; j < level.size(); ++j)
        if (std::isfinite(level[j]) && (!std::isfinite(level[best]) || level[j] > level[best])) best = j;
    return best;
}

namespace {

const char *const kLevelLabel = "level (dB re amplitude 1)";

// What both plots share: title, caption, the frequency axis in Hz with its
// prefix, the page height.
template <typename Plot> void frame(Plot &p, const std::string &title, const std::vector<std::string> &caption) {
    p.title = title;
    p.caption = caption;
    p.xLabel = "frequency";
    p.xUnit = "Hz";
    p.height = 560;
}

} // namespace

bool writeTraceSvg(std::FILE *out, const TracePlot &t) {
    plot::LinePlot p;
    frame(p, t.title, t.caption);
    p.yLabel = kLevelLabel;
    p.x = t.frequency;
    p.y.assign(t.level.begin(), t.level.end());
    p.ySpan = 100;
    p.markerTitle = "Highest peak";
    p.markerXHeading = "frequency";
    p.markerYHeading = "level";
    if (!t.level.empty()) {
        const size_t j = highestPoint(t.level);
        // Indexes the frequencies with a level index, so there must be at least as many
        // frequencies as levels.
        p.markers.push_back(
            {t.frequency[j], double(t.level[j]), frequencyText(t.frequency[j], t.resolution), levelText(t.level[j])});
    }
    return plot::writeSvg(out, p);
}

bool writeWaterfallSvg(std::FILE *out, const WaterfallPlot &w) {
    plot::Waterfall p;
    frame(p, w.title, w.caption);
    p.rowLabel =
        w.sweepsPerRow > 1 ? "sweep (each row the highest of " + std::to_string(w.sweepsPerRow) + ")" : "sweep";
    p.valueLabel = kLevelLabel;
    p.x = w.frequency;
    for (const auto &row : w.rows) p.rows.emplace_back(row.begin(), row.end());
    // Labels a row by the middle of its sweeps: with 4 per row the first covers sweeps 1 to 4 and
    // sits at 2.5, the next at 6.5.
    p.firstRow = w.sweepsPerRow > 1 ? 1 + (w.sweepsPerRow - 1) / 2.0 : 1;
    p.rowStep = w.sweepsPerRow;
    return plot::writeSvg(out, p);
}

} // namespace simhost
