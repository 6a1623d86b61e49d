/*
 * Sends each request for doubles through one replaceable pair of functions, after checking the
 * count against the caps, and gives blocks back through the same pair.
 */
#include "buffer_heap.hpp"

#include <cstdlib>

namespace tarvik {

namespace {
void *runtimeObtain(size_t bytes) { return std::calloc(bytes, 1); }
void runtimeRelease(void *block) { std::free(block); }

BufferHeap gHeap{runtimeObtain, runtimeRelease};
} // namespace

BufferHeap installBufferHeap(BufferHeap heap) {
    BufferHeap previous = gHeap;
    // Each null member falls back on its own.
    gHeap.obtain = heap.obtain != nullptr ? heap.obtain : runtimeObtain;
    gHeap.release = heap.release != nullptr ? heap.release : runtimeRelease;
    return previous;
}

bool bufferSizeAllowed(int64_t count) {
    return count >= 0 && count <= INT32_MAX && count <= kMaxBufferDoubles;
}

double *obtainDoubles(int64_t count) {
    if (count <= 0 || !bufferSizeAllowed(count)) return nullptr;
    // The cap of 2^28 doubles keeps this product within 2^31 bytes, which a 32-bit size_t holds.
    return static_cast<double *>(gHeap.obtain(size_t(count) * sizeof(double)));
}

void releaseDoubles(double *block) {
    if (block != nullptr) gHeap.release(block);
}

} // namespace tarvik
