// Fuzz target over every exported routine of the vector library. The input
// is decoded into a sequence of calls on a pool of records (empty, owned,
// exactly sized lent, views of another record's buffer, negative counts,
// odd complex flags, special values), with arguments that may alias, heap
// hooks that fail after k allocations or refuse large requests, and plain
// arrays sized exactly to their documented extent.
//
// The caller's duties are kept, so that every report is the library's
// fault: records passed in are consistent (their buffers hold their points),
// a record left inconsistent by a failed call is repaired before its next
// use, views follow their owner's buffer, pointers are null only where a
// routine accepts null, counts for the plain arrays stay within the arrays.
// After a successful call every record must be consistent again, and every
// value of every record is read (so the sanitizers see a bad buffer).
#include "calls_input.hpp"
#include "internal.hpp"

#include <support/random15.hpp>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace callsfuzz;

namespace {

// With DSP_CALLS_TRACE set, every call and its result are printed (to
// read a reproducer).
const bool gTrace = std::getenv("DSP_CALLS_TRACE") != nullptr;

// Ends the process on a broken expectation, so the fuzzer keeps the current input as a crash.
// Unlike assert it does not depend on NDEBUG, and the message on stderr tells which check gave
// way.
void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_dsp_calls: %s\n", what);
        std::abort();
    }
}

// ---------------------------------------------------------------- input

