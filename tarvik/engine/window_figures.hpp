// The plan's window kinds and their process-wide figure table: coherent
// gain, noise bandwidth, and the two-sided widths in natural bins at 3.01,
// 6.02 and 60 dB below the peak, with the power-response table of each
// kind (parameter 3.5). Built once per kind per process; released by
// terminateSA (figures back to 1.0, "not computed").
#pragma once

#include "engine/dsp_vector.hpp"
#include "signals/window_vec.hpp"

#include <memory>

namespace tarvik {

constexpr int kWindowKindCount = 13;
constexpr int kAllWindowKinds = 13; // ensureWindowFigures: every kind
constexpr int kDefaultWindowKind = 12;
constexpr double kDefaultWindowParam = 3.5;
constexpr int kFigureFftLength = 16384;
constexpr int kFigureWindowLength = 256;
constexpr int kShapeTablePoints = 257; // 0 .. 4 natural bins every 1/64

struct WindowFigures {
    double coherentGain = 1.0;
    double noiseBandwidth = 1.0;
    double bw3 = 1.0;
    double bw6 = 1.0;
    double bw60 = 1.0;
    bool built = false;
    std::unique_ptr<DspVector> table; // "TabWinFdSha"
};

// The first kShapeTablePoints entries of a real shape table, or null when
// it has fewer (a failed build) or is complex.
const double *shapeTableEntries(DspVector &table);

// Kind 0 .. 12; null for other kinds.
const WindowFigures *windowFigures(int kind);
// Builds the figures of kind (or of every kind for kAllWindowKinds) that
// are not built yet. False when the kind's figures are still missing (a
// build that gives no finite positive 3.01 dB width counts as not built).
bool ensureWindowFigures(int kind);
// Number of kinds built since the process started (for tests).
int windowFigureBuilds();
void releaseWindowFigures();

// The window of a plan kind: dsp codes as WindowVec(length, code, 2.5,
// norm_peak); kinds 6 and 12 and kinds outside the table as own kinds
// (Gaussian, Kaiser, nothing). reuse: an existing own-kind window is
// re-parameterised in place. window is null when it cannot be allocated.
void buildKindWindow(std::unique_ptr<WindowVec> &window, int kind, int length, double param, bool reuse);

} // namespace tarvik
