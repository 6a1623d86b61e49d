// A stage clock for the chunk processing: nanoseconds per stage, summed
// over the blocks timed (steady clock; each reading costs a little time of
// its own).
#pragma once

#include "engine/chunk_proc.hpp"

#include <chrono>

namespace benchstage {

class StageTimes : public tarvik::StageClock {
public:
    using clk = std::chrono::steady_clock;
    void start() override { last_ = clk::now(); }
    void lap(tarvik::ChunkStage s) override {
        const clk::time_point now = clk::now();
        ns[int(s)] += std::chrono::duration<double, std::nano>(now - last_).count();
        last_ = now;
    }
    double ns[tarvik::kChunkStages] = {};

private:
    clk::time_point last_;
};

} // namespace benchstage
