// What simhost writes: the trace as CSV rows or rtl_power lines, the
// spectrum plot and the waterfall, and the frequency and level texts they
// share with the summary.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace simhost {

// Absolute frequencies of the trace points: centre + offset, the offsets
// spread evenly over the span from -span/2 to +span/2.
std::vector<double> pointFrequencies(double centre, double span, int points);

// A frequency with its unit (Hz, kHz, MHz, GHz) and as many decimals as a
// resolution of `resolution` Hz needs: "101.000 MHz".
std::string frequencyText(double hz, double resolution);
// A level: "-20.00 dB".
std::string levelText(double db);

// The rows frequency_hz,level_db of one trace.
bool writeTraceCsv(std::FILE *out, const std::vector<double> &frequency, const std::vector<float> &level);

// One line of the rtl_power format: date, time, low Hz, high Hz, step Hz,
// samples, then the levels; low is the first point's frequency and high
// the end of the last point's step.
bool writeRtlPowerLine(std::FILE *out, std::time_t when, const std::vector<double> &frequency,
                       const std::vector<float> &level, long long samples);

// The spectrum plot: the trace over frequency, a dB grid, the caption
// lines, the highest point marked.
struct TracePlot {
    std::string title;
    std::vector<std::string> caption;
    std::vector<double> frequency;
    std::vector<float> level;
    double resolution = 1; // Hz, for the marker's frequency text
};
bool writeTraceSvg(std::FILE *out, const TracePlot &plot);

// The waterfall: one row per sweep (or group of sweeps), oldest at the top.
struct WaterfallPlot {
    std::string title;
    std::vector<std::string> caption;
    std::vector<double> frequency;
    std::vector<std::vector<float>> rows;
    int sweepsPerRow = 1;
};
bool writeWaterfallSvg(std::FILE *out, const WaterfallPlot &plot);

// Index of the highest finite level (0 when there is none).
size_t highestPoint(const std::vector<float> &level);

} // namespace simhost
