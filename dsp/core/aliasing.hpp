// Records that one call reads while it writes others: detection of shared
// buffers, and private copies of inputs that an output would overwrite.
#pragma once

#include "internal.hpp"

#include <initializer_list>

namespace dsp {

// The rules for records that are (or share their buffer with) another
// record argument of the same call:
// - a state record (filter history, decimator phase, filter state) is
//   refused with -1 before anything changes: one record cannot carry the
//   stream and be a signal too;
// - a scratch record is replaced by a temporary for the call (its contents
//   are nobody's concern);
// - an output may be any input; an input that an output would overwrite is
//   read from a StableInput.

// True when v (not null) is one of the records or shares its buffer with
// one of them (null entries are skipped).
bool sharesBufferWithAny(const dsp_object *v, std::initializer_list<const dsp_object *> others);

// The scratch record to use: scratch itself, or temp when scratch is null
// or is (or shares its buffer with) one of the others.
dsp_object *usableScratch(dsp_object *scratch, dsp_object *temp, std::initializer_list<const dsp_object *> others);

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
