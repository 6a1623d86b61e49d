// Counts the heap allocations of the whole program while a HeapCount is
// counting: the C heap (malloc, calloc, realloc and the aligned forms,
// replaced here by forwarders to the C library's own; under
// AddressSanitizer, which owns those functions, its allocation hook counts
// instead) and the library's heap hooks (installed by the HeapCount,
// allocating from the C heap as the library itself would). Include it in
// exactly one source file of a test program.
#pragma once

#include "libdsp.h"

#include <cstddef>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DSPTEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DSPTEST_ASAN 1
#endif

namespace dsptest {

struct HeapCount {
    // Volatile: the compiler knows what malloc does and could otherwise
    // move these accesses across the allocations that read them.
    static inline volatile bool counting = false;
    static inline volatile long cHeap = 0; // C heap allocations
    static inline volatile long hooks = 0; // library heap hook calls

    HeapCount();
    ~HeapCount();
    HeapCount(const HeapCount &) = delete;
    HeapCount &operator=(const HeapCount &) = delete;
    // Counts the allocations of `calls` calls of call() (after `warmUp`
    // uncounted ones) and returns them: C heap and hooks together.
    template <class Call> long over(int calls, Call call, int warmUp = 3) {
        for (int i = 0; i < warmUp; ++i) call();
        cHeap = 0;
        hooks = 0;
        counting = true;
        for (int i = 0; i < calls; ++i) call();
        counting = false;
        return cHeap + hooks;
    }

  private:
    dsp_alloc_hook oldAlloc_ = nullptr;
    dsp_realloc_hook oldRealloc_ = nullptr;
    dsp_free_hook oldFree_ = nullptr;
};

namespace heapcount {
inline size_t bytes(const dsp_object *v) { return size_t(v->points) * (v->complex ? 2 : 1) * sizeof(double); }
inline void counted() {
    if (HeapCount::counting) HeapCount::hooks = HeapCount::hooks + 1;
}
inline int alloc(dsp_object *v) {
    counted();
    if (v->allocated > 0) std::free(v->data);
    v->data = static_cast<double *>(std::malloc(bytes(v) > 0 ? bytes(v) : 1));
    return 0;
}
inline int grow(dsp_object *v, int, int) {
    counted();
    v->data = static_cast<double *>(std::realloc(v->data, bytes(v) > 0 ? bytes(v) : 1));
    return 0;
}
inline int release(dsp_object *v) {
    counted();
    std::free(v->data);
    return 0;
}
} // namespace heapcount

inline HeapCount::HeapCount() {
    dsp_lib_alloc(heapcount::alloc, &oldAlloc_);
    dsp_lib_realloc(heapcount::grow, &oldRealloc_);
    dsp_lib_free(heapcount::release, &oldFree_);
}

inline HeapCount::~HeapCount() {
    counting = false;
    dsp_lib_alloc(oldAlloc_, nullptr);
    dsp_lib_realloc(oldRealloc_, nullptr);
    dsp_lib_free(oldFree_, nullptr);
}

} // namespace dsptest

#if defined(DSPTEST_ASAN)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
namespace {
void countMalloc(const volatile void *, size_t) {
    if (dsptest::HeapCount::counting) dsptest::HeapCount::cHeap = dsptest::HeapCount::cHeap + 1;
}
void countFree(const volatile void *) {}
const int kInstalled = __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
} // namespace
#elif defined(__GLIBC__)
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}
namespace {
inline void countCHeap() {
    if (dsptest::HeapCount::counting) dsptest::HeapCount::cHeap = dsptest::HeapCount::cHeap + 1;
}
} // namespace
extern "C" {
void *malloc(size_t n) {
    countCHeap();
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t s) {
    countCHeap();
    return __libc_calloc(n, s);
}
void *realloc(void *p, size_t n) {
    countCHeap();
    return __libc_realloc(p, n);
}
void *memalign(size_t a, size_t n) {
    countCHeap();
    return __libc_memalign(a, n);
}
void *aligned_alloc(size_t a, size_t n) {
    countCHeap();
    return __libc_memalign(a, n);
}
int posix_memalign(void **p, size_t a, size_t n) {
    countCHeap();
    *p = __libc_memalign(a, n);
    return *p != nullptr ? 0 : 12;
}
}
#else
#error "no way to count the C heap allocations here"
#endif