class Input {
public:
    // Keeps pointers into the caller's bytes without copying them, so the bytes must outlive this
    // object and every slice that take() hands out.
    Input(const uint8_t *p, size_t n) : p_(p), end_(p + n) {}
    bool done() const { return p_ >= end_; }
    // Past the end this gives 0 and leaves p_ where it is, so decoding cannot fail: a call whose
    // bytes run out is completed with zeros.
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint32_t u16() { return uint32_t(byte()) | uint32_t(byte()) << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    // A result from 0 to n - 1. How many bytes are used depends on n: none for n of 1 or less (the
    // result is then 0), one up to 256, two above. With n = 24 a byte of 50 gives 2.
    int below(int n) { return n <= 1 ? 0 : (n <= 256 ? byte() % n : int(u16() % uint32_t(n))); }
    bool flag() { return byte() & 1; }
    // A slice of the remaining input (for the file reader).
    const uint8_t *take(size_t *n) {
        // The slice length comes first in the input and is cut to what remains: a length of 500
        // with 20 bytes left gives 20. The pointer returned lies in the input itself, so the
        // reader works on the fuzzer's own bytes.
        size_t want = u16();
        if (want > size_t(end_ - p_)) want = size_t(end_ - p_);
        const uint8_t *at = p_;
        p_ += want;
        *n = want;
        return at;
    }

    double value() {
        static const double kSpecial[] = {0.0,
                                          1.0,
                                          -1.0,
                                          0.5,
                                          2.0,
                                          -0.0,
                                          3.0,
                                          0.25,
                                          1e-9,
                                          1e100,
                                          -1e100,
                                          1.5e100,
                                          1e300,
                                          -1e300,
                                          INFINITY,
                                          -INFINITY,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          4.9e-324,
                                          DBL_MIN,
                                          DBL_MAX,
                                          -DBL_MAX,
                                          3.141592653589793,
                                          1e-300,
                                          2147483648.0,
                                          -2147483649.0,
                                          9007199254740993.0,
                                          0.1,
                                          1e-15,
                                          0.999999,
                                          4.5,
                                          -7.25,
                                          1e6};
        // The first byte chooses the kind of value. Below 0x60 it indexes the 32 special values,
        // three byte values to each. From 0x60 to 0xDF the next byte is a signed count of eighths,
        // from -16 to 15.875. The rest take eight more bytes as a raw bit pattern, which can be a
        // NaN or a subnormal.
        const uint8_t b = byte();
        if (b < 0x60) return kSpecial[b % (sizeof kSpecial / sizeof kSpecial[0])];
        if (b < 0xE0) return double(int8_t(byte())) / 8.0;
        uint64_t bits = uint64_t(u32()) | uint64_t(u32()) << 32;
        double d;
        // Copying the bits keeps the pattern exactly and stays within the aliasing rules, which a
        // pointer cast would break.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // An integer argument: mostly small, sometimes huge or negative.
    int count() {
        static const int kSpecial[] = {0,          1,          2,        3,         4,           7,
                                       8,          15,         16,       31,        32,          33,
                                       63,         64,         100,      127,       128,         255,
                                       256,        1000,       1024,     4096,      65536,       1 << 20,
                                       1 << 30,    (1 << 30) + 1, INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1,
                                       -1,         -1000};
        // Bytes below 128 give -16 to 111. The upper half indexes the 32 table entries, four byte
        // values to each: 154 gives index 26, which is INT32_MAX.
        const uint8_t b = byte();
        if (b < 128) return int(b) - 16;
        return kSpecial[(b - 128) % (sizeof kSpecial / sizeof kSpecial[0])];
    }
    // A code, mode or type argument: mostly one of the `valid` values from 0
    // on, sometimes any count.
    int code(int valid) {
        // Seven bytes in eight give a value from 0 to valid - 1; from 224 on a further byte is
        // read by count(), so the result may be negative or huge. Callers that need a bounded code
        // must mask it themselves. `valid` must be at least 1, as it is a divisor.
        const uint8_t b = byte();
        return b < 224 ? b % valid : count();
    }
    // A small non-negative size for plain arrays and records.
    int size() {
        static const int kLarge[] = {200, 255, 256, 257, 511, 512, 1000, 1023, 1024, 2048, 4096};
        // Bytes below 200 are the size itself. The other 56 values walk through the table, whose
        // entries lie on and next to powers of two: 205 gives index 5, which is 512. The largest
        // result is 4096, so sizes from here stay cheap to allocate.
        const uint8_t b = byte();
        if (b < 200) return b;
        return kLarge[(b - 200) % (sizeof kLarge / sizeof kLarge[0])];
    }
    int complexFlag() {
        static const int kOdd[] = {2, -1, INT32_MAX, INT32_MIN, 3, 255, 256, -2};
        // 120 byte values mean real, 120 mean the flag 1, and the last 16 give flags that are
        // neither 0 nor 1, negative ones included. These show whether a routine tests the flag for
        // non-zero or compares it with 1.
        const uint8_t b = byte();
        if (b < 120) return 0;
        if (b < 240) return 1;
        return kOdd[b % 8];
    }

private:
    // Moves only in byte() and take(), and both stop at end_. The difference end_ - p_ is
    // therefore never negative, which take() relies on when it casts it to size_t.
    const uint8_t *p_;
    const uint8_t *end_;
};

// ---------------------------------------------------------------- heap

// Heap hooks on the C heap: they refuse requests above a cap (so huge
// counts are refused instead of exhausting the machine) and can fail from
// the k-th allocation on, or only the k-th.
struct Heap {
    int64_t countdown = -1; // allocations left before failing; -1 never
    // With this set, the request that fails puts countdown back to -1 and later ones succeed
    // again. Without it countdown stays at 0 and every further request fails until the state is
    // changed.
    bool once = false;
    // 2^17 doubles, or 1 MiB, for a single request; the sum of live buffers is not limited here.
    int64_t capDoubles = int64_t(1) << 17;
};
// Global because the hooks receive just the record. It is reset at the start and the end of an
// input, so a failure setting cannot leak into the next one.
Heap gHeap;

// Decides whether a hook refuses a request. Requests over the cap or of no size are refused before
// the countdown is looked at, so they do not use it up. A countdown of 2 lets two requests through
// and refuses the third.
bool failNow(int64_t doubles) {
    if (doubles > gHeap.capDoubles || doubles <= 0) return true;
    if (gHeap.countdown < 0) return false;
    if (gHeap.countdown > 0) {
        --gHeap.countdown;
        return false;
    }
    if (gHeap.once) gHeap.countdown = -1;
    return true;
}

int allocHook(dsp_object *v) {
    // Only a positive `allocated` means that the record owns its buffer; a lent buffer or a view
    // must stay with its holder and is merely replaced. Failure is reported through a null data
    // pointer, while the return value is 0 either way.
    if (v->allocated > 0) std::free(v->data);
    const int64_t doubles = dsp::requiredDoubles(v);
    v->data = failNow(doubles) ? nullptr : static_cast<double *>(std::malloc(size_t(doubles) * sizeof(double)));
    return 0;
}

int reallocHook(dsp_object *v, int, int) {
    const int64_t doubles = dsp::requiredDoubles(v);
    // A refused request also releases the old buffer, so the record is left with no data at all.
    // That differs from C's realloc, which keeps the old block on failure.
    if (failNow(doubles)) {
        std::free(v->data);
        v->data = nullptr;
        return 0;
    }
    void *p = std::realloc(v->data, size_t(doubles) * sizeof(double));
    // When realloc fails the old block is still allocated, and the next line overwrites the last
    // pointer to it. Without this free it would leak.
    if (p == nullptr) std::free(v->data);
    v->data = static_cast<double *>(p);
    return 0;
}

int freeHook(dsp_object *v) {
    std::free(v->data);
    return 0;
}

// Also called after the kHooks operation, which puts the built-in heap in place. The null second
// arguments say that the previous hooks are not wanted.
void installHooks() {
    dsp_lib_alloc(allocHook, nullptr);
    dsp_lib_realloc(reallocHook, nullptr);
    dsp_lib_free(freeHook, nullptr);
}

// ---------------------------------------------------------------- pool

enum class Kind { Library, Lent, View };

// A pool record with what the record itself cannot tell: who holds its buffer. A positive
// v.allocated means the record owns it; otherwise `kind` separates a lent buffer from a view.
// `backing` stays with the slot until releaseSlot, even after the library has given the record a
// buffer of its own.
struct Slot {
    dsp_object v;
    Kind kind = Kind::Library;
    double *backing = nullptr; // a lent buffer of the caller (ours to free)
    // The true size of `backing`. It has to be kept apart because a lent record's `allocated` is
    // zero or negative and says nothing about the size.
    int64_t backingDoubles = 0;
    int owner = -1;           // views: the slot whose buffer they show
    double *shown = nullptr;  // views: the owner's buffer last seen
};
// Records are picked by index, so one call can receive the same record in several arguments.
Slot gPool[kPoolSize];

int64_t doubles(const dsp_object *v) { return dsp::requiredDoubles(v); }

// Both frees are needed: the record may own a buffer while the slot still holds an older
// `backing`. Views onto this slot keep the old pointer until settle() runs refreshViews, so
// settle() must follow before anything reads them.
void releaseSlot(Slot &s) {
    dsp_destroy(&s.v); // never frees a lent buffer
    std::free(s.backing);
    s = Slot();
    dsp_init(&s.v);
}

// Reads every value (the sanitizers see a buffer that is too small or
// released).
void touch(const dsp_object *v) {
    const int64_t n = doubles(v);
    if (n == 0 || v->data == nullptr) return;
    uint64_t mix = 0;
    for (int64_t i = 0; i < n; ++i) {
        // The value is read as bits, so no floating-point operation touches it and special values
        // such as NaN need no care.
        uint64_t bits;
        std::memcpy(&bits, v->data + i, sizeof bits);
        mix += bits;
    }
    // The volatile store uses the sum, so the compiler cannot drop the loop as dead code and the
    // sanitizers do see the reads.
    volatile uint64_t sink = mix;
    (void)sink;
}

// Fills n doubles. kFromInput spends input bytes on each element, and once the input has ended it
// writes 0.0. The other modes draw a byte and a value or less, so a short input can still fill a
// long array.
void fillValues(Input &in, double *d, int64_t n, int mode) {
    if (n <= 0) return;
    if (mode == kFromInput) {
        for (int64_t i = 0; i < n; ++i) d[i] = in.value();
        return;
    }
    if (mode == kConstant) {
        const double c = in.value();
        for (int64_t i = 0; i < n; ++i) d[i] = c;
        return;
    }
    // The byte seeds a small generator, and the same byte gives the same sequence again, which
    // keeps a reproducer exact.
    uint32_t state = in.byte() * 2654435761u + 1u;
    const double special = in.value();
    if (mode == kIncreasing) {
        double x = special;
        for (int64_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            d[i] = x;
            // The top 24 bits of the state over 2^24 give a fraction below 1, so each step is at
            // least 0.25 and below 1.25. The values rise strictly for moderate starts; from a
            // start such as 1e100 the step is lost in rounding and they stay equal, and a NaN
            // start stays NaN.
            x += 0.25 + double(state >> 8) / 16777216.0;
        }
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        // Reading the state as signed and dividing by 2^31 gives values from -1 up to but not
        // including 1.
        d[i] = double(int32_t(state)) / 2147483648.0;
        // The top four bits are zero for about one state in sixteen, so the special value is
        // scattered thinly among ordinary ones.
        if (mode == kRandomSpecial && (state >> 28) == 0) d[i] = special;
    }
}

// Rebuilds one pool slot from the input. The caller must run settle() afterwards, because the
// slot's former buffer may still be shown by views.
void makeRecord(Input &in) {
    const int index = in.byte() % kPoolSize;
    const int shape = in.byte() % kShapes;
    const int n = in.size();
    const int cflag = in.complexFlag();
    const double delta = in.value();
    const int fill = in.byte() % kFills;
    Slot &s = gPool[index];
    // Releasing first makes the slot a valid empty record, so the shapes that give up early below
    // (a view without a usable owner, a size of zero) can simply break.
    releaseSlot(s);
    dsp_object &v = s.v;
    v.complex = cflag;
    v.delta = delta;
    v.tag = int32_t(in.byte()) * 77;
    const int64_t req = dsp::requiredDoubles(n, cflag);
    switch (shape) {
    case kEmpty: break;
    case kOwned:
    case kOwnedRoomy: {
        // An exact buffer lets the sanitizers catch an access one element past the points. The
        // roomy shape adds 1 to 16 doubles, so `allocated` exceeds the need: 10 real points with a
        // byte of 5 give 16 doubles.
        const int64_t room = req + (shape == kOwnedRoomy ? 1 + in.byte() % 16 : 0);
        v.points = n;
        if (room > 0) {
            // Taken straight from malloc, so building a record neither uses up the countdown nor
            // fails by it. The hooks release with free, which matches.
            v.data = static_cast<double *>(std::malloc(size_t(room) * sizeof(double)));
            v.allocated = int32_t(room);
        }
        // The spare room is filled as well, so a routine that later grows into it reads defined
        // values.
        fillValues(in, v.data, room, fill);
        break;
    }
    case kLent:
        v.points = n;
        if (req > 0) {
            s.backing = static_cast<double *>(std::malloc(size_t(req) * sizeof(double)));
            s.backingDoubles = req;
            v.data = s.backing;
            // Zero or a negative number marks the buffer as not owned by the record. Values down
            // to -255 are tried, because the sign is what counts and the library should not take
            // the amount for a size.
            v.allocated = in.flag() ? 0 : -int32_t(in.byte());
            s.kind = Kind::Lent;
            fillValues(in, v.data, req, fill);
        }
        break;
    case kView: {
        const int owner = in.byte() % kPoolSize;
        const dsp_object &o = gPool[owner].v;
        // A view needs another slot that owns its buffer. Views of lent buffers or of other views
        // are not built, so refreshViews can find the current buffer in one step.
        if (owner == index || o.allocated <= 0 || o.data == nullptr) break;
        const int64_t perPoint = v.complex ? 2 : 1;
        int64_t points = n;
        // Cuts the view to the owner's buffer: with 10 doubles allocated, 7 complex points would
        // need 14, so 5 remain. An owner with a single double leaves no complex point, and the
        // record then stays without data.
        if (points * perPoint > o.allocated) points = o.allocated / perPoint;
        v.points = int32_t(points);
        if (points == 0) break;
        v.data = o.data;
        s.kind = Kind::View;
        s.owner = owner;
        s.shown = o.data;
        break;
    }
    case kNegative: {
        // Gives -1 to -4097, so a size of 0 is negative too. The buffer has zero to three doubles
        // and is owned, which lets a routine find data behind a count below zero.
        v.points = -1 - n;
        const int room = in.byte() % 4;
        if (room > 0) {
            v.data = static_cast<double *>(std::malloc(size_t(room) * sizeof(double)));
            v.allocated = room;
            fillValues(in, v.data, room, fill);
        }
        break;
    }
    }
}

// After a call: a successful one must leave every record consistent; a
// failed one may leave fields set, which the caller repairs (records
// without a buffer lose their points, an owned record too short for its
// points is released). Views follow their owner's current buffer.
void settleRecord(dsp_object &v, Slot *slot, bool success) {
    // Sorts the record by who holds its buffer: owned, none, lent by the slot, or a view. Anything
    // else is an unknown buffer. `slot` is null for the resampler's own records, so for these a
    // buffer that they do not own counts as unknown.
    const int64_t req = doubles(&v);
    if (v.allocated > 0) {
        if (v.data == nullptr || req > v.allocated) {
            require(!success, "an owned record does not hold its points");
            // Without data there is nothing to release, so the claim of ownership is dropped
            // before dsp_destroy. If data exists but is too short, `allocated` stays and
            // dsp_destroy releases it.
            if (v.data == nullptr) v.allocated = 0;
            dsp_destroy(&v);
        }
        // The library replaced the lent buffer or the view by one of its own. The slot follows,
        // and any `backing` waits for releaseSlot.
        if (slot != nullptr && slot->kind != Kind::Library) slot->kind = Kind::Library;
        return;
    }
    if (v.data == nullptr) {
        // No buffer is fine as long as no points are claimed. After a failed call the points are
        // cleared, since the next routine would otherwise read through a null pointer.
        if (req > 0) {
            require(!success, "points without a buffer");
            v.points = 0;
        }
        if (slot != nullptr) slot->kind = Kind::Library;
        return;
    }
    if (slot != nullptr && slot->kind == Kind::Lent && v.data == slot->backing) {
        // The buffer cannot have grown, so the points must fit its recorded size. A failed call
        // may leave the larger count it was asked for.
        if (req > slot->backingDoubles) {
            if (gTrace)
                std::fprintf(stderr, "lent record: %d points, complex %d, allocated %d, buffer %lld doubles\n",
                             v.points, v.complex, v.allocated, (long long)slot->backingDoubles);
            require(!success, "a lent record claims more than its buffer");
            v.points = 0;
        }
        return;
    }
    // Compared with the pointer last seen and not with the owner's current one, because the call
    // may just have moved the owner's buffer. The view's length is checked later, in refreshViews,
    // once the owners are settled.
    if (slot != nullptr && slot->kind == Kind::View && v.data == slot->shown) return;
    require(!success, "a lent record on an unknown buffer");
    // The pointer is dropped without a free, since `allocated` says that the record does not own
    // it.
    dsp_init(&v);
    if (slot != nullptr) slot->kind = Kind::Library;
}

// Runs after all slots are settled, because it trusts each owner's `allocated` and data, and
// before touch(), which would otherwise read through a stale pointer.
void refreshViews() {
    for (int k = 0; k < kPoolSize; ++k) {
        Slot &s = gPool[k];
        if (s.kind != Kind::View) continue;
        const dsp_object &o = gPool[s.owner].v;
        // The owner has lost its buffer or no longer owns one, so the view becomes an ordinary
        // empty record. It does not come back when the owner gets a new buffer.
        if (o.allocated <= 0 || o.data == nullptr) {
            dsp_init(&s.v);
            s.kind = Kind::Library;
            continue;
        }
        s.v.data = o.data;
        s.shown = o.data;
        const int64_t perPoint = s.v.complex ? 2 : 1;
        // The owner's buffer may have shrunk: a complex view of 5 points over 6 remaining doubles
        // is cut to 3 points.
        if (doubles(&s.v) > o.allocated) s.v.points = int32_t(o.allocated / perPoint);
    }
}

// ---------------------------------------------------------------- resampler objects

struct Resampler {
    dsph_rsmp_coef c;
    dsph_rsmp_state s;
    bool ready = false; // c allocated and set up
};
// Two objects, chosen by the low bit of a byte, so operations on one can be mixed with those on
// the other within an input.
Resampler gResampler[2];

// Releases the stream state as well as the coefficients. With `ready` cleared, the operations that
// need coefficients are skipped until operation 0 has built them again.
void resetResampler(Resampler &r) {
    dsph_rsmp_state_destroy(&r.s);
    dsph_rsmp_coef_destroy(&r.c);
    dsph_rsmp_state_init(&r.s);
    r.ready = false;
}

// The resampler's counterpart of settle(). Its records have no slot, so after a successful call
// each must either own a large enough buffer or be empty.
void settleResampler(Resampler &r, bool success) {
    for (dsp_object *v : {&r.c.halving, &r.c.prefilter, &r.c.kernel, &r.s.prefilter_history, &r.s.kernel_history,
                          &r.s.final_history, &r.s.final_phase})
        settleRecord(*v, nullptr, success);
    // The per-stage arrays have `stages` entries and either may be null, so each is tested on its
    // own.
    for (int k = 0; k < r.s.stages; ++k) {
        if (r.s.halving_history != nullptr) settleRecord(r.s.halving_history[k], nullptr, success);
        if (r.s.halving_phase != nullptr) settleRecord(r.s.halving_phase[k], nullptr, success);
    }
    for (dsp_object *v : {&r.c.halving, &r.c.prefilter, &r.c.kernel, &r.s.prefilter_history, &r.s.kernel_history,
                          &r.s.final_history, &r.s.final_phase})
        touch(v);
}

// The order matters: first every record is repaired or checked on its own, then the views take
// over their owners' settled buffers, and only then are the values read. A return code of zero or
// more counts as success, for which nothing may need repair.
void settle(int rc) {
    const bool success = rc >= 0;
    for (Slot &s : gPool) settleRecord(s.v, &s, success);
    refreshViews();
    for (Slot &s : gPool) touch(&s.v);
}

// ---------------------------------------------------------------- plain arrays

// A double as an element value (beyond the float range: infinity).
template <class T> T narrow(double d) {
    // Converting a double outside the float range is undefined in C++, so such values are turned
    // into infinities first. A NaN fails the comparison and goes through the plain cast; for T =
    // double the test is off.
    if (sizeof(T) < sizeof(double) && std::fabs(d) > double(FLT_MAX)) return T(d > 0 ? INFINITY : -INFINITY);
    return T(d);
}

// A C-heap array of exactly n elements (n may be 0: then no element may be
// touched), filled from the input.
template <class T> struct Array {
    T *p;
    // For n of zero or less one byte is allocated. The pointer is then not null, yet touching even
    // one double, float or int runs past the block and is reported. The contents are left unset,
    // which suits arrays that are pure outputs.
    explicit Array(int64_t n) : p(static_cast<T *>(std::malloc(size_t(n > 0 ? n : 0) * sizeof(T) + (n > 0 ? 0 : 1)))) {}
    Array(Input &in, int64_t n) : Array(n) {
        // The mode byte is read even when there are no elements, so an empty array still takes its
        // byte from the input.
        const int mode = in.byte() % kFills;
        if (n <= 0) return;
        std::vector<double> d(static_cast<size_t>(n));
        fillValues(in, d.data(), n, mode);
        for (int64_t i = 0; i < n; ++i) p[i] = narrow<T>(d[size_t(i)]);
    }
    ~Array() { std::free(p); }
    // The destructor frees p, so a copy would free it twice.
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
};

// ---------------------------------------------------------------- calls

// Work above which a call is skipped (the loops are bounded, only slow),
// and the work all calls of one input may take together.
constexpr double kWorkLimit = 1e7;
// With 1e7 allowed for one call, two calls of the largest size fit into this budget and a third is
// skipped.
constexpr double kWorkPerInput = 2.5e7;

// Decodes the arguments of one operation, performs it and returns its code. One object lives for a
// whole input, since the work budget has to carry over from call to call.
struct Calls {
    Input &in;
    FILE *sink;

    // Successive draws may return the same record, so outputs can coincide with inputs without any
    // special case.
    dsp_object *rec() { return &gPool[in.byte() % kPoolSize].v; }
    // A record, or null (for the arguments that accept null).
    dsp_object *recOrNull() {
        const uint8_t b = in.byte();
        return b >= 224 ? nullptr : &gPool[b % kPoolSize].v;
    }
    // The shape a generator or a wanted count reads: set by the caller
    // first. A record that is also another argument of the call keeps its
    // points within its buffer (it is read as an input too).
    void preset(dsp_object *v, std::initializer_list<const dsp_object *> others = {}) {
        // Writes the wanted shape straight into the record without touching its buffer, so until
        // the call is made the record may claim more points than it holds. The old shape is kept
        // for skip().
        presetRecord = v;
        presetPoints = v->points;
        presetComplex = v->complex;
        const int points = in.count();
        const int cflag = in.flag() ? in.complexFlag() : v->complex;
        bool shared = false;
        for (const dsp_object *o : others)
            if (o != nullptr && dsp::sameBuffer(v, o)) shared = true;
        if (shared) {
            const int64_t room = capacity(v);
            const int64_t perPoint = cflag ? 2 : 1;
            v->complex = cflag;
            // Negative counts pass unchanged; the others are cut to the buffer. With room for 10
            // doubles, 7 complex points become 5. perPoint is 64 bits wide, so the product cannot
            // overflow even for INT32_MAX.
            v->points = points < 0 || points * perPoint <= room ? points : int32_t(room / perPoint);
            return;
        }
        v->points = points;
        v->complex = cflag;
    }
    // A call skipped after its preset: the record gets its shape back.
    int skip() {
        // Needed because a skipped call counts as a success: a leftover count larger than the
        // buffer would make settleRecord abort for something the library never did.
        if (presetRecord != nullptr) {
            presetRecord->points = presetPoints;
            presetRecord->complex = presetComplex;
        }
        return 0;
    }
    dsp_object *presetRecord = nullptr;
    int32_t presetPoints = 0, presetComplex = 0;
    // How many doubles v's buffer holds.
    static int64_t capacity(const dsp_object *v) {
        // An owned buffer tells its own size, a lent one is known to its slot, and a view has what
        // its owner allocated. Anything else gives 0, including a resampler record without a
        // buffer of its own, so preset() then allows no points on a shared buffer.
        if (v->allocated > 0) return v->allocated;
        for (const Slot &s : gPool) {
            if (&s.v != v) continue;
            if (s.kind == Kind::Lent) return s.backingDoubles;
            if (s.kind == Kind::View) return gPool[s.owner].v.allocated;
        }
        return 0;
    }
    // A double, so that the products of counts in the work estimates cannot overflow.
    static double points(const dsp_object *v) { return double(dsp::pointCount(v)); }
    // True when a call of this much work is to be skipped; else its work is
    // counted against the input's budget.
    double workLeft = kWorkPerInput;
    bool heavy(double work) {
        // A refused call costs nothing from the budget, so cheaper calls later in the input can
        // still run.
        if (work > kWorkLimit || work > workLeft) return true;
        workLeft -= work;
        return false;
    }

    int run(int op);
    int runResampler(int op);
    int runPlain(int op);
};

// The one-record routines without arguments, in a table.
using InPlace = int (*)(dsp_object *);
const InPlace kInPlace[] = {
    dspi_abs,    dspi_acos,    dspi_asin,  dspi_atan,    dspi_cos,     dspi_sin,     dspi_tan,     dspi_tanh,
    dspi_cosh,   dspi_sinh,    dspi_sinc,  dspi_besj0,   dspi_besj1,   dspi_besy0,   dspi_besy1,   dspi_besi0,
    dspi_erf,    dspi_erfc,    dspi_gamma, dspi_lgamma,  dspi_neg,     dspi_conj,    dspi_timesi,  dspi_recip,
    dspi_square, dspi_sqrt,    dspi_exp,   dspi_exp10,   dspi_log,     dspi_log10,   dspi_differ,  dspi_integ,
    dspi_pdiffer, dspi_real,   dspi_imag,  dspi_mag,     dspi_magsq,   dspi_phase,   dspi_rtop,    dspi_unwrap,
    dspi_zinter, dspi_swap_halves, dspi_swap_halves2, dspi_rev, dspi_shuffle, dspi_sort, dspi_rtoc, dspi_zero,
    dspi_rfft,   dspi_irfft,   dspi_bitrev, dspi_bitrev_scale, dspi_rdft, dspi_recon, dspi_hilbert, dspi_analytic,
    dspi_pztoc,  dspi_ptor,    dsp_destroy,
    // dsp_init only where it leaks nothing (see kInPlaceTable).
    dsp_init,
};
// The input byte is taken modulo this count, so adding or removing an entry changes which routine
// a stored input selects. The same holds for the other two tables.
constexpr int kInPlaceCount = int(sizeof kInPlace / sizeof kInPlace[0]);

// Two records into a third.
using Binary = int (*)(const dsp_object *, const dsp_object *, dsp_object *);
const Binary kBinary[] = {dspb_add, dspb_sub, dspb_mul, dspb_conj_mul, dspb_div,
                          dspb_min, dspb_max, dspb_ritoc, dspbs_dot, dspb_inter};
constexpr int kBinaryCount = int(sizeof kBinary / sizeof kBinary[0]);

// One record into another.
using Unary = int (*)(const dsp_object *, dsp_object *);
const Unary kUnary[] = {dspu_mag,       dspu_magsq,       dsps_sum,      dsps_mean,      dsps_median,
                        dsps_min,       dsps_max,         dsps_magsq_sum, dsps_rms,      dsps_pop_var,
                        dsps_samp_var,  dsps_pop_stddev,  dsps_samp_stddev, dsps_skew,   dsps_excess,
                        dsps_gmean,     dsps_hmean,       dsps_lin_regres, dsps_lin_regres2, dspu_sqrt};
constexpr int kUnaryCount = int(sizeof kUnary / sizeof kUnary[0]);

// The order of these values is the input format: inserting one renumbers those after it, and saved
// inputs then decode to other calls. The resampler range has 9 operations and the plain range 18;
// both ends must match the cases of runResampler and runPlain, and the total is bounded by the
// static_assert in the entry point.
enum Call {
    kInPlaceTable = 0, // index byte into kInPlace
    kBinaryTable,
    kUnaryTable,
    kAlloc,
    kRealloc,
    kSubvec,
    kCopy,
    kCopyAtMost,
    kZpad,
    kAppend,
    kCmp,
    kHooks,
    kFreeInternal,
    kVersion,
    kFileRead,
    kFileWrite,
    kFileOpen,
    kAvgAdd,
    kPmul,
    kScale,
    kOffset,
    kCscale,
    kDb,
    kLimit,
    kUnwrapWnd,
    kEdge,
    kCos,
    kCexp,
    kLine,
    kAddcos,
    kRand,
    kZpad2,
    kUnzpad,
    kShift,
    kInterp,
    kCspline,
    kCspline2d,
    kFir,
    kFir2,
    kRsmpKernel,
    kRsmpCos,
    kFft,
    kDft,
    kIrdft,
    kOrecon,
    kDct,
    kSpectrumDft,
    kSpectrumFft,
    kAvg,
    kCorr,
    kWindow,
    kWindow2,
    kWindowCos,
    kWindowShapes,
    kWindowFir,
    kWindowNames,
    kWindowFigures,
    kFilterFir,
    kFilterSfir,
    kFilterHw,
    kFilterHwInPlace,
    kDeci,
    kRsmp,
    kRsmp2,
    kHist,
    kPeak,
    kPeval,
    kProots,
    kSolve,
    kResamplerFirst, // the multi-stage resampler's routines
    kResamplerLast = kResamplerFirst + 8,
    kPlainFirst, // plain-array routines
    kPlainLast = kPlainFirst + 17,
    kCallCount
};

// The return value feeds settle(): negative lets the records be repaired, anything else demands
// that they are consistent. Skipped calls and checks with a result of their own therefore return
// 0.
int Calls::run(int op) {
    switch (op) {
    case kInPlaceTable: {
        const InPlace f = kInPlace[in.byte() % kInPlaceCount];
        dsp_object *v = rec();
        // dsp_init would leak an owned buffer: the caller releases it first.
        if (f == dsp_init && v->allocated > 0) dsp_destroy(v);
        // The product of n linear factors takes n² steps.
        if (f == dspi_pztoc && heavy(points(v) * points(v))) return 0;
        return f(v);
    }
    case kBinaryTable: {
        const Binary f = kBinary[in.byte() % kBinaryCount];
        dsp_object *a = rec(), *b = rec(), *o = rec();
        return f(a, b, o);
    }
    case kUnaryTable: {
        const Unary f = kUnary[in.byte() % kUnaryCount];
        dsp_object *a = rec(), *o = rec();
        return f(a, o);
    }
    case kAlloc: {
        dsp_object *v = rec();
        preset(v);
        return dsp_alloc(v);
    }
    case kRealloc: {
        // The old shape passed is the record's own (it tells the valid
        // contents).
        dsp_object *v = rec();
        // Saved before preset(), which overwrites both fields in place.
        const int oldPoints = v->points, oldComplex = v->complex;
        preset(v);
        return dsp_realloc(v, oldPoints, oldComplex);
    }
    case kSubvec: {
        dsp_object *s = rec(), *d = rec();
        const int start = in.count(), n = in.count();
        return dspu_subvec(s, d, start, n);
    }
    case kCopy: {
        dsp_object *d = rec(), *s = rec();
        return dsp_copy(d, s);
    }
    case kCopyAtMost: {
        dsp_object *d = rec(), *s = rec();
        return dsp_copy_at_most(d, s, in.count());
    }
    case kZpad: {
        dsp_object *v = rec();
        return dspi_zpad(v, in.count());
    }
    case kAppend: {
        dsp_object *d = rec(), *s = rec();
        return dsp_append(d, s);
    }
    case kCmp: {
        dsp_object *a = rec(), *b = rec();
        // 7 is no possible answer, so the check can tell that the result was left alone when the
        // compare returns -1. That -1 is not passed on: the case returns 0, and the records must
        // be consistent afterwards in either case.
        int result = 7;
        const int rc = dsp_cmp(a, b, in.value(), &result);
        require(rc == -1 ? result == 7 : (result >= -1 && result <= 1), "compare result");
        return 0;
    }
    case kHooks: {
        // Replace the hooks by the built-in heap and back; the previous
        // hooks are reported.
        dsp_alloc_hook a = nullptr;
        dsp_realloc_hook r = nullptr;
        dsp_free_hook f = nullptr;
        dsp_lib_alloc(nullptr, &a);
        dsp_lib_realloc(nullptr, &r);
        dsp_lib_free(nullptr, &f);
        require(a == allocHook && r == reallocHook && f == freeHook, "previous hooks");
        require(dsp_lib_init() == 0, "lib init");
        // Without this the rest of the input would allocate on the built-in heap, beyond the cap
        // and the countdown.
        installHooks();
        return 0;
    }
    case kFreeInternal: return dsp_free_internal();
    case kVersion: require(dsp_version() == 205, "version"); return 0;
    case kFileRead: {
        dsp_object *v = rec();
        size_t n = 0;
        const uint8_t *bytes = in.take(&n);
        // The stream is opened for reading only, so nothing is written through the pointer whose
        // const is cast away.
        FILE *f = fmemopen(const_cast<uint8_t *>(bytes), n, "rb");
        // fmemopen may refuse an empty slice; that is no result of the library, so the operation
        // counts as done.
        if (f == nullptr) return 0;
        int rc = 1;
        // Reads up to three records from one stream into the same v; a code of 1 asks for another
        // round. Each is settled at once, as the next read would overwrite the state to be
        // checked.
        for (int k = 0; k < 3 && rc == 1; ++k) {
            rc = dspf_fread(v, f);
            require(rc >= -1 && rc <= 1, "reader result");
            // The reader leaves a record it can describe (its points tell how
            // many were read, also after an error).
            if (rc == 1) settle(0);
        }
        std::fclose(f);
        // 1 would also pass as a success; 0 states plainly that the loop ended on a good record,
        // while 0 and -1 from the reader are handed on.
        return rc == 1 ? 0 : rc;
    }
    case kFileWrite: {
        dsp_object *v = rec();
        switch (in.byte() % 3) {
        case 0: return dspf_fwrite2(v, sink, int(in.u32()));
        case 1: return dspf_fwrite(v, sink);
        default: return dspf_fwrite_ascii(v, sink);
        }
    }
    case kFileOpen: {
        // Only names that touch no file: a directory that does not exist,
        // and "-" for writing (standard output, not closed).
        require(dspf_fopen("/nonexistent-directory-of-the-fuzzer/v", "r") == nullptr, "open of a missing file");
        FILE *f = dspf_fopen("-", "w");
        require(f == stdout, "standard output");
        require(dspf_fclose(f) == 0, "close of standard output");
        return 0;
    }
    case kAvgAdd: {
        dsp_object *a = rec(), *b = rec(), *o = rec();
        return dspb_avg_add(a, b, o, in.value());
    }
    case kPmul: {
        dsp_object *a = rec(), *b = rec(), *o = rec();
        if (heavy(points(a) * points(b))) return 0;
        return dspb_pmul(a, b, o);
    }
    case kScale: {
        dsp_object *v = rec();
        return dspi_scale(v, in.value());
    }
    case kOffset: {
        dsp_object *v = rec();
        return dspi_offset(v, in.value());
    }
    case kCscale: {
        dsp_object *v = rec();
        // Two draws in one declaration are read from left to right. As two arguments of one call
        // their order would be unspecified, and an input could decode differently under another
        // compiler.
        const double a = in.value(), b = in.value();
        return dspi_cscale(v, a, b);
    }
    case kDb: {
        dsp_object *v = rec();
        return dspi_db(v, in.value());
    }
    case kLimit: {
        dsp_object *v = rec();
        const int reserved = in.count();
        const double b1 = in.value(), b2 = in.value();
        // Starts at neither 0 nor 1, so a call that returns 0 without writing the requested report
        // trips the check below. Other return codes are not held to it.
        int changed = 7;
        const bool report = in.flag();
        const int rc = dspi_limit(v, reserved, b1, b2, report ? &changed : nullptr);
        require(!report || rc != 0 || changed == 0 || changed == 1, "limit report");
        return rc;
    }
    case kUnwrapWnd: {
        dsp_object *v = rec();
        const int window = in.count();
        // A window of zero or less counts as one step per point. A huge window on a record with
        // points is skipped, but on an empty record the product is 0 and the call still goes
        // through.
        if (heavy(points(v) * double(window > 0 ? window : 1))) return 0;
        return dspi_unwrap_wnd(v, window);
    }
    case kEdge: {
        dsp_object *v = rec();
        const unsigned flags = in.u16();
        return dspi_edge(v, flags, in.value());
    }
    case kCos:
    case kCexp: {
        dsp_object *v = rec();
        preset(v);
        const double f = in.value(), phi = in.value();
        return op == kCos ? dspc_cos(v, f, phi) : dspc_cexp(v, f, phi);
    }
    case kLine: {
        dsp_object *v = rec();
        preset(v);
        const double slope = in.value(), start = in.value();
        return dspc_line(v, slope, start);
    }
    case kAddcos: {
        dsp_object *v = rec();
        const unsigned flags = in.byte();
        const double f = in.value(), amp = in.value(), phi = in.value();
        return dspi_addcos(v, flags, f, amp, phi);
    }
    case kRand: {
        dsp_object *v = rec();
        preset(v);
        return dspc_rand(v, in.code(5));
    }
    case kZpad2:
    case kUnzpad: {
        dsp_object *v = rec();
        const int n = in.count();
        const unsigned flags = in.u16();
        return op == kZpad2 ? dspi_zpad2(v, n, flags) : dspi_unzpad(v, n, flags);
    }
    case kShift: {
        dsp_object *v = rec();
        return dspi_shift(v, in.count());
    }
    case kInterp:
    case kCspline: {
        dsp_object *x = rec(), *y = rec(), *y2 = recOrNull(), *xi = rec(), *yi = rec();
        if (op == kCspline) return dsp_cspline(x, y, y2, xi, yi);
        return dsp_interp(x, y, y2, xi, yi, in.flag() ? in.code(8) | (in.byte() & 0x10) : in.count());
    }
    case kCspline2d: {
        dsp_object *x = rec(), *y = rec(), *y2 = rec();
        const double ds = in.value(), de = in.value();
        const int st = in.code(5), et = in.code(5);
        return dspb_cspline_2d(x, y, y2, ds, de, st, et);
    }
    case kFir: {
        dsp_object *v = rec();
        preset(v);
        const unsigned type = in.byte() % 13;
        const double a = in.value(), b = in.value();
        return dspc_fir(v, type, a, b);
    }
    case kFir2: {
        dsp_object *v = rec();
        if (in.flag()) v->complex = in.complexFlag();
        return dspc_fir2(v, 98 + in.byte() % 6);
    }
    case kRsmpKernel: {
        dsp_object *v = rec();
        preset(v);
        return dspc_rsmp(v, in.code(6));
    }
    case kRsmpCos: {
        dsp_object *v = rec(), *coef = rec();
        // `coef` may be the same record or share its buffer, and it is read as an input, so the
        // new point count of v is then kept within that buffer.
        preset(v, {coef});
        if (heavy(points(v) * points(coef))) return skip();
        return in.flag() ? dspc_rsmp_cos(v, coef) : dspc_rsmp_pcos(v, coef);
    }
    case kFft: {
        dsp_object *v = rec();
        return dspi_fft(v, in.code(2));
    }
    case kDft: {
        dsp_object *v = rec();
        return dspi_dft(v, in.code(2));
    }
    case kIrdft: {
        dsp_object *v = rec();
        return dspi_irdft(v, in.code(2));
    }
    case kOrecon: {
        dsp_object *v = rec();
        return dspi_orecon(v, in.code(2));
    }
    case kDct: {
        dsp_object *v = rec();
        return dspi_dct(v, unsigned(in.code(4)));
    }
    case kSpectrumDft: {
        dsp_object *a = rec(), *o = rec();
        const int kind = in.code(26);
        return dsph_dft(a, o, kind, in.byte());
    }
    case kSpectrumFft: {
        dsp_object *a = rec(), *o = rec();
        const int n = in.count();
        const double fill = in.value();
        const int kind = in.code(26);
        return dsph_fft(a, o, n, fill, kind, in.byte());
    }
    case kAvg: {
        dsp_object *a = rec(), *avg = rec(), *scratch = recOrNull();
        const unsigned flags = in.byte();
        const int count = in.count(), every = in.count();
        const double weight = in.value(), limit = in.value();
        return dsph_avg(a, avg, scratch, flags, count, every, weight, limit);
    }
    case kCorr: {
        dsp_object *tpl = rec(), *sig = rec(), *o = rec(), *scratch = recOrNull();
        const int m = in.count();
        if (in.flag()) return dspb_corr(tpl, sig, o, scratch, m);
        return dsph_corr(tpl, sig, o, scratch, m, in.code(2));
    }
    case kWindow: {
        dsp_object *v = rec();
        const int code = in.code(26);
        return dspi_window(v, code, in.code(64));
    }
    case kWindow2: {
        dsp_object *v = rec();
        const int code = in.code(26);
        const int flags = in.code(128);
        return dspi_window2(v, code, flags, in.value());
    }
    case kWindowCos: {
        dsp_object *v = rec(), *coef = rec();
        if (heavy(points(v) * points(coef))) return 0;
        return dspi_window_cos(v, coef);
    }
    case kWindowShapes: {
        dsp_object *v = rec();
        const int which = in.byte() % 4;
        const double a = in.value(), p = in.value();
        const int flags = in.code(64);
        switch (which) {
        case 0: return dspi_window_kaiser(v, a, flags);
        case 1: return dspi_window_gauss(v, a, flags);
        case 2: return dspi_window_sinc(v, a, p, flags);
        default: return dspi_window_tukey(v, a, flags);
        }
    }
    case kWindowFir: {
        dsp_object *v = rec();
        const int choice = in.flag() ? 98 + in.byte() % 8 : in.code(26);
        return dspi_window_fir(v, choice, in.value());
    }
    case kWindowNames: {
        const int code = in.code(26);
        const int size = in.below(40);
        Array<char> buf(size);
        const int rc = dsp_window_to_str(code, buf.p, size);
        // With a size of 0 there is no room for a terminator, so the call itself is the test:
        // writing any byte beyond the buffer's extent is left to the sanitizers where they can see
        // it.
        if (size > 0) require(std::memchr(buf.p, '\0', size_t(size)) != nullptr, "window name not terminated");
        // A name of the input's bytes, terminated.
        const int length = in.below(24);
        Array<char> name(length + 1);
        // Input bytes may be zero, which simply ends the name earlier than `length`.
        for (int i = 0; i < length; ++i) name.p[i] = char(in.byte());
        name.p[length] = '\0';
        // Differs from 0, so an unknown name that leaves the code unwritten fails the check after
        // the call.
        int found = -5;
        const int rc2 = dsp_window_from_str(name.p, &found);
        require(rc2 == 0 || found == 0, "unknown name gives code 0");
        return rc < 0 ? rc : rc2;
    }
    case kWindowFigures: {
        const int code = in.code(26), flags = in.code(64);
        // May be negative or up to INT32_MAX. Lengths above 1.25 million are replaced by 64 and
        // not skipped, so the byte still leads to a call; 1 << 20 is just below that bound.
        int n = in.count();
        const double param = in.value();
        // The measured figures generate the window: bounded lengths.
        if (double(n) > kWorkLimit / 8) n = 64;
        double figure = 0.0;
        switch (in.byte() % 4) {
        case 0: return dsp_window2_scale(&figure, code, flags, n, param);
        case 1: return dsp_window_scale(&figure, code, flags, n);
        case 2: return dsp_window_enbw(&figure, code, n);
        default: return dsp_window2_enbw(&figure, code, n, param);
        }
    }
    case kFilterFir: {
        dsp_object *a = rec(), *o = rec(), *taps = rec(), *h = recOrNull();
        if (heavy(points(a) * points(taps))) return 0;
        return dspd_fir(a, o, taps, h);
    }
    case kFilterSfir: {
        dsp_object *a = rec(), *o = rec(), *half = rec(), *h = recOrNull();
        const int odd = in.code(2), anti = in.code(2);
        if (heavy(points(a) * points(half) * 2)) return 0;
        return dspd_sfir(a, o, half, odd, anti, h);
    }
    case kFilterHw: {
        dsp_object *a = rec(), *o = rec(), *st = recOrNull();
        return dspd_hwfilt(a, o, in.code(1), st);
    }
    case kFilterHwInPlace: {
        dsp_object *v = rec();
        return dspi_hwfilt(v, in.code(1));
    }
    case kDeci: {
        dsp_object *a = rec(), *o = rec(), *ph = recOrNull();
        return dspd_deci(a, o, in.count(), ph);
    }
    case kRsmp: {
        dsp_object *a = rec(), *o = rec(), *kernel = rec(), *h = recOrNull();
        // The output's point count tells how much is wanted. The input, kernel and history are
        // listed so that an output sharing one of their buffers does not claim more than it holds.
        preset(o, {a, kernel, h});
        const int mode = in.code(2);
        const double step = in.value();
        // preset() has already changed the output record, so leaving must go through skip() and
        // not a bare return.
        if (heavy((points(o) + points(a)) * points(kernel))) return skip();
        return dspd_rsmp(a, o, mode, kernel, step, h);
    }
    case kRsmp2: {
        dsp_object *a = rec(), *o = rec(), *h = recOrNull();
        preset(o, {a, h});
        const int mode = in.code(2), type = in.code(6);
        const double step = in.value();
        if (heavy(points(o) * 13)) return skip();
        return dspd_rsmp2(a, o, mode, type, step, h);
    }
    case kHist: {
        dsp_object *a = rec(), *o = rec();
        const double origin = in.value(), width = in.value();
        return dsps_hist(a, o, origin, width, in.count());
    }
    case kPeak: {
        dsp_object *a = rec(), *o = rec();
        // Either 16 raw bits or two fields of two bits, at bits 8 and 12. code(4) sometimes
        // returns any count, negative ones too, hence the masks before the shifts.
        const int flags = in.flag() ? int(in.u16()) : ((in.code(4) & 3) << 8) | ((in.code(4) & 3) << 12);
        return dsps_peak(a, o, flags, in.count());
    }
    case kPeval: {
        dsp_object *p = rec(), *o = rec();
        return dsps_peval(p, o, in.value());
    }
    case kProots: {
        dsp_object *p = rec(), *o = rec();
        // The iterative solver is slow (bounded) at high degrees.
        if (in.flag()) return points(p) > 24 ? 0 : dspi_proots(p);
        return dsps_proots(p, o);
    }
    case kSolve: {
        dsp_object *p = rec(), *o = rec();
        // A plain return is enough here, as no record was changed before it.
        if (points(p) > 24) return 0;
        const double re = in.value(), im = in.value();
        return in.flag() ? dsps_psolve(p, o, re) : dsps_pcsolve(p, o, re, im);
    }
    default: break;
    }
    if (op >= kResamplerFirst && op <= kResamplerLast) return runResampler(op - kResamplerFirst);
    if (op >= kPlainFirst && op <= kPlainLast) return runPlain(op - kPlainFirst);
    return 0;
}

// Performs one resampler operation and, unlike run(), settles the records itself. The early
// returns happen before any record is changed, or after skip() has restored the one that was, so
// they need no settling.
int Calls::runResampler(int op) {
    Resampler &r = gResampler[in.byte() & 1];
    // A record argument of the resampler: a pool record, or one of the
    // records of the coefficient or state objects (aliasing cases).
    auto arg = [&](bool mayBeNull) -> dsp_object * {
        // Three bytes in four choose a pool record. From 192 on one of the resampler's seven own
        // records is used, except that 248 and above mean null where the argument allows it.
        const uint8_t b = in.byte();
        if (b < 192) return &gPool[b % kPoolSize].v;
        if (mayBeNull && b >= 248) return nullptr;
        dsp_object *const members[] = {&r.c.halving,        &r.c.prefilter,      &r.c.kernel,
                                       &r.s.prefilter_history, &r.s.kernel_history, &r.s.final_history,
                                       &r.s.final_phase};
        return members[b % 7];
    };
    int rc = 0;
    switch (op) {
    case 0: // coefficients for a ratio
        // Whatever the object held is released first, since the allocation below starts a new set.
        resetResampler(r);
        rc = dsph_rsmp_coef_alloc(&r.c, in.byte() < 250 ? 0 : 1);
        if (rc == 0) {
            const double ratio = in.value();
            const int force = in.count();
            rc = dsph_rsmp_coef_setup(&r.c, ratio, force, in.byte() < 250 ? 0 : 1);
        }
        // Set only when allocation and setup both succeeded; the other operations test it before
        // they use the coefficients.
        r.ready = rc == 0;
        break;
    case 1: // a new ratio for allocated coefficients
        if (!r.ready) return 0;
        {
            const double ratio = in.value();
            const int force = in.count();
            rc = dsph_rsmp_coef_setup(&r.c, ratio, force, 0);
        }
        break;
    case 2:
        if (!r.ready) return 0;
        rc = dsph_rsmp_state_alloc(&r.c, &r.s, in.code(2));
        break;
    case 3:
        if (!r.ready) return 0;
        rc = dsph_rsmp_state_reset(&r.c, &r.s);
        break;
    case 4:
    case 5: {
        if (!r.ready) return 0;
        dsp_object *a = arg(false), *o = arg(false), *scratch = arg(true);
        // Every fixed record of the coefficients and state is listed, because `o` may be one of
        // them or share its buffer, and the call reads them as well.
        preset(o, {a, scratch, &r.c.halving, &r.c.prefilter, &r.c.kernel, &r.s.prefilter_history,
                   &r.s.kernel_history, &r.s.final_history, &r.s.final_phase});
        if (heavy((points(o) + points(a)) * 64)) return skip();
        // At most a few hundred halvings (each a bounded filter pass).
        if (r.c.halvings > 300) return skip();
        // Operation 5 passes no state, so the same decoding covers the call both with and without
        // a stream carried on from earlier.
        rc = dsph_rsmp(a, o, scratch, &r.c, op == 4 ? &r.s : nullptr);
        break;
    }
    case 6: rc = dsph_rsmp_state_destroy(&r.s); break;
    case 7:
        rc = dsph_rsmp_coef_destroy(&r.c);
        r.ready = false;
        break;
    default:
        require(dsph_rsmp_coef_init(nullptr) == 0 && dsph_rsmp_coef_destroy(nullptr) == 0 &&
                    dsph_rsmp_state_init(nullptr) == 0 && dsph_rsmp_state_destroy(nullptr) == 0 &&
                    dsph_rsmp_state_alloc(&r.c, nullptr, 0) == 0 && dsph_rsmp_state_reset(&r.c, nullptr) == 0,
                "null objects are accepted");
        break;
    }
    // The arguments may have come from the pool or from the resampler, so both sets are checked
    // with the same return code.
    settle(rc);
    settleResampler(r, rc >= 0);
    // A failed call leaves the stream to be reset: start it again.
    if (rc < 0) {
        dsph_rsmp_state_destroy(&r.s);
        dsph_rsmp_state_init(&r.s);
        // A failed allocation or setup leaves coefficients that cannot be relied on, so they are
        // dropped too. After other failures the coefficients stay and just the stream restarts.
        if (op <= 1) resetResampler(r);
    }
    return rc;
}

// The arrays here are heap blocks of the exact extent, freed by their destructors on return. Most
// cases check the result themselves and return 0, so the settling that follows treats them as
// successes.
int Calls::runPlain(int op) {
    switch (op) {
    case 0: { // cf_dspi_fft: a buffer of the record's size
        const int points = in.size(), cflag = in.complexFlag();
        Array<double> d(in, dsp::requiredDoubles(points, cflag));
        return cf_dspi_fft(d.p, points, cflag, in.count());
    }
    case 1: {
        const int points = in.size(), cflag = in.complexFlag();
        const int64_t n = dsp::requiredDoubles(points, cflag);
        Array<double> a(in, n), b(n);
        const double fill = in.value();
        const int kind = in.count();
        return cf_dsph_fft(a.p, b.p, points, cflag, fill, kind, in.u16());
    }
    case 2: {
        // `first` runs from 0 to end + 1, so empty ranges and a start beyond the end occur. The
        // arrays hold two doubles for each index below `end`.
        const int end = in.size() % 64, first = in.below(end + 2);
        Array<double> m1(in, 2 * end), m2(in, 2 * end), m3(in, 2 * end), a1(in, 2 * end), a2(in, 2 * end),
            a3(in, 2 * end);
        require(Compute1PortTerms(m1.p, m2.p, m3.p, a1.p, a2.p, a3.p, first, end) == 0, "one-port result");
        return 0;
    }
    case 3: {
        const int end = in.size() % 48, first = in.below(end + 2);
        std::vector<Array<double> *> arrays;
        // Sixteen inputs and four outputs. They are held by pointer because Array can be neither
        // copied nor moved into the vector.
        for (int k = 0; k < 20; ++k) arrays.push_back(new Array<double>(in, 2 * end));
        const double *p[16];
        double *o[4];
        const unsigned nulls = in.u32();
        // An input becomes null only if its bit and both top bits of `nulls` are set. One null
        // input makes the whole call return 0, so without the extra condition hardly any call
        // would do its work. The outputs follow bits 16 to 19 alone.
        for (int k = 0; k < 16; ++k) p[k] = (nulls >> k & 1) && (nulls >> 30) == 3 ? nullptr : arrays[size_t(k)]->p;
        for (int k = 0; k < 4; ++k) o[k] = (nulls >> (16 + k) & 1) ? nullptr : arrays[size_t(16 + k)]->p;
        const int rc = Correct2Port(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12],
                                    p[13], p[14], p[15], o[0], o[1], o[2], o[3], first, end);
        bool anyNull = false;
        for (const double *q : p)
            if (q == nullptr) anyNull = true;
        // Null outputs do not change the result. With first = end + 1 and all inputs present the
        // expected value is -1.
        require(rc == (anyNull ? 0 : end - first), "two-port result");
        for (Array<double> *a : arrays) delete a;
        return 0;
    }
    case 4: {
        // Each dimension is -1 to 7; the next line counts negative ones as 0 so that the array
        // sizes stay valid while the routine still gets the raw values.
        const int m = in.below(9) - 1, n = in.below(9) - 1, p = in.below(9) - 1;
        const int64_t am = m > 0 ? m : 0, an = n > 0 ? n : 0, ap = p > 0 ? p : 0;
        Array<double> a(in, 2 * am * an), b(in, 2 * an * ap), c(2 * am * ap);
        const int rc = MatrixMult(a.p, b.p, c.p, m, n, p);
        require(rc == -1 || rc == m * p, "matrix product result");
        return 0;
    }
    case 5: {
        const int n = in.below(8);
        Array<double> a(in, 2 * n * n);
        const int rc = invert(a.p, n);
        require(rc == 0 || rc == 1, "inverse result");
        return 0;
    }
    case 6: {
        const int n = 1 + in.size() % 48, m = 1 + in.size() % 48;
        Array<double> x(in, n), y(in, 2 * n), xn(in, m), yn(2 * m);
        // Starts at a value the routine does not report. The accepted pairs are opposite: a return
        // of 1 goes with status 0 and a return of 0 with status 1, while for -1 and -2 the status
        // is not looked at.
        int status = 7;
        const int rc = CircularInterpolation(n, x.p, y.p, m, xn.p, yn.p, &status);
        require(rc == -1 || rc == -2 || (rc == 1 && status == 0) || (rc == 0 && status == 1),
                "circular interpolation result");
        return 0;
    }
    case 7: {
        const int end = in.size() % 64, start = in.below(end + 2);
        Array<double> a(in, 2 * end), b(in, 2 * end), c(in, 2 * end), d(in, 2 * end), centre(2 * end);
        vfpd_CircleFit(a.p, b.p, c.p, d.p, centre.p, start, end);
        return 0;
    }
    case 8: {
        const unsigned v = in.u32();
        const unsigned old = get_fpscr();
        // The setter must hand back the word read just before. The new word stays in force for the
        // calls that follow, until endInput restores the one saved at the start.
        require(set_fpscr(v) == old, "previous control word");
        set_runfast(in.count());
        // The expected 61 (5 | 0x38) depends on the second argument alone, so any count may be
        // passed as the first.
        require(testASM(in.count(), 5) == (5 | 0x38), "test entry");
        return 0;
    }
    case 9: {
        // Runs from -8 to 4088. A negative count gets an array without elements, so the routine
        // must not touch it.
        const int n = in.size() - 8;
        if (in.flag()) {
            Array<float> d(in, n);
            const float factor = float(in.value());
            (in.flag() ? vfpsbMul1 : vfpsbMul2)(factor, d.p, n);
        } else {
            Array<double> d(in, n);
            const double factor = in.value();
            (in.flag() ? vfpdbMul1 : vfpdbMul2)(factor, d.p, n);
        }
        return 0;
    }
    case 10: {
        const int n = in.size() - 8;
        const int outLo = in.count(), outHi = in.count();
        Array<int> dst(n);
        if (in.flag()) {
            Array<float> src(in, n);
            const float lo = float(in.value()), hi = float(in.value());
            (in.flag() ? vfpsb_ScaleToInt : vfpsb_ScaleToInt2)(src.p, n, lo, hi, dst.p, outLo, outHi);
        } else {
            Array<double> src(in, n);
            const double lo = in.value(), hi = in.value();
            (in.flag() ? vfpdb_ScaleToInt : vfpdb_ScaleToInt2)(src.p, n, lo, hi, dst.p, outLo, outHi);
        }
        return 0;
    }
    case 11: {
        const int n = in.size() - 8;
        Array<double> src(in, n), dst(n);
        const double lo = in.value(), hi = in.value(), outLo = in.value(), outHi = in.value();
        vfpdb_ScaleToFP(src.p, n, lo, hi, dst.p, outLo, outHi);
        return 0;
    }
    case 12: { // index searches over [start, end); v[start] is read
        const int end = in.size(), start = in.below(end + 3);
        // v[start] is read even if the range is empty, so the array must reach it: end 5 and start
        // 7 need 8 elements.
        const int length = end > start ? end : start + 1;
        Array<double> v(in, length);
        // Both bounds run from -2 to end + 1 and are drawn independently, so the band may lie
        // partly or wholly outside the array or have its ends reversed.
        const int exclLo = in.below(end + 4) - 2, exclHi = in.below(end + 4) - 2;
        int maxI = -9, minI = -9;
        switch (in.byte() % 5) {
        case 0: {
            const int i = vfpd_FindMax(v.p, start, end);
            // For an empty range the second half cannot hold, which leaves `start` as the one
            // accepted answer.
            require(i == start || (i > start && i < end), "largest index");
            break;
        }
        case 1: {
            const int i = vfpd_FindMin(v.p, start, end);
            require(i == start || (i > start && i < end), "smallest index");
            break;
        }
        case 2: {
            const int i = vfpd_FindMax2(v.p, start, end, exclLo, exclHi);
            require(i >= -1 && i < length, "largest index outside a band");
            break;
        }
        case 3: {
            const int i = vfpd_FindMin2(v.p, start, end, exclLo, exclHi);
            require(i >= -1 && i < length, "smallest index outside a band");
            break;
        }
        default: {
            const int rc = vfpd_FindMinMax(v.p, start, end, in.flag() ? &maxI : nullptr, &minI);
            require(rc == 0 || rc == 1, "min-max result");
            break;
        }
        }
        return 0;
    }
    case 13: {
        const int n = in.size() - 4;
        Array<double> v(n);
        const double first = in.value(), last = in.value();
        (in.flag() ? vfpd_ExpandLinear : vfpd_ExpandLog)(v.p, n, first, last);
        return 0;
    }
    case 14: {
        const int end = in.size(), start = in.below(end + 2);
        Array<double> iq(in, 2 * end), out(end);
        vfpd_FormatBuffer(in.code(6), iq.p, out.p, start, end);
        return 0;
    }
    case 15: { // phase[0 .. start - 1] from an earlier call
        const int end = in.size(), start = in.below(end + 2);
        // `start` may be end + 1, so the array covers the larger of the two; its earlier phases
        // are filled from the input.
        Array<double> iq(in, 2 * end), phase(in, end > start ? end : start);
        vfpd_UnwrapPhase(iq.p, start, end, phase.p);
        return 0;
    }
    case 16:
    case 17: {
        const int n = in.size();
        // Raw counts, not limited by n: they may be negative or huge, while the arrays hold n
        // elements, or n pairs for operation 17.
        const int start = in.count(), end = in.count(), width = in.count();
        const int w = op == 17 ? 2 : 1;
        Array<double> a(in, int64_t(w) * n), out(int64_t(w) * n);
        double work = double(n) * double(width > 0 ? width : 1);
        if (heavy(work)) return 0;
        const int rc = op == 17 ? vfpd_SmoothCpx(a.p, out.p, n, start, end, width)
                                : vfpd_Smooth(a.p, out.p, n, start, end, width, in.count());
        require(rc >= -1 && rc <= n, "smoothing result");
        return 0;
    }
    default: return 0;
    }
}

// Opened once per process and kept open, so writes cost no new file for each input.
FILE *gSink = nullptr;

// Puts all shared state back to a fixed start, the random seed included, so an input behaves the
// same alone as after thousands of others. The old slots are overwritten without a free because
// endInput has already released them.
void startInput() {
    for (Slot &s : gPool) {
        s = Slot();
        dsp_init(&s.v);
    }
    for (Resampler &r : gResampler) {
        dsph_rsmp_coef_init(&r.c);
        dsph_rsmp_state_init(&r.s);
        r.ready = false;
    }
    gHeap = Heap();
    installHooks();
    support::seedRand15(12345u);
}

// Releases everything an input may have allocated: pool, resamplers, then the library's caches. A
// block that survives this is a leak for the sanitizer to report. The control word is restored
// because one of the operations may have changed it for the whole thread.
void endInput(unsigned fpscr) {
    for (Slot &s : gPool) releaseSlot(s);
    for (Resampler &r : gResampler) resetResampler(r);
    require(dsp_free_internal() == 0, "release of the caches");
    gHeap = Heap();
    set_fpscr(fpscr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Also ensures that each call can be reached by at least one byte value.
    static_assert(int(kCallCount) + int(kFirstCall) <= 256, "operation codes fit a byte");
    if (gSink == nullptr) gSink = std::fopen("/dev/null", "w");
    const unsigned fpscr = get_fpscr();
    startInput();
    Input in(data, size);
    Calls calls{in, gSink};
    // The limit of 64 bounds the time of long inputs. The last operation may start with too few
    // bytes and then reads zeros.
    for (int ops = 0; ops < 64 && !in.done(); ++ops) {
        const int op = in.byte();
        if (op == kMakeRecord) {
            makeRecord(in);
            // Moves views off the buffer that makeRecord may just have released, and checks the
            // new record before it is used.
            settle(0);
            continue;
        }
        if (op == kHeapControl) {
            const uint8_t b = in.byte();
            // Bytes below 200 let 0 to 47 further requests through before one fails; 0 refuses the
            // very next. The rest turn failures off. The setting lasts over the following calls
            // until another such operation or the end of the input.
            gHeap.countdown = b < 200 ? b % 48 : -1;
            gHeap.once = in.flag();
            continue;
        }
        // Bytes beyond the last call wrap round to the first ones, so none is wasted.
        const int call = (op - kFirstCall) % int(kCallCount);
        const int rc = calls.run(call);
        // Printed before the records are settled, so when a check there aborts, the trace ends
        // with the call that caused it.
        if (gTrace) std::fprintf(stderr, "call %d: %d\n", call, rc);
        // The resampler operations have settled already, together with their own objects, and may
        // have reset them since.
        if (call < kResamplerFirst || call > kResamplerLast) settle(rc);
    }
    endInput(fpscr);
    return 0;
}
