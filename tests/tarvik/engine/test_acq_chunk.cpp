// Acquisition chunks and their recycler.
#include "engine/acq_chunk.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using tarvik::AcqChunk;
using tarvik::AcqChunkRecycler;
using tarvik::vectorRegistry;

namespace {

// A negative index marks a vector without a registry entry, so entry() is not called for it and a
// comparison fails with a readable name.
std::string registryName(const tarvik::DspVector &v) {
    return v.registryIndex() >= 0 ? vectorRegistry().entry(v.registryIndex()).name : "(none)";
}

TEST(AcqChunkRecycler, TakeAndReleaseFollowTheFreeSlots) {
    AcqChunkRecycler r(16);
    AcqChunk *a = &r.chunkA, *b = &r.chunkB;
    EXPECT_EQ(r.take(), nullptr); // nothing free before freeAll
    r.freeAll();
    EXPECT_EQ(r.take(), a);
    EXPECT_EQ(r.take(), b);
    EXPECT_EQ(r.take(), nullptr);
    EXPECT_EQ(r.release(b), nullptr);
    // A is still out at this point, so the preference for A gives way to the one free slot.
    EXPECT_EQ(r.take(), b);
    // Both chunks are out here; freeAll makes them available again without a release for each.
    r.freeAll();
    EXPECT_EQ(r.take(), a);
    r.release(a); // B and A free: A is taken first
    r.release(a); // twice: still free once
    // Neither a chunk the recycler does not own nor null may free a slot: the takes below still
    // yield exactly A, B and then nothing.
    AcqChunk stranger("Other", 0);
    r.release(&stranger);
    r.release(nullptr);
    EXPECT_EQ(r.take(), a);
    EXPECT_EQ(r.take(), b);
    EXPECT_EQ(r.take(), nullptr);
}

TEST(AcqChunk, BlocksAreNamedAndReserved) {
    AcqChunkRecycler r(100);
    EXPECT_EQ(registryName(r.chunkA.blockA), "AcqChunkA A");
    EXPECT_EQ(registryName(r.chunkA.blockB), "AcqChunkA B");
    EXPECT_EQ(registryName(r.chunkB.blockA), "AcqChunkB A");
    EXPECT_EQ(registryName(r.chunkB.blockB), "AcqChunkB B");
    EXPECT_EQ(r.chunkA.blockA.allocatedDoubles(), 400); // 2 x 100 complex points
    EXPECT_EQ(r.chunkA.blockB.allocatedDoubles(), 200);
    // Reserving sets aside capacity only; the block has no points until a deposit sizes it.
    EXPECT_EQ(r.chunkA.blockA.points(), 0);
    EXPECT_FALSE(r.chunkA.blockA.isComplex());
    EXPECT_EQ(r.chunkA.stepIndex, -1);
    AcqChunk huge("Huge", 1 << 30); // past the caps: empty, no crash
    EXPECT_EQ(huge.blockA.allocatedDoubles(), 0);
    EXPECT_EQ(huge.blockB.allocatedDoubles(), 0);
    // Takes the failures counted so far, so that they do not leak into a later test's count.
    vectorRegistry().takeFailureCount();
}

TEST(AcqChunk, DepositCopiesSamplesAndHeader) {
    AcqChunk chunk("C", 4);
    const double a[6] = {1, 2, 3, 4, 5, 6};
    const double b[6] = {-1, -2, -3, -4, -5, -6};
    const double offsetA = 1234.5, offsetB = -0.25;
    int header[10] = {3, 9, 1, 0, 0, 7};
    // Each offset is a double spread over two int words, 6 and 7 for A, 8 and 9 for B, so it is
    // copied bytewise rather than assigned.
    std::memcpy(&header[6], &offsetA, 8);
    std::memcpy(&header[8], &offsetB, 8);
    EXPECT_FALSE(chunk.deposited());
    // A count of 3 with the complex flag set means 6 doubles per block.
    EXPECT_TRUE(chunk.deposit(a, header, b, 3, true, true)); // word 4 = 0: B never read
    EXPECT_TRUE(chunk.deposited());
    EXPECT_FALSE(chunk.hasBlockB());
    EXPECT_EQ(tarviktest::values(chunk.blockA), (std::vector<double>(a, a + 6)));
    EXPECT_EQ(chunk.blockB.points(), 0);
    EXPECT_EQ(chunk.header.ifPath(), 3);
    EXPECT_TRUE(chunk.header.spectralInversion());
    EXPECT_FALSE(chunk.header.mirrored());
    EXPECT_FALSE(chunk.header.hasBlockB());
    EXPECT_EQ(chunk.header.words[5], 7);
    EXPECT_EQ(chunk.header.offsetA(), offsetA);
    EXPECT_EQ(chunk.header.offsetB(), offsetB);
    // With word 4 now set, a rejected deposit that still stored the header would show up in
    // hasBlockB() below.
    header[4] = 1;
    EXPECT_FALSE(chunk.deposit(nullptr, header, b, 3, true, true));
    EXPECT_FALSE(chunk.deposit(a, nullptr, b, 3, true, true));
    EXPECT_FALSE(chunk.header.hasBlockB());
    // Word 4 set, but no pair was asked for, or no block B given: A only.
    EXPECT_TRUE(chunk.deposit(a, header, b, 3, true, false));
    // The chunk's own flag needs three things at once: word 4 set, a pair requested and a non-null
    // block B. The header's word alone does not decide it.
    EXPECT_FALSE(chunk.hasBlockB());
    EXPECT_EQ(chunk.blockB.points(), 0);
    EXPECT_TRUE(chunk.deposit(a, header, nullptr, 3, true, true));
    EXPECT_FALSE(chunk.hasBlockB());
    EXPECT_TRUE(chunk.deposit(a, header, b, 3, true, true));
    EXPECT_TRUE(chunk.hasBlockB());
    EXPECT_EQ(tarviktest::values(chunk.blockB), (std::vector<double>(b, b + 6)));
    // Clears both flags together, so a B from the earlier deposit cannot be taken for a current
    // one.
    chunk.clearDeposit();
    EXPECT_FALSE(chunk.deposited());
    EXPECT_FALSE(chunk.hasBlockB());
}

// A block that could not be sized to the record takes nothing: the copy is
// bounded by the block's real length, not by the record (exact-size source
// arrays under the address sanitizer).
TEST(AcqChunk, DepositIntoBlocksThatCannotGrowCopiesNothing) {
    // Zero reserved points force both blocks to allocate inside deposit, which is where the
    // refusal has to strike.
    AcqChunk chunk("C", 0);
    std::vector<double> a(8, 1.0), b(8, 2.0);
    int header[10] = {0, 0, 0, 0, 1};
    {
        // No allocation is granted within this scope; the limit ends with it, before the second
        // deposit.
        tarviktest::CountingHeap heap(0);
        // The result is true although nothing was stored: it reports accepted arguments, so the
        // points have to be checked separately.
        EXPECT_TRUE(chunk.deposit(a.data(), header, b.data(), 4, true, true));
    }
    EXPECT_EQ(chunk.blockA.points(), 0);
    EXPECT_EQ(chunk.blockB.points(), 0);
    vectorRegistry().takeFailureCount();
    // The same call now succeeds, showing that a failed growth leaves the blocks usable; 4 complex
    // points fill all 8 doubles.
    EXPECT_TRUE(chunk.deposit(a.data(), header, b.data(), 4, true, true));
    EXPECT_EQ(tarviktest::values(chunk.blockB), b);
}

TEST(AcqChunk, PrepareSetsTheTimeAxis) {
    AcqChunk chunk("C", 4);
    // Non-default unit, level and scale, so the checks below prove that prepare resets them.
    chunk.blockA.setUnit(1, 5.0, 3.0);
    chunk.prepare(2500000.0);
    for (const tarvik::DspVector *v : {&chunk.blockA, &chunk.blockB}) {
        EXPECT_EQ(v->meta().unitCode, tarvik::kUnitNotSet);
        EXPECT_EQ(v->meta().scale, 1.0);
        EXPECT_EQ(v->meta().level0, 0.0);
        EXPECT_EQ(v->meta().domainCode, 0);
        EXPECT_EQ(v->meta().xOrigin, 0.0);
        // The step is the reciprocal of the rate passed in: 1 / 2500000 gives 4e-7.
        EXPECT_EQ(v->xStep(), 1.0 / 2500000.0);
    }
}

} // namespace
