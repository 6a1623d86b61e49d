// Buffer growth and the heap hooks: every growth of a dsp_object buffer
// goes through growDiscarding or growKeeping.
#include "internal.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dsp {
namespace {

dsp_alloc_hook gAllocHook = nullptr;
dsp_realloc_hook gReallocHook = nullptr;
dsp_free_hook gFreeHook = nullptr;

// The required size as an int32 count of doubles, or -1 when it does not
// fit the signed 32-bit `allocated` or its byte count does not fit size_t.
int64_t checkedRequired(int32_t points, int32_t complexFlag) {
    int64_t doubles = requiredDoubles(points, complexFlag);
    if (doubles > INT32_MAX) return -1;
    if (uint64_t(doubles) > SIZE_MAX / sizeof(double)) return -1;
    return doubles;
}

void failGrowth(dsp_object *v) {
    v->data = nullptr;
    v->allocated = 0;
}

} // namespace

void releaseBuffer(dsp_object *v) {
    if (v->allocated > 0 && v->data != nullptr) {
        if (gFreeHook != nullptr)
            gFreeHook(v);
        else
            std::free(v->data);
    }
    v->data = nullptr;
    v->allocated = 0;
}

// An empty shape needs no buffer, whatever `allocated` says (a lent record
// may carry a negative count; allocating zero bytes for it would leak).
static bool alreadyFits(const dsp_object *v, int64_t required) {
    return required == 0 || (required > 0 && v->allocated >= required);
}

int growDiscarding(dsp_object *v) {
    int64_t required = checkedRequired(v->points, v->complex);
    if (alreadyFits(v, required)) return 0;
    if (required < 0) {
        // Too large to describe: refuse without asking any allocator.
        releaseBuffer(v);
        return -1;
    }
    if (gAllocHook != nullptr) {
        gAllocHook(v);
    } else {
        if (v->allocated > 0) std::free(v->data);
        v->data = static_cast<double *>(std::malloc(size_t(required) * sizeof(double)));
    }
    if (v->data == nullptr) {
        failGrowth(v);
        return -1;
    }
    v->allocated = int32_t(required);
    return 0;
}

int growKeeping(dsp_object *v, int oldPoints, int oldComplex) {
    int64_t required = checkedRequired(v->points, v->complex);
    if (alreadyFits(v, required)) return 0;
    if (required < 0) {
        releaseBuffer(v);
        return -1;
    }
    double *lent = nullptr;
    if (v->allocated <= 0 && v->data != nullptr) {
        lent = v->data;
        v->data = nullptr;
        v->allocated = 0;
    }
    if (gReallocHook != nullptr) {
        gReallocHook(v, oldPoints, oldComplex);
    } else {
        void *grown = std::realloc(v->data, size_t(required) * sizeof(double));
        if (grown == nullptr && v->data != nullptr) std::free(v->data); // keep nothing half-owned
        v->data = static_cast<double *>(grown);
    }
    if (v->data == nullptr) {
        failGrowth(v);
        return -1;
    }
    if (lent != nullptr) {
        int64_t oldSize = requiredDoubles(oldPoints, oldComplex);
        int64_t n = oldSize < required ? oldSize : required;
        if (n > 0) std::memcpy(v->data, lent, size_t(n) * sizeof(double));
    }
    v->allocated = int32_t(required);
    return 0;
}

} // namespace dsp

using namespace dsp;

extern "C" {

DSP_API int dsp_alloc(dsp_object *v) { return growDiscarding(v); }

DSP_API int dsp_realloc(dsp_object *v, int old_points, int old_complex) {
    return growKeeping(v, old_points, old_complex);
}

DSP_API int dsp_lib_alloc(dsp_alloc_hook hook, dsp_alloc_hook *previous) {
    if (previous != nullptr) *previous = gAllocHook;
    gAllocHook = hook;
    return 0;
}

DSP_API int dsp_lib_realloc(dsp_realloc_hook hook, dsp_realloc_hook *previous) {
    if (previous != nullptr) *previous = gReallocHook;
    gReallocHook = hook;
    return 0;
}

DSP_API int dsp_lib_free(dsp_free_hook hook, dsp_free_hook *previous) {
    if (previous != nullptr) *previous = gFreeHook;
    gFreeHook = hook;
    return 0;
}

} // extern "C"
