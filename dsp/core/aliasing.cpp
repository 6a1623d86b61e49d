// Shared-buffer detection and stable copies of aliased inputs.
#include "aliasing.hpp"

namespace dsp {

// Compares a record's buffer with those of other arguments, so that a clashing scratch gives way
// to a temporary and a clashing input is copied before outputs overwrite it.
bool sharesBufferWithAny(const dsp_object *v, std::initializer_list<const dsp_object *> others) {
    if (v == nullptr) return false;
    for (const dsp_object *o : others)
        if (o != nullptr && sameBuffer(v, o)) return true;
    return false;
}

dsp_object *usableScratch(dsp_object *scratch, dsp_object *temp, std::initializer_list<const dsp_object *> others) {
    return scratch == nullptr || sharesBufferWithAny(scratch, others) ? temp : scratch;
}

StableInput::StableInput(const dsp_object *in, std::initializer_list<const dsp_object *> outputs) : record_(in) {
    // Initialized before the early return because the destructor destroys it on either path.
    dsp_init(&copy_);
    if (!sharesBufferWithAny(in, outputs)) return;
    // A failed copy leaves null, so callers must test get().
    record_ = dsp_copy(&copy_, in) == 0 ? &copy_ : nullptr;
}

StableInput::~StableInput() { dsp_destroy(&copy_); }

} // namespace dsp
