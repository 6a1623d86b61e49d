// The guard around the body of every C export: no C++ exception reaches the
// host. The library's objects do not throw (their allocations are nothrow
// and a failure is tolerated where it happens); should anything throw all
// the same, the export returns its neutral result, after the recovery that
// leaves its state consistent.
#pragma once

namespace tarvik {

struct NoRecovery {
    void operator()() const noexcept {}
};

// body()'s result, or neutral (after recover()) when body throws.
template <class Result, class Body, class Recover = NoRecovery>
Result guardExport(Result neutral, Body &&body, Recover &&recover = Recover{}) noexcept {
    try {
        return body();
    } catch (...) {
        recover();
        return neutral;
    }
}

// The same for an export without a result.
template <class Body> void guardExport(Body &&body) noexcept {
    try {
        body();
    } catch (...) {}
}

} // namespace tarvik
