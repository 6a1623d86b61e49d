// The one heap of every sequencer buffer (vector stores and plain arrays).
//
// Sizes are computed in 64 bits and capped explicitly, so that a request
// fails the same way on the 32-bit device and on a 64-bit build machine:
// more than INT32_MAX doubles or more than 2^31 bytes is an ordinary
// allocation failure.
//
// Buffers handed to the dsp library inside a dsp_object may be grown or
// released there with the C runtime's heap, so an installed heap must hand
// out memory that realloc and free accept (a wrapper around calloc).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

constexpr int64_t kMaxBufferBytes = int64_t(1) << 31;
constexpr int64_t kMaxBufferDoubles = kMaxBufferBytes / int64_t(sizeof(double));

struct BufferHeap {
    // Zero-filled block of the given byte count, or null.
    void *(*obtain)(size_t bytes);
    void (*release)(void *block);
};

// Installs heap (both members null: the C runtime's calloc and free) and
// returns the one installed before. For tests.
BufferHeap installBufferHeap(BufferHeap heap);

// True when count doubles lie within the caps (count >= 0).
bool bufferSizeAllowed(int64_t count);
// count zero-filled doubles; null when count <= 0, past the caps or when
// the heap fails.
double *obtainDoubles(int64_t count);
// Releases a block from obtainDoubles (null is ignored).
void releaseDoubles(double *block);

} // namespace tarvik
