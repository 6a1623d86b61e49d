/*
 * Keeps one byte per trace point in a block that the buffer heap hands out as doubles; release()
 * returns it before each new allocation and on destruction.
 */
#include "trace/tone_mark_map.hpp"

#include "engine/buffer_heap.hpp"

#include <climits>
#include <cstring>

namespace tarvik {

ToneMarkMap::~ToneMarkMap() { release(); }

void ToneMarkMap::release() {
    releaseDoubles(block_);
    block_ = nullptr;
    marks_ = nullptr;
    length_ = 0;
}

void ToneMarkMap::resize(int64_t length) {
    if (length == length_) return;
    release();
    if (length <= 0 || length > INT_MAX) return;
    // Rounded up to whole doubles: 9 marks need (9 + 7) / 8 = 2.
    block_ = obtainDoubles((length + 7) / 8);
    if (block_ == nullptr) return;
    marks_ = reinterpret_cast<unsigned char *>(block_);
    length_ = int(length);
}

void ToneMarkMap::clear() {
    if (length_ > 0) std::memset(marks_, 0, size_t(length_));
    tonePending = false;
    pendingToneLevel = 0.0;
}

} // namespace tarvik
