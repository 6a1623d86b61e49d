// A replacement of the global operator new (and of its nothrow form) that
// can be made to fail after a given number of allocations, and the sweep
// that fails each allocation of a call in turn. It replaces operator new for
// the whole program: include it in exactly one source file of a test
// program.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace dsptest {

struct NewFailure {
    // Allocations that succeed before operator new throws; -1: none fails.
    static inline long before = -1;
    // Allocations refused since the last arming.
    static inline long refused = 0;
    // Allocations not yet released (every allocation of the program).
    static inline long live = 0;
    // Allocations made so far (every allocation of the program).
    static inline long made = 0;

    static void arm(long k) {
        refused = 0;
        before = k;
    }
    static void disarm() { before = -1; }
};

// Calls call() with operator new failing after k = 0, 1, 2, ...
// allocations, and check(k, result, refused, leaked) after each call, until
// a call meets no refusal (then `refused` is false: the call succeeded with
// every allocation it wanted). `leaked` is the count of allocations the
// call left behind. Returns the number of calls made; stops at `limit`.
template <class Call, class Check> long sweepNewFailures(Call call, Check check, long limit = 10000) {
    for (long k = 0; k < limit; ++k) {
        const long liveBefore = NewFailure::live;
        NewFailure::arm(k);
        const auto result = call();
        NewFailure::disarm();
        const bool refused = NewFailure::refused != 0;
        check(k, result, refused, NewFailure::live - liveBefore);
        if (!refused) return k + 1;
    }
    return limit;
}

} // namespace dsptest

void *operator new(std::size_t size) {
    if (dsptest::NewFailure::before == 0) {
        ++dsptest::NewFailure::refused;
        throw std::bad_alloc();
    }
    if (dsptest::NewFailure::before > 0) --dsptest::NewFailure::before;
    void *p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    ++dsptest::NewFailure::live;
    ++dsptest::NewFailure::made;
    return p;
}
// The nothrow form fails alike (the sanitizer runtime would otherwise
// serve it without going through the replacement above).
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
// Out of line, so that the compiler does not pair an inlined free with a
// new expression.
__attribute__((noinline)) void operator delete(void *p) noexcept {
    if (p == nullptr) return;
    --dsptest::NewFailure::live;
    std::free(p);
}
__attribute__((noinline)) void operator delete(void *p, std::size_t) noexcept { operator delete(p); }
__attribute__((noinline)) void operator delete(void *p, const std::nothrow_t &) noexcept { operator delete(p); }
