// Storage behind DspVector: the shared, reference-counted store with its
// dsp_object and metadata, the process-wide registry of live stores, and
// the bracket around every call into the dsp library.
#pragma once

#include "libdsp.h"

#include <cstdint>

namespace tarvik {

// Tag word of a store whose buffer is a caller's array (never released).
constexpr uint32_t kBorrowedTag = uint32_t(-12345);

// The doubles of points points (two each when complex), in 64 bits; 0 for
// none.
inline int64_t doublesFor(int points, bool complex) { return points > 0 ? int64_t(points) * (complex ? 2 : 1) : 0; }

// Unit codes of VectorMeta.
constexpr int kUnitDb = 1;
constexpr int kUnitLinearPower = 3; // still to be converted to dB
constexpr int kUnitNotSet = 15;

// Metadata that travels with the data (copied as a whole with a vector).
struct VectorMeta {
    int domainCode = 10; // x-axis tag: transform makes 0 into 1, anything else 10
    double xOrigin = 0.0;
    double xStep = 1.0; // copied to and from the record's delta around dsp calls
    int unitCode = kUnitNotSet;
    double level0 = 0.0;
    double scale = 1.0; // amplitude factor that follows the data
    double level1 = 1.0;
    double aux0 = 0.0;
    double aux1 = 0.0;
    double aux2 = 51.0;
    int aux3 = 0;
};

class VectorStore {
public:
    VectorStore();
    virtual ~VectorStore();
    VectorStore(const VectorStore &) = delete;
    VectorStore &operator=(const VectorStore &) = delete;

    // Obtains a buffer for points (x 2 when complex) zero-filled doubles.
    // keep <= 0: the old buffer is released first (unless borrowed);
    // keep > 0: that many old doubles are copied over (as far as both
    // buffers reach). Registers the store on its first allocation. Returns
    // false on failure (buffer none, allocated 0, failure counted); points
    // and complex of the record are the caller's to set.
    bool allocate(int points, bool complex, int64_t keep);
    // Points the store at a caller's array without copying; never released.
    void borrow(double *array, int points, bool complex);

    bool borrowed() const { return object.tag == kBorrowedTag; }
    // Doubles the record's points and complex flag describe (64-bit).
    int64_t usedDoubles() const;

    dsp_object object;
    VectorMeta meta;
    int refs = 1;
    int registryIndex = -1; // entry in the registry, -1 when unregistered
};

// The process-wide table of live stores, for memory diagnostics.
class VectorRegistry {
public:
    static constexpr int kCapacity = 200;
    static constexpr int kNameLength = 12; // characters kept of a name

    struct Entry {
        VectorStore *store;
        char name[16];
    };

    // Takes the first free entry in use, else appends one while fewer than
    // kCapacity are in use; -1 when all are taken.
    int enter(VectorStore *store);
    // Clears the store's entry (reference and name).
    void leave(VectorStore *store);
    // At most kNameLength characters of text into the store's entry; the
    // entry index, or -1 when the store is unregistered or text is null.
    int setName(const VectorStore *store, const char *text);

    const Entry &entry(int index) const { return entries_[index]; }
    int entriesInUse() const { return inUse_; }
    int liveStores() const;
    // Sum over registered stores of allocated x 8 / 1024.
    double allocatedKilobytes() const;

    void countFailure(int n = 1) { failures_ += n; }
    int failureCount() const { return failures_; }
    // The failure count; reset to 0 when it was positive.
    int takeFailureCount();

private:
    Entry entries_[kCapacity] = {};
    int inUse_ = 0;
    int failures_ = 0;
};

VectorRegistry &vectorRegistry();

// Bracket of one dsp call on a store's record: the metadata spacing goes
// into delta before and comes back after the call. A borrowed buffer is
// shown to the library as lent, so a growth moves the data into an owned
// buffer instead of reallocating the caller's array; the store then owns
// the new buffer. A growth that failed inside the library leaves an empty
// vector and counts the failure.
class LibraryCall {
public:
    explicit LibraryCall(VectorStore &store);
    ~LibraryCall();
    LibraryCall(const LibraryCall &) = delete;
    LibraryCall &operator=(const LibraryCall &) = delete;
    dsp_object *record() { return &store_.object; }

private:
    VectorStore &store_;
    double *lentData_ = nullptr;
    int32_t lentAllocated_ = 0;
};

} // namespace tarvik
