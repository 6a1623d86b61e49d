// Plain arrays: sizes, reuse of the capacity, kinds, failures.
#include "engine/arrays.hpp"
#include "engine/vector_store.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <climits>

using tarvik::ComplexArray;
using tarvik::DoubleArray;
using tarvik::SampleArray;
using tarviktest::CountingHeap;

namespace {

TEST(PlainArrays, DoubleArrayGrowsOnlyPastItsCapacity) {
    CountingHeap heap;
    DoubleArray a(4);
    EXPECT_EQ(a.count(), 4);
    EXPECT_EQ(a.capacity(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.data()[i], 0.0);
    a.data()[0] = 3.0;
    a.resize(2);
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(a.data()[0], 3.0); // same buffer
    a.resize(10);
    EXPECT_EQ(a.capacity(), 10);
    // Two buffers so far, for 4 and for 10 values: shrinking to 2 obtained none, and the growth
    // released the first.
    EXPECT_EQ(heap.obtained(), 2);
    EXPECT_EQ(heap.released(), 1);
    // A negative size counts as zero.
    a.resize(-3);
    EXPECT_EQ(a.count(), 0);
    a.release();
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.data(), nullptr);
    DoubleArray none(0);
    EXPECT_EQ(none.data(), nullptr);
    // The zero-length array is still alive here, so the balance also shows that it holds no
    // buffer.
    EXPECT_EQ(heap.obtained(), heap.released());
}

TEST(PlainArrays, ComplexArrayCountsPairs) {
    ComplexArray a(3);
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a.capacity(), 6);
    a.data()[5] = 1.0;
    // Shrinking to one pair keeps the buffer, so the marker in the last of its 6 doubles survives.
    a.resize(1);
    EXPECT_EQ(a.data()[5], 1.0);
    // Four pairs need 8 doubles, more than the 6 held. The new buffer starts zeroed and the marker
    // is gone: contents do not survive growth.
    a.resize(4);
    EXPECT_EQ(a.capacity(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.data()[i], 0.0);
}

TEST(PlainArrays, SampleArraySwitchesKind) {
    SampleArray s(5, false);
    EXPECT_FALSE(s.isComplex());
    EXPECT_EQ(s.count(), 5);
    EXPECT_EQ(s.current(), s.real().data());
    EXPECT_EQ(s.pairs().capacity(), 0);
    s.resize(3, true);
    EXPECT_TRUE(s.isComplex());
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.real().capacity(), 0); // the old kind was released
    EXPECT_EQ(s.current(), s.pairs().data());
    s.resize(7, true);
    EXPECT_EQ(s.pairs().capacity(), 14);
}

TEST(PlainArrays, FailuresLeaveEmptyArraysAndCount) {
    // Empties the counter first, so the total at the end belongs to this test alone.
    tarvik::vectorRegistry().takeFailureCount();
    CountingHeap heap(0);
    DoubleArray a(4);
    ComplexArray c(2);
    SampleArray s(3, true);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.current(), nullptr);
    // From here the heap no longer refuses, so the size caps must; obtained() staying 0 shows they
    // act before any allocation.
    heap.allow(-1);
    a.resize(INT_MAX); // past the caps
    c.resize(1 << 28);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(heap.obtained(), 0);
    // Three constructors and two resizes; the SampleArray counts once although it has two kinds of
    // storage.
    EXPECT_EQ(tarvik::vectorRegistry().takeFailureCount(), 5);
}

} // namespace
