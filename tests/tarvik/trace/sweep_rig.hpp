// A sweep of the trace formation driven as the chunk processing drives it,
// on a real plan: bins filled by the test per chunk, tone search, bucket
// conversion, rendering and skirts, buckets delivered one chunk late.
#pragma once

#include "engine/fft_directive.hpp"
#include "signals/siglock_factory.hpp"
#include "trace/buck_interp.hpp"
#include "trace/signal_render.hpp"

#include <cmath>
#include <functional>
#include <vector>

namespace tracetest {

struct Delivery {
    int firstBucket;
    std::vector<double> values;
};

class SweepRig {
public:
    explicit SweepRig(const tarvik::SequencerSettings &settings, int capacity = 2048) : interp(capacity) {
        configure(settings);
    }
    void configure(const tarvik::SequencerSettings &settings) {
        directive.configure(settings);
        interp.setDirective(&directive);
        factory.configure(directive.shapeVector(), double(directive.fftLength()) / directive.recordLength());
    }
    // Bins of every chunk from fill(chunk) (length keptBins, dB); the
    // deliveries in order.
    std::vector<Delivery> run(const std::function<void(tarvik::ConvChunk &)> &fill) {
        std::vector<Delivery> out;
        interp.resetSweep();
        for (int step = 0; step < directive.stepCount() && !interp.sweepComplete(); ++step) {
            tarvik::ConvChunk &previous = interp.chunkFor(false);
            tarvik::ConvChunk &current = interp.chunkFor(true);
            current.resetChunk();
            current.BinVec.resize(directive.keptBins(), false);
            current.BinVec.setUnit(tarvik::kUnitDb, 0.0, 1.0);
            current.ExBinVec.setPoints(0);
            fill(current);
            if (directive.signalSearch() && tarvik::findSiglocks(current, factory) && directive.skirts())
                tarvik::flagEdgeSiglocks(current);
            interp.convertChunk(current);
            if (directive.signalRender()) tarvik::renderSiglocks(current, interp.toneMarks());
            if (directive.skirts()) {
                tarvik::spreadSkirt(current, true, previous);
                tarvik::spreadSkirt(previous, false, current);
            }
            if (previous.hasBuckets()) out.push_back(deliver(previous));
            if (interp.sweepComplete() && current.hasBuckets()) out.push_back(deliver(current));
        }
        return out;
    }
    // The trace of one sweep (NaN where nothing was delivered), with a
    // count of deliveries per point.
    std::vector<double> trace(const std::vector<Delivery> &d, std::vector<int> *writes = nullptr) const {
        std::vector<double> t(directive.tracePoints(), std::nan(""));
        if (writes != nullptr) writes->assign(t.size(), 0);
        for (const Delivery &x : d)
            for (size_t i = 0; i < x.values.size(); ++i) {
                const size_t k = size_t(x.firstBucket) + i;
                if (k < t.size()) t[k] = x.values[i];
                if (writes != nullptr && k < t.size()) ++(*writes)[k];
            }
        return t;
    }
    // Bin position in chunk of a trace position (the geometry's mapping).
    static double binOf(const tarvik::ConvChunk &chunk, double tracePosition) { return chunk.bucketToBin(tracePosition); }

    tarvik::FFTDirective directive{0};
    tarvik::BuckInterp interp;
    tarvik::SiglockFactory factory;

private:
    static Delivery deliver(tarvik::ConvChunk &c) {
        const double *p = c.BuckVec.data();
        return Delivery{c.firstBucket, std::vector<double>(p, p + c.BuckVec.points())};
    }
};

} // namespace tracetest
