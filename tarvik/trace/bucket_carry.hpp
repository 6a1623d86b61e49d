// BucketCarry: what a bucket that straddles two chunks needs from the
// first chunk to be finished in the next one.
#pragma once

namespace tarvik {

struct BucketCarry {
    // normal detector
    bool maxHeld = false;   // a maximum goes on to the next bucket
    bool minHeld = false;   // minimum tracking of the straddling bucket pending
    double heldMax = 0.0;
    double heldMin = 0.0;
    bool rose = false, fell = false;
    // average, peak and negative peak
    bool partialHeld = false;
    double partialMax = 0.0, partialMin = 0.0;
    double partialSum = 0.0, partialWeight = 0.0;
    // interpolation
    bool interpHeld = false;
    double interpMax = 0.0, interpMin = 0.0;

    // The values at the start of a sweep (a value-initialised carry is the
    // zero-filled one of the host's conversion).
    void reset() {
        *this = BucketCarry{};
        heldMax = -999.0;
        partialMax = -999.0;
    }
};

} // namespace tarvik
