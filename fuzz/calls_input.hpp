// The byte encoding of the calls fuzz target, shared with its seed
// writer: an input is a sequence of operations, each an operation byte
// followed by its arguments. Past the end of the input every byte reads 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace callsfuzz {

// Records in the pool; record arguments are pool indices.
constexpr int kPoolSize = 8;

// The first operation codes; codes from kFirstCall on select the calls of
// the target (modulo their count).
enum Op : uint8_t {
    kMakeRecord = 0, // slot, shape, size, complex flag, spacing, values
    kHeapControl = 1, // failure countdown and mode
    kFirstCall = 2,
};

// Record shapes of kMakeRecord.
enum Shape : uint8_t {
    kEmpty = 0,     // dsp_init, then the complex flag and spacing
    kOwned = 1,     // owned buffer of exactly the required size
    kOwnedRoomy = 2, // owned buffer with room to spare
    kLent = 3,      // lent buffer of exactly the required size
    kView = 4,      // lent view of another record's owned buffer
    kNegative = 5,  // a negative point count
    kShapes = 6,
};

// Value fill modes of kMakeRecord.
enum Fill : uint8_t {
    kFromInput = 0,   // one encoded value per double
    kRandom = 1,      // uniform in [-1, 1) from a seed byte
    kConstant = 2,    // one encoded value everywhere
    kRandomSpecial = 3, // random, with special values sprinkled in
    kIncreasing = 4,  // strictly increasing from an encoded start (abscissae)
    kFills = 5,
};

// Writes inputs for the seed corpus.
struct Writer {
    std::vector<uint8_t> bytes;
    Writer &put(int b) {
        bytes.push_back(uint8_t(b));
        return *this;
    }
    // A record of `points` (< 200) points, spacing 1, random values from
    // `seed`; views show record `owner`.
    Writer &record(int slot, Shape shape, int points, bool complexFlag, int seed, int owner = 0) {
        put(kMakeRecord).put(slot).put(shape).put(points).put(complexFlag ? 130 : 0).put(1).put(kRandom).put(seed);
        switch (shape) {
        case kEmpty: return *this;
        case kView: return put(owner);
        case kOwnedRoomy: put(4); break;
        case kLent: put(1); break;
        case kNegative: put(2); break;
        default: break;
        }
        return put(seed).put(0);
    }
};

} // namespace callsfuzz
