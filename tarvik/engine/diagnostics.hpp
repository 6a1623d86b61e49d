// Memory diagnostics: the registered vectors' total and a probe of how
// much the process can still allocate.
#pragma once

namespace tarvik {

// The vector registry's allocated total, rounded to the nearest kilobyte.
int allocatedKilobytesRounded();

// Probes with doubling and refinement for the largest single buffer up to
// maxKbytes (and within the buffer caps), then counts 4-kilobyte blocks
// that can still be had (at most 2048). *largestKbytes = that buffer in
// kilobytes; returns it plus 4 x the blocks. maxKbytes <= 0 probes
// nothing. Everything is released; the allocation-failure counter is the
// same afterwards.
int probeKbytesAvailable(int maxKbytes, int *largestKbytes);

} // namespace tarvik
