// Records that one call reads while it writes others: detection of shared
// buffers, and private copies of inputs that an output would overwrite.
#pragma once

#include "internal.hpp"

#include <initializer_list>

namespace dsp {

// The rule for state records (filter histories, decimator phases, filter
// states, scratch vectors): one that is another record argument of the same
// call, or shares its buffer, is refused with -1 before anything changes.
// Outputs may be any input record; an input that an output would overwrite
// is read from a StableInput.

// True when v (not null) is one of the records or shares its buffer with
// one of them (null entries are skipped).
bool sharesBufferWithAny(const dsp_object *v, std::initializer_list<const dsp_object *> others);

// An input record as it was on entry, for a call that writes outputs which
// may be that record or share its buffer: the record itself when none of
// the outputs does, else a private copy made at construction.
class StableInput {
public:
    StableInput(const dsp_object *in, std::initializer_list<const dsp_object *> outputs);
    ~StableInput();
    StableInput(const StableInput &) = delete;
    StableInput &operator=(const StableInput &) = delete;
    // The record to read; null when the copy could not be made.
    const dsp_object *get() const { return record_; }

private:
    dsp_object copy_;
    const dsp_object *record_;
};

} // namespace dsp
