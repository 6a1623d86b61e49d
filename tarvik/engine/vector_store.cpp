/*
 * Manages the buffers behind vectors, whether owned or borrowed from a caller, and lends them to
 * the signal library. A store enters the process-wide registry at its first allocation and leaves
 * it on destruction; the registry also collects the count of failed allocations. The borrowed tag
 * decides whether a buffer is released here, so each change of buffer must set or clear it. A
 * LibraryCall has to live around each library call: it prepares the record beforehand and
 * afterwards takes over what the library changed.
 */
#include "vector_store.hpp"

#include "buffer_heap.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarvik {

VectorStore::VectorStore() : object{1.0, nullptr, 0, 0, 0, 0} {}

VectorStore::~VectorStore() {
    vectorRegistry().leave(this);
    if (!borrowed()) releaseDoubles(object.data);
    object.data = nullptr;
    object.allocated = 0;
}

int64_t VectorStore::usedDoubles() const { return doublesFor(object.points, object.complex != 0); }

// Replaces the buffer and carries over up to keep doubles. The record's points and complex fields
// are left to the caller. If no new buffer is obtained the old contents are lost as well, and the
// store ends up empty.
bool VectorStore::allocate(int points, bool complex, int64_t keep) {
    double *old = object.data;
    const int64_t oldDoubles = old != nullptr ? std::max<int64_t>(object.allocated, 0) : 0;
    const bool oldBorrowed = borrowed();
    // With nothing to keep, the old buffer goes before the new one is requested, so the two are
    // not held together.
    if (keep <= 0 && old != nullptr) {
        if (!oldBorrowed) releaseDoubles(old);
        old = nullptr;
    }
    const int64_t need = doublesFor(points, complex);
    double *fresh = need > 0 ? obtainDoubles(need) : nullptr;
    if (old != nullptr) {
        if (fresh != nullptr) {
            // Bounded by both buffers: keep 10, need 8 and 6 old doubles copy 6.
            const int64_t n = std::min({keep, need, oldDoubles});
            if (n > 0) std::memcpy(fresh, old, size_t(n) * sizeof(double));
        }
        if (!oldBorrowed) releaseDoubles(old);
    }
    object.data = fresh;
    object.allocated = fresh != nullptr ? int32_t(need) : 0;
    object.tag = 0;
    // A full registry gives -1; the store still works, and the next allocate tries again.
    if (registryIndex < 0) registryIndex = vectorRegistry().enter(this);
    const bool ok = need <= 0 || fresh != nullptr;
    if (!ok) vectorRegistry().countFailure();
    return ok;
}

// The array stays the caller's and must outlive its use here. A null array, no points or more than
// INT32_MAX doubles leaves the store empty and not borrowed.
void VectorStore::borrow(double *array, int points, bool complex) {
    if (!borrowed()) releaseDoubles(object.data);
    const int64_t n = array != nullptr ? doublesFor(points, complex) : 0;
    object.data = n > 0 && n <= INT32_MAX ? array : nullptr;
    object.allocated = object.data != nullptr ? int32_t(n) : 0;
    object.points = object.data != nullptr ? points : 0;
    object.complex = complex ? 1 : 0;
    object.delta = 0.0;
    object.tag = object.data != nullptr ? kBorrowedTag : 0;
}

int VectorRegistry::enter(VectorStore *store) {
    // Freed slots are reused before the table grows, and live stores keep their index. Since leave
    // does not lower inUse_, loops over the table have to skip null entries.
    for (int i = 0; i < inUse_; ++i) {
        if (entries_[i].store == nullptr) {
            entries_[i].store = store;
            entries_[i].name[0] = '\0';
            return i;
        }
    }
    if (inUse_ >= kCapacity) return -1;
    Entry &e = entries_[inUse_];
    e.store = store;
    e.name[0] = '\0';
    return inUse_++;
}

void VectorRegistry::leave(VectorStore *store) {
    const int i = store->registryIndex;
    if (i < 0 || i >= inUse_ || entries_[i].store != store) return;
    entries_[i].store = nullptr;
    entries_[i].name[0] = '\0';
    store->registryIndex = -1;
}

int VectorRegistry::setName(const VectorStore *store, const char *text) {
    const int i = store->registryIndex;
    if (text == nullptr || i < 0 || i >= inUse_ || entries_[i].store != store) return -1;
    // A text longer than kNameLength is cut to that many characters.
    std::snprintf(entries_[i].name, size_t(kNameLength) + 1, "%s", text);
    return i;
}

int VectorRegistry::liveStores() const {
    int n = 0;
    for (int i = 0; i < inUse_; ++i) n += entries_[i].store != nullptr;
    return n;
}

double VectorRegistry::allocatedKilobytes() const {
    double total = 0.0;
    for (int i = 0; i < inUse_; ++i) {
        const VectorStore *s = entries_[i].store;
        // At 8 bytes a double, 1280 doubles count as 10 KB. Borrowed arrays are included.
        if (s != nullptr && s->object.allocated > 0) total += double(s->object.allocated) * 8.0 / 1024.0;
    }
    return total;
}

int VectorRegistry::takeFailureCount() {
    const int n = failures_;
    // Reading resets the count, so each failure is reported once.
    if (n > 0) failures_ = 0;
    return n;
}

VectorRegistry &vectorRegistry() {
    static VectorRegistry registry;
    return registry;
}

LibraryCall::LibraryCall(VectorStore &store) : store_(store) {
    // The library sees the step only through delta; the destructor copies it back in case the call
    // changed it.
    store_.object.delta = store_.meta.xStep;
    if (store_.borrowed()) {
        lentData_ = store_.object.data;
        lentAllocated_ = store_.object.allocated;
        store_.object.allocated = 0; // lent: the library never frees or reallocates it
    }
}

LibraryCall::~LibraryCall() {
    dsp_object &v = store_.object;
    store_.meta.xStep = v.delta;
    if (lentData_ != nullptr) {
        // An unchanged pointer means the caller's array is still in use, so its size is restored
        // and it stays borrowed. A different one makes the store owner of the new buffer.
        if (v.data == lentData_) {
            v.allocated = lentAllocated_;
        } else {
            v.tag = 0; // the library moved the data into a buffer of its own heap
        }
    }
    // Points without data mean the library lost the buffer, so the store is made empty and the
    // failure counted.
    if (v.data == nullptr && v.points > 0) {
        v.points = 0;
        v.allocated = 0;
        vectorRegistry().countFailure();
    }
}

} // namespace tarvik
