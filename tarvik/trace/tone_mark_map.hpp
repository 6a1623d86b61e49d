// ToneMarkMap: which trace points of the sweep a tone has been drawn into,
// and the one tone level waiting for the first bucket of the next chunk.
#pragma once

#include <cstdint>

namespace tarvik {

class ToneMarkMap {
public:
    ToneMarkMap() = default;
    ~ToneMarkMap();
    ToneMarkMap(const ToneMarkMap &) = delete;
    ToneMarkMap &operator=(const ToneMarkMap &) = delete;

    // length bytes, kept when the length is unchanged, else allocated anew
    // (through the buffer heap; 0 after a failure, and for a length past
    // INT_MAX). Contents are not cleared.
    void resize(int64_t length);
    // Marks and the pending level cleared.
    void clear();
    int length() const { return length_; }
    // Outside the array: not marked, and marking does nothing.
    bool marked(int64_t point) const { return point >= 0 && point < length_ && marks_[point] != 0; }
    void mark(int64_t point) {
        if (point >= 0 && point < length_) marks_[point] = 1;
    }

    bool tonePending = false;
    double pendingToneLevel = 0.0;

private:
    void release();

    double *block_ = nullptr; // the allocation, in doubles
    unsigned char *marks_ = nullptr;
    int length_ = 0;
};

} // namespace tarvik
