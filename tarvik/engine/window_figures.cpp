/*
 * Computes the figures of each plan window kind on demand and keeps them in gFigures for later
 * plans. ensureWindowFigures walks the requested kinds and calls buildFigures for those not yet
 * built, which makes a 256-point window through buildKindWindow and measures it. windowFigures
 * only hands out an entry and builds nothing, so ensureWindowFigures has to run first for measured
 * values.
 */
#include "engine/window_figures.hpp"

#include "engine/conversions.hpp"
#include "engine/library_state.hpp"

#include <cmath>
#include <new>

namespace tarvik {

namespace {
// dsp window codes of the plan kinds; -1: generated here.
constexpr int kKindCodes[kWindowKindCount] = {
    DSP_WINDOW_UNIFORM, DSP_WINDOW_BARTLETT, DSP_WINDOW_HANN, DSP_WINDOW_HAMMING,
    DSP_WINDOW_BLACKMAN, DSP_WINDOW_BLACKMAN_HARRIS4, -1, DSP_WINDOW_GAUSSTOP,
    DSP_WINDOW_FLATTOP, DSP_WINDOW_KAISER70, DSP_WINDOW_KAISER90, DSP_WINDOW_KAISER110, -1};
// Used for every dsp-made kind; the param given to buildKindWindow reaches own kinds only.
constexpr double kDspWindowParam = 2.5;

WindowFigures gFigures[kWindowKindCount];
int gBuilds = 0;

// Kinds 6 and 12 are the two -1 entries of kKindCodes, so the two mappings must change together.
int ownKindOf(int kind) {
    if (kind == 6) return kOwnGaussian;
    if (kind == 12) return kOwnKaiser;
    return kOwnNone;
}

bool buildFigures(int kind, std::unique_ptr<WindowVec> &window) {
    WindowFigures &f = gFigures[kind];
    buildKindWindow(window, kind, kFigureWindowLength, kDefaultWindowParam, false);
    if (!f.table) {
        f.table.reset(new (std::nothrow) DspVector(kShapeTablePoints, false));
        if (f.table) f.table->setRegistryName("TabWinFdSha");
    }
    // A table left short by a failed build is sized again.
    if (f.table && f.table->points() != kShapeTablePoints) f.table->resize(kShapeTablePoints, false);
    const bool made = window && f.table && f.table->points() == kShapeTablePoints;
    if (made) {
        f.coherentGain = window->windowMean();
        f.noiseBandwidth = window->enbw();
        double step = 0.0;
        // Only this call fills the table. 16384 / 256 gives 64 transform bins per natural bin, so
        // 4 natural bins take 4 * 64 + 1 = 257 entries.
        f.bw3 = window->powerResponse(3.01, kFigureFftLength, &step, f.table.get());
        f.bw6 = window->powerResponse(6.02, kFigureFftLength, &step, nullptr);
        f.bw60 = window->powerResponse(60.0, kFigureFftLength, &step, nullptr);
    }
    // made has to be tested too: without a measurement bw3 still holds its default 1.0, which
    // would pass as a valid width.
    if (!made || !finitePositive(f.bw3)) {
        // Not built: the figures say "not computed" and the next plan retries.
        f.coherentGain = f.noiseBandwidth = f.bw3 = f.bw6 = f.bw60 = 1.0;
        return false;
    }
    f.built = true;
    ++gBuilds;
    return true;
}

const ProcessStateRegistration gRelease(ProcessSlot::WindowFigures, releaseWindowFigures);
} // namespace

void buildKindWindow(std::unique_ptr<WindowVec> &window, int kind, int length, double param, bool reuse) {
    // The range test comes first because kind may lie outside kKindCodes, as 13 does.
    const bool fromDsp = kind >= 0 && kind < kWindowKindCount && kKindCodes[kind] >= 0;
    if (fromDsp) {
        window.reset(new (std::nothrow) WindowVec(length, kKindCodes[kind], kDspWindowParam, DSP_WINDOW_NORM_PEAK));
    } else if (window && reuse) {
        window->setOwnKind(length, ownKindOf(kind), param);
    } else {
        window.reset(new (std::nothrow) WindowVec(length, ownKindOf(kind), param));
    }
    if (window) window->setRegistryNameFormatted("Window %4d", length);
}

const double *shapeTableEntries(DspVector &table) {
    const SpanRef all = table.realSpan();
    return all.count >= kShapeTablePoints ? all.first : nullptr;
}

const WindowFigures *windowFigures(int kind) {
    return kind >= 0 && kind < kWindowKindCount ? &gFigures[kind] : nullptr;
}

bool ensureWindowFigures(int kind) {
    // kAllWindowKinds is 13, one past the last kind, so it must be let through before
    // windowFigures rejects it.
    if (kind != kAllWindowKinds && windowFigures(kind) == nullptr) return false;
    const int first = kind == kAllWindowKinds ? 0 : kind;
    const int last = kind == kAllWindowKinds ? kWindowKindCount - 1 : kind;
    bool ok = true;
    keepCaches();
    {
        // This block destroys the window before releaseCaches runs. A kind that fails does not
        // stop the loop; the others are still built.
        std::unique_ptr<WindowVec> window;
        for (int i = first; i <= last; ++i) {
            if (!gFigures[i].built && !buildFigures(i, window)) ok = false;
        }
    }
    releaseCaches();
    return ok;
}

int windowFigureBuilds() { return gBuilds; }

void releaseWindowFigures() {
    // Entries are reset in place, so pointers from windowFigures stay valid but read 1.0. gBuilds
    // is kept, and a rebuild counts again.
    for (WindowFigures &f : gFigures) f = WindowFigures{};
}

} // namespace tarvik
