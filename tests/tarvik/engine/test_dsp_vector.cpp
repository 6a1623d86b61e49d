// DspVector: stores and sharing, sizes and allocation failures, views,
// registry, element operations and transforms.
#include "engine/dsp_vector.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using tarvik::DspVector;
using tarvik::vectorRegistry;
using tarviktest::CountingHeap;
using tarviktest::pairs;
using tarviktest::setPairs;
using tarviktest::setValues;
using tarviktest::values;
using cd = std::complex<double>;
using Doubles = std::vector<double>;

namespace {

// Tolerance of a long-double oracle that is only double on the ARM target.
constexpr double kTol = 1e-12;

// Every point costs one draw, or two when complexValues is set, so the data of a later case
// depends on the cases run before it. Real points keep an imaginary part of 0, which lets
// directDft take both kinds.
std::vector<cd> randomPoints(std::mt19937 &rng, int n, bool complexValues) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<cd> x(static_cast<size_t>(n));
    for (cd &z : x) {
        // The real part is drawn in its own statement because C++ leaves the order of evaluating
        // function arguments open. Two draws inside the cd call could swap the parts from one
        // compiler to another.
        const double re = u(rng);
        z = cd(re, complexValues ? u(rng) : 0.0);
    }
    return x;
}

TEST(DspVectorStore, NewVectorsAreZeroFilledAndRegistered) {
    // Declared ahead of the vectors, so it is destroyed after them and is still there when their
    // buffers are released.
    CountingHeap heap;
    DspVector real(5, false), complex(3, true), empty;
    EXPECT_EQ(values(real), Doubles(5, 0.0));
    EXPECT_EQ(values(complex), Doubles(6, 0.0));
    EXPECT_EQ(complex.allocatedDoubles(), 6);
    EXPECT_EQ(empty.points(), 0);
    // One buffer for the 5 reals and one for the 3 pairs, which take 6 doubles.
    EXPECT_EQ(heap.obtained(), 2); // no buffer for 0 doubles
    for (DspVector *v : {&real, &complex, &empty}) EXPECT_GE(v->registryIndex(), 0);
    EXPECT_EQ(real.meta().domainCode, 10);
    EXPECT_EQ(real.meta().unitCode, tarvik::kUnitNotSet);
    EXPECT_EQ(real.meta().aux2, 51.0);
}

TEST(DspVectorStore, SharedStoreSeesWritesAndLastReferenceReleases) {
    CountingHeap heap;
    // Held by pointer so that the first owner can be destroyed while b still refers to the store.
    auto a = std::make_unique<DspVector>(4, false);
    {
        // The second constructor argument decides between sharing and copying: true joins the
        // store of a, while false, as in the next test, makes an independent copy.
        DspVector b(*a, true);
        EXPECT_TRUE(b.sharesStoreWith(*a));
        EXPECT_EQ(a->storeRefs(), 2);
        b.data()[2] = 7.0;
        EXPECT_EQ(a->data()[2], 7.0);
        a.reset(); // b keeps the store alive
        EXPECT_EQ(heap.released(), 0);
        EXPECT_EQ(b.data()[2], 7.0);
        EXPECT_EQ(b.storeRefs(), 1);
    }
    EXPECT_EQ(heap.released(), heap.obtained());
}

TEST(DspVectorStore, CopyIsIndependentAndCarriesMetadataAndSelection) {
    DspVector a(3, true);
    setPairs(a, {{1, 2}, {3, 4}, {5, 6}});
    a.setAxis(3, 10.0, 0.5);
    a.setUnit(1, 2.0, 4.0);
    a.select(1, 1);      // one-shot: cleared before it is copied
    // Copying consumes the pending selection of the source too, so neither vector has one
    // afterwards and all three pairs are copied, not just the selected one.
    DspVector b(a, false);
    EXPECT_FALSE(a.hasSelection());
    EXPECT_FALSE(b.hasSelection());
    EXPECT_EQ(pairs(b), pairs(a));
    EXPECT_EQ(b.meta().xOrigin, 10.0);
    EXPECT_EQ(b.meta().scale, 4.0);
    b.data()[0] = -1.0;
    EXPECT_EQ(a.data()[0], 1.0);
}

TEST(DspVectorStore, BorrowedArrayIsUsedInPlaceAndNeverReleasedOrOverrun) {
    // A heap block of exactly the borrowed size: the sanitizers catch any
    // write past it and any release of it.
    std::unique_ptr<double[]> array(new double[8]{1, 2, 3, 4, 5, 6, 7, 8});
    {
        DspVector v(array.get(), 4, true, true);
        EXPECT_TRUE(v.borrowed());
        EXPECT_EQ(v.allocatedDoubles(), 8);
        // Scaling needs no extra room, so it writes straight through to the caller's array: the
        // last element goes from 8 to 16.
        v.scale(2.0);
        EXPECT_EQ(array[7], 16.0);
        // Pairs 3 to 7 are asked for but the array holds pairs 0 to 3, so only pair 3 remains,
        // which is doubles 6 and 7. Double 5 therefore keeps its scaled value of 12 while double 6
        // becomes 0.
        v.select(3, 5); // runs past the array: cut to what it holds
        v.fill(0.0);
        EXPECT_EQ(array[5], 12.0);
        EXPECT_EQ(array[6], 0.0);
        v.transform(); // a library growth moves the data into an owned buffer
        v.realToComplex();
        v.zeroPad(16, 0);
        v.zeroPad(20, 2);
        EXPECT_EQ(v.points(), 20);
    }
    {
        DspVector v(array.get(), 4, true, true);
        // 100 pairs need 200 doubles and the borrowed array has 8, so the vector has to leave it.
        v.resize(100, true); // a new owned buffer; the array stays the caller's
        EXPECT_FALSE(v.borrowed());
        EXPECT_EQ(v.points(), 100);
    }
    {
        // The same block is now read as 8 reals, which again covers exactly its 8 doubles.
        // Division, power and the half swap keep the count at 8, so a write past the end would
        // show up at once.
        DspVector v(array.get(), 8, false, true);
        DspVector divisor(8, false);
        divisor.fill(2.0);
        v.divide(divisor);
        v.power();
        v.swapHalves();
    }
    array[0] = 1.0; // still the caller's (the sanitizers would report a release)
}

TEST(DspVectorStore, CopiedArrayIsOwned) {
    const double x[3] = {1, 2, 3};
    DspVector v(x, 3, false);
    EXPECT_FALSE(v.borrowed());
    EXPECT_EQ(values(v), (Doubles{1, 2, 3}));
    // A null source gives an empty vector even though 3 points were asked for. The cast gives the
    // pointer the same const type as the array above.
    DspVector none(static_cast<const double *>(nullptr), 3, false);
    EXPECT_EQ(none.points(), 0);
}

TEST(DspVectorSize, ResizeKeepsBufferAndContentsWithinAllocation) {
    CountingHeap heap;
    DspVector v(6, false);
    setValues(v, {1, 2, 3, 4, 5, 6});
    // Shrinking changes only the point count. The four hidden values stay in the buffer, which is
    // why setting the count back to 6 brings them into sight again.
    EXPECT_TRUE(v.resize(2, false));
    EXPECT_EQ(values(v), (Doubles{1, 2}));
    EXPECT_TRUE(v.setPoints(6));
    EXPECT_EQ(values(v), (Doubles{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(v.resize(3, true)); // 6 doubles: still fits
    EXPECT_EQ(heap.obtained(), 1);
    // 7 doubles exceed the 6 allocated. Growth through resize does not carry the old contents
    // over; reserve with its last argument true is the call that does.
    EXPECT_TRUE(v.resize(7, false)); // grows: new zero-filled buffer
    EXPECT_EQ(values(v), Doubles(7, 0.0));
    EXPECT_EQ(heap.obtained(), 2);
    EXPECT_TRUE(v.resize(0, false)); // the allocation stays
    EXPECT_EQ(v.allocatedDoubles(), 7);
    // A negative count is treated as 0, and the third argument makes the vector give up its
    // buffer, unlike the plain resize to 0 just before. With the 6-double buffer dropped on
    // growth, that makes two releases.
    EXPECT_TRUE(v.resize(-4, false, true)); // forced: released
    EXPECT_EQ(v.allocatedDoubles(), 0);
    EXPECT_EQ(v.points(), 0);
    EXPECT_EQ(heap.released(), 2);
}

TEST(DspVectorSize, ReserveKeepsPointsAndOptionallyContents) {
    DspVector v(3, false);
    setValues(v, {1, 2, 3});
    // Capacity is given as points of the stated kind, so 10 complex points reserve 20 doubles. The
    // vector itself stays real with 3 points.
    EXPECT_TRUE(v.reserve(10, true, true));
    EXPECT_EQ(v.points(), 3);
    EXPECT_FALSE(v.isComplex());
    EXPECT_EQ(v.allocatedDoubles(), 20);
    EXPECT_EQ(values(v), (Doubles{1, 2, 3}));
    // Without the keep flag the larger buffer starts out zeroed, yet the point count of 3
    // survives.
    EXPECT_TRUE(v.reserve(20, true, false));
    EXPECT_EQ(v.allocatedDoubles(), 40);
    EXPECT_EQ(values(v), Doubles(3, 0.0));
}

TEST(DspVectorSize, FailedAllocationLeavesEmptyVectorAndCounts) {
    // Reading the failure count also resets it. The result is dropped here so that failures left
    // by earlier tests do not enter the total checked below.
    vectorRegistry().takeFailureCount();
    // The heap grants a single request, which the constructor of v uses up. Every later request
    // for a buffer in this test fails.
    CountingHeap heap(1);
    DspVector v(4, false);
    EXPECT_EQ(v.points(), 4);
    // A failed growth does not fall back to the old buffer: the four points that were there are
    // gone as well. Callers have to check the result before they go on using the data.
    EXPECT_FALSE(v.resize(10, true));
    EXPECT_EQ(v.points(), 0);
    EXPECT_EQ(v.allocatedDoubles(), 0);
    EXPECT_FALSE(v.reserve(5, false, true));
    EXPECT_EQ(v.points(), 0);
    DspVector w(8, true);
    EXPECT_EQ(w.points(), 0);
    // One failure each from the resize, the reserve and the constructor of w. The constructor has
    // no return value, so its failure shows only in this count and in the empty vector.
    EXPECT_EQ(vectorRegistry().takeFailureCount(), 3);
    EXPECT_EQ(vectorRegistry().takeFailureCount(), 0);
    // Operations on the empty vectors touch nothing.
    v.fill(1.0);
    w.transform();
    w.swapHalves();
    EXPECT_EQ(w.points(), 0);
}

// Sizes past the caps fail alike on both targets, without asking the heap.
TEST(DspVectorSize, SizesPastTheCapsFailWithoutAllocating) {
    vectorRegistry().takeFailureCount();
    CountingHeap heap;
    struct Case { int points; bool complex; };
    const Case cases[] = {
        {(1 << 28) + 1, false},  // 2^31 bytes + 8
        {(1 << 27) + 1, true},
        {1 << 29, true},         // 2^30 doubles: 2^33 bytes (0 in 32-bit bytes)
        {INT_MAX, true},         // past INT32_MAX doubles
        {INT_MAX, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // This vector already owns a small buffer and must lose it on refusal, whereas r below
        // starts without one. Both paths have to count the failure, hence two per case.
        DspVector v(2, false);
        EXPECT_FALSE(v.resize(c.points, c.complex)) << c.points;
        EXPECT_EQ(v.points(), 0);
        EXPECT_EQ(v.allocatedDoubles(), 0);
        DspVector r(0, false);
        EXPECT_FALSE(r.reserve(c.points, c.complex, false));
        n += 2;
    }
    EXPECT_EQ(heap.failed(), 0); // refused before the heap was asked
    EXPECT_EQ(vectorRegistry().takeFailureCount(), n);
}

TEST(DspVectorView, SelectionOfPairsIsOneShot) {
    DspVector v(10, true);
    v.select(2, 3);
    // Asking for the view length does not use up the selection; the fill that follows does.
    EXPECT_EQ(v.viewLength(), 3);
    v.fill(7.0);
    EXPECT_FALSE(v.hasSelection());
    EXPECT_EQ(v.viewLength(), 10);
    const Doubles x = values(v);
    // Pairs 2, 3 and 4 occupy doubles 4 to 9.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(x[i], (i >= 4 && i < 10) ? 7.0 : 0.0) << i;
}

TEST(DspVectorView, LayoutsAndCuts) {
    // Offset and count are in units of the layout. For real or imaginary parts and for pairs, the
    // offset counts pairs, so real parts from 1 with count 2 are doubles 2 and 4. For reals it
    // counts doubles, so offset 5 with count 9 is cut to doubles 5, 6 and 7.
    struct Case {
        const char *what;
        int offset, count, layout;
        std::vector<int> changed; // doubles set by fill
    };
    // A complex vector of 4 pairs (8 doubles).
    const Case cases[] = {
        {"real parts", 1, 2, tarvik::kLayoutRealParts, {2, 4}},
        {"imaginary parts", 0, 4, tarvik::kLayoutImagParts, {1, 3, 5, 7}},
        {"reals over pairs", 5, 9, tarvik::kLayoutReals, {5, 6, 7}},
        {"pairs cut at the end", 3, 4, tarvik::kLayoutPairs, {6, 7}},
        {"offset at the end", 4, 1, tarvik::kLayoutPairs, {}},
        {"offset far beyond", 1000000, 5, tarvik::kLayoutImagParts, {}},
        {"negative offset: empty", -1, 3, tarvik::kLayoutPairs, {}},
    };
    for (const Case &c : cases) {
        DspVector v(4, true);
        v.select(c.offset, c.count, c.layout);
        v.fill(1.0);
        // Starts from all zeros, so the comparison also catches a fill that writes outside its
        // view.
        Doubles expected(8, 0.0);
        for (int i : c.changed) expected[i] = 1.0;
        EXPECT_EQ(values(v), expected) << c.what;
    }
}

TEST(DspVectorView, ElementAtStaysInsideTheAllocation) {
    DspVector v(4, false);
    EXPECT_EQ(v.elementAt(3), v.data() + 3);
    EXPECT_EQ(v.elementAt(4), nullptr);
    EXPECT_EQ(v.elementAt(-1), nullptr);
    // The index counts from the start of the view, but its limit is the allocation and not the
    // view length. With a view of one element at 2, index 1 still gives double 3, and index 2
    // would be double 4, past the end. Neither call clears the selection.
    v.select(2, 1);
    EXPECT_EQ(v.elementAt(1), v.data() + 3);
    EXPECT_EQ(v.elementAt(2), nullptr);
    DspVector empty;
    EXPECT_EQ(empty.elementAt(0), nullptr);
}

TEST(DspVectorRegistry, NamesAreCutToTwelveCharacters) {
    DspVector v(1, false);
    const int index = v.setRegistryName("ABCDEFGHIJKLMNOPQRST");
    ASSERT_GE(index, 0);
    EXPECT_STREQ(vectorRegistry().entry(index).name, "ABCDEFGHIJKL");
    EXPECT_EQ(v.setRegistryName(nullptr), -1);
    // The formatted text is cut after expansion: "Window 100000000" has 16 characters and loses
    // the last four.
    v.setRegistryNameFormatted("Window %4d", 100000000);
    EXPECT_STREQ(vectorRegistry().entry(index).name, "Window 10000");
    v.setRegistryNameFormatted("b%d FCORR AIF", 12);
    EXPECT_STREQ(vectorRegistry().entry(index).name, "b12 FCORR AI");
}

TEST(DspVectorRegistry, FullTableLeavesFurtherStoresUnregistered) {
    // The registry is shared by the whole process, so the test counts from the stores already live
    // instead of assuming an empty table.
    const int live = vectorRegistry().liveStores();
    const double before = vectorRegistry().allocatedKilobytes();
    std::vector<std::unique_ptr<DspVector>> held;
    // 128 doubles are 1024 bytes, so every vector held adds exactly one kilobyte to the registry's
    // total.
    for (int i = live; i < tarvik::VectorRegistry::kCapacity; ++i) held.push_back(std::make_unique<DspVector>(128, false));
    for (auto &v : held) EXPECT_GE(v->registryIndex(), 0);
    EXPECT_DOUBLE_EQ(vectorRegistry().allocatedKilobytes(), before + double(held.size()));
    // A vector that finds the table full still gets built; it just has no entry. Its 8 kilobytes
    // are missing from the total, and naming it fails with -1.
    DspVector extra(1024, false);
    EXPECT_EQ(extra.registryIndex(), -1);
    EXPECT_EQ(extra.setRegistryName("Extra"), -1);
    EXPECT_DOUBLE_EQ(vectorRegistry().allocatedKilobytes(), before + double(held.size()));
    // A released entry is reused by the next store.
    const int freed = held.back()->registryIndex();
    held.pop_back();
    // Takes the entry just freed, which leaves the table full again. The vector without an entry
    // is not moved into the gap.
    DspVector next(1, false);
    EXPECT_EQ(next.registryIndex(), freed);
    EXPECT_EQ(vectorRegistry().entriesInUse(), tarvik::VectorRegistry::kCapacity);
}

TEST(DspVectorOps, ScalarOperationsOnViews) {
    // In the table below, a third select argument of 3 addresses real parts and 4 imaginary parts.
    // Copying takes one source double per selected part, or two per pair: {7, 8} lands in doubles
    // 2 and 4 with real parts from 1, but fills the whole of pair 2 when pairs are selected.
    // Magnitude and power leave a real vector, so (1,2) becomes the single value 5 under power.
    struct Case {
        const char *what;
        std::function<void(DspVector &)> op;
        Doubles expected;
    };
    // Complex vector (1,2), (3,4), (5,6), each case with its own view.
    const Case cases[] = {
        {"fill pairs", [](DspVector &v) { v.select(1, 1); v.fill(9); }, {1, 2, 9, 9, 5, 6}},
        {"add to imaginary parts", [](DspVector &v) { v.select(0, 3, 4); v.addScalar(1); }, {1, 3, 3, 5, 5, 7}},
        {"subtract from real parts", [](DspVector &v) { v.select(1, 2, 3); v.subtractScalar(1); }, {1, 2, 2, 4, 4, 6}},
        {"scale everything", [](DspVector &v) { v.scale(2); }, {2, 4, 6, 8, 10, 12}},
        {"divide", [](DspVector &v) { v.divideByScalar(4); }, {0.25, 0.5, 0.75, 1, 1.25, 1.5}},
        {"divide by 0: nothing", [](DspVector &v) { v.divideByScalar(0); }, {1, 2, 3, 4, 5, 6}},
        {"conjugate", [](DspVector &v) { v.conjugate(); }, {1, -2, 3, -4, 5, -6}},
        {"to real", [](DspVector &v) { v.complexToReal(); }, {1, 3, 5}},
        {"magnitude", [](DspVector &v) { v.magnitude(); }, {std::sqrt(5.0), 5, std::sqrt(61.0)}},
        {"power", [](DspVector &v) { v.power(); }, {5, 25, 61}},
        {"copy into real parts", [](DspVector &v) { const double a[] = {7, 8}; v.select(1, 2, 3); v.copyFrom(a); },
         {1, 2, 7, 4, 8, 6}},
        {"copy pairs", [](DspVector &v) { const double a[] = {7, 8}; v.select(2, 1); v.copyFrom(a); },
         {1, 2, 3, 4, 7, 8}},
    };
    for (const Case &c : cases) {
        DspVector v;
        setPairs(v, {{1, 2}, {3, 4}, {5, 6}});
        c.op(v);
        EXPECT_EQ(values(v), c.expected) << c.what;
        // Checked for every operation, since a selection left behind would silently narrow the
        // next one.
        EXPECT_FALSE(v.hasSelection()) << c.what;
    }
}

TEST(DspVectorOps, PowerAndSquareRootCarryTheScale) {
    DspVector v;
    setValues(v, {-3, 4});
    // The third argument is the scale. Power squares it along with the data, from 3 to 9, and the
    // square root brings it back to 3. The sign of -3 is lost on the way.
    v.setUnit(3, 0.0, 3.0);
    v.power();
    EXPECT_EQ(values(v), (Doubles{9, 16}));
    EXPECT_EQ(v.meta().scale, 9.0);
    v.squareRoot();
    EXPECT_EQ(values(v), (Doubles{3, 4}));
    EXPECT_EQ(v.meta().scale, 3.0);
    DspVector c;
    setPairs(c, {{4, 0}});
    c.squareRoot(); // complex: left alone
    EXPECT_EQ(values(c), (Doubles{4, 0}));
}

TEST(DspVectorOps, TwoVectorOperations) {
    struct Case {
        const char *what;
        // The second vector is not const because several cases shorten it, reshape it or give it a
        // view before the operation runs.
        std::function<void(DspVector &, DspVector &)> op;
        Doubles expected;
    };
    // Unequal lengths use the smaller count. Views pair up element by element from their own
    // starts, so a from 1 and b from 0 give 2 + 10 and 3 + 20. A real vector turns complex when
    // multiplied by a complex one, but only if it has no selection; otherwise it is left as it
    // was.
    const Case cases[] = {
        {"add: smaller count", [](DspVector &a, DspVector &b) { b.setPoints(2); a.add(b); }, {11, 22, 3}},
        {"subtract", [](DspVector &a, DspVector &b) { a.subtract(b); }, {-9, -18, -27}},
        {"add views", [](DspVector &a, DspVector &b) { a.select(1, 2); b.select(0, 2); a.add(b); }, {1, 12, 23}},
        {"add unequal layouts: nothing", [](DspVector &a, DspVector &b) { b.realToComplex(); a.add(b); }, {1, 2, 3}},
        {"multiply reals", [](DspVector &a, DspVector &b) { a.multiply(b); }, {10, 40, 90}},
        {"real times complex becomes complex", [](DspVector &a, DspVector &b) {
             setPairs(b, {{0, 1}, {2, 0}, {1, 1}}); a.multiply(b); }, {0, 1, 4, 0, 3, 3}},
        {"selected real times complex: nothing", [](DspVector &a, DspVector &b) {
             setPairs(b, {{0, 1}, {2, 0}, {1, 1}}); a.select(0, 3); a.multiply(b); }, {1, 2, 3}},
        {"divide", [](DspVector &a, DspVector &b) { a.divide(b); }, {0.1, 0.1, 0.1}},
        {"square in place", [](DspVector &a, DspVector &) { a.multiply(a); }, {1, 4, 9}},
        {"double in place", [](DspVector &a, DspVector &) { a.add(a); }, {2, 4, 6}},
    };
    for (const Case &c : cases) {
        DspVector a, b;
        setValues(a, {1, 2, 3});
        setValues(b, {10, 20, 30});
        c.op(a, b);
        const Doubles got = values(a);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << c.what << " " << i;
    }
    DspVector p, q;
    setPairs(p, {{1, 2}, {3, -1}});
    setPairs(q, {{2, 1}, {0, 4}});
    // Gives 5i and 4 + 12i. All products are small integers, so exact comparison holds, and the
    // next check starts from these values. There the real factor scales both parts of its pair.
    p.multiply(q);
    EXPECT_EQ(pairs(p), (std::vector<cd>{cd(1, 2) * cd(2, 1), cd(3, -1) * cd(0, 4)}));
    DspVector r;
    setValues(r, {2, 3});
    p.multiply(r);
    EXPECT_EQ(pairs(p), (std::vector<cd>{cd(0, 5) * 2.0, cd(4, 12) * 3.0}));
}

TEST(DspVectorOps, AssignCopiesViewAndMetadata) {
    DspVector source;
    setPairs(source, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    // Origin 100 and step 2: a view that starts at pair 1 gives the target an origin of 102, and
    // one at pair 2 gives 104.
    source.setAxis(5, 100.0, 2.0);
    source.setUnit(1, 0.0, 3.0);
    struct Case {
        const char *what;
        int offset, count, layout; // layout -1: no selection
        bool complex;
        Doubles expected;
        double xOrigin;
    };
    const Case cases[] = {
        {"whole", 0, 0, -1, true, {1, 2, 3, 4, 5, 6, 7, 8}, 100.0},
        {"pairs", 1, 2, 0, true, {3, 4, 5, 6}, 102.0},
        {"real parts", 2, 2, 3, false, {5, 7}, 104.0},
        {"imaginary parts", 0, 3, 4, false, {2, 4, 6}, 100.0},
    };
    for (const Case &c : cases) {
        // One real point is too small for every case and of the wrong kind for some, so assign has
        // to resize and retype the target.
        DspVector target(1, false);
        // The source is shared by all cases. That works only because assign clears the source's
        // selection each time.
        if (c.layout >= 0) source.select(c.offset, c.count, c.layout);
        target.assign(source);
        EXPECT_EQ(target.isComplex(), c.complex) << c.what;
        EXPECT_EQ(values(target), c.expected) << c.what;
        EXPECT_EQ(target.meta().xOrigin, c.xOrigin) << c.what;
        EXPECT_EQ(target.meta().domainCode, 5) << c.what;
        EXPECT_EQ(target.meta().scale, 3.0) << c.what;
        EXPECT_FALSE(source.hasSelection()) << c.what;
    }
    // A selected target keeps its shape and metadata; only its view is written.
    DspVector target(5, false);
    // The real parts are 1, 3, 5 and 7, but the target view has room for three, so 7 is dropped.
    // The target's domain code stays at the 10 it was created with.
    source.select(0, 4, 3);
    target.select(1, 3);
    target.assign(source);
    EXPECT_EQ(values(target), (Doubles{0, 1, 3, 5, 0}));
    EXPECT_EQ(target.meta().domainCode, 10);
    // Assigning a vector to itself must not empty it.
    source.assign(source);
    EXPECT_EQ(source.points(), 4);
}

TEST(DspVectorOps, ExtremesAndMean) {
    DspVector v;
    setValues(v, {3, -7, 5, 5, -7});
    double lo = 0, hi = 0, at = 0;
    v.minMax(lo, hi);
    EXPECT_EQ(lo, -7.0);
    EXPECT_EQ(hi, 5.0);
    EXPECT_EQ(v.indexOfMax(&at), 2); // first of equal values
    EXPECT_EQ(at, 5.0);
    EXPECT_EQ(v.indexOfMin(&at), 1);
    int index = -1;
    // -7 occurs at 1 and 4; the first position is reported here too.
    EXPECT_EQ(v.absMax(&index), 7.0);
    EXPECT_EQ(index, 1);
    EXPECT_DOUBLE_EQ(v.mean(), -0.2);
    v.select(2, 2);
    EXPECT_EQ(v.mean(), 5.0);

    DspVector c;
    setPairs(c, {{1, -9}, {6, 6}, {0, 2}});
    // The index counts pairs, not doubles: -9 is the second double but belongs to pair 0.
    EXPECT_EQ(c.indexOfMin(&at), 0); // both parts are candidates
    EXPECT_EQ(at, -9.0);
    EXPECT_EQ(c.indexOfMax(&at), 1);
    EXPECT_EQ(at, 6.0);
    // Compares magnitudes of pairs, unlike the extremes above: the square root of 1 + 81 beats
    // that of 36 + 36, although pair 1 has the largest single value.
    EXPECT_EQ(c.absMax(&index), std::sqrt(82.0));
    EXPECT_EQ(index, 0);
    // The mean runs over all six doubles, whose sum is 6, and not over the three pairs.
    EXPECT_DOUBLE_EQ(c.mean(), 1.0);

    DspVector empty;
    empty.minMax(lo, hi);
    // An empty vector yields inverted limits, so any ordinary value compared with them afterwards
    // replaces both.
    EXPECT_EQ(lo, DBL_MAX);
    EXPECT_EQ(hi, -DBL_MAX);
    EXPECT_EQ(empty.indexOfMax(), -1);
    EXPECT_EQ(empty.mean(), 0.0);
}

TEST(DspVectorOps, DecibelsAgainstTheFormula) {
    DspVector v;
    setValues(v, {100.0, 1e-30, NAN, 0.5, -1.0});
    v.select(0, 1); // discarded: toDb works on the whole vector
    // The result is 10 times the base-10 logarithm plus 3, so 100 becomes 23. Values under the
    // floor, negative ones and NAN are all raised to 1e-17 first and come out at -167.
    const double largest = v.toDb(10.0, 10.0, 3.0, 1e-17);
    const Doubles got = values(v);
    const long double floorDb = 10.0L * std::log10(1e-17L) + 3.0L;
    const long double expected[] = {23.0L, floorDb, floorDb, 10.0L * std::log10(0.5L) + 3.0L, floorDb};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], double(expected[i]), kTol) << i;
    EXPECT_NEAR(largest, 23.0, kTol);
    EXPECT_FALSE(v.hasSelection());
    // fromDb takes no offset, so the 3 dB added by toDb must be removed first. Then 20 dB gives
    // back 100.
    v.addScalar(-3.0);
    v.fromDb(10.0, 10.0);
    EXPECT_NEAR(values(v)[0], 100.0, 1e-10);
    DspVector c;
    setPairs(c, {{1.0, 1e3}});
    // A complex vector is converted double by double, not by magnitude: the imaginary part 1e3
    // becomes 20 times 3, which is 60.
    c.toDb(20.0, 10.0, 0.0, 1e-10);
    EXPECT_NEAR(values(c)[1], 60.0, kTol);
    DspVector empty;
    EXPECT_EQ(empty.toDb(10, 10, 0, 1e-17), -DBL_MAX);
    DspVector d;
    setValues(d, {2.0});
    // The second argument is the base, so the result is 3 to the power 2.
    d.fromDb(0.0, 3.0); // divisor 0 counts as 1
    EXPECT_DOUBLE_EQ(values(d)[0], 9.0);
}

TEST(DspVectorOps, SwapHalvesRotatesAndMovesTheOrigin) {
    DspVector v;
    setValues(v, {0, 1, 2, 3, 4});
    v.setAxis(0, 0.0, 0.5);
    // With an odd count the shorter half moves to the front: the last two of five values. The
    // origin goes back by those two steps of 0.5, to -1.
    v.swapHalves();
    EXPECT_EQ(values(v), (Doubles{3, 4, 0, 1, 2}));
    EXPECT_EQ(v.meta().xOrigin, -1.0);
    DspVector e;
    setPairs(e, {{0, 10}, {1, 11}, {2, 12}, {3, 13}});
    e.swapHalves();
    EXPECT_EQ(pairs(e), (std::vector<cd>{{2, 12}, {3, 13}, {0, 10}, {1, 11}}));
    EXPECT_EQ(e.meta().xOrigin, -2.0);
    // For an even count a second swap undoes the first. The origin must return from -2 to 0 and
    // not go on to -4.
    e.swapHalves();
    EXPECT_EQ(pairs(e), (std::vector<cd>{{0, 10}, {1, 11}, {2, 12}, {3, 13}}));
    EXPECT_EQ(e.meta().xOrigin, 0.0);
}

TEST(DspVectorOps, ZeroPadModes) {
    // Mode 0 pads on both sides, with the odd zero at the end: from 3 to 8 points there are five
    // zeros, two before and three after. Mode 2 pads at the end only, and mode 1 not at all. A
    // length no greater than the current one changes nothing.
    struct Case { int mode; int length; Doubles expected; };
    const Case cases[] = {
        {0, 8, {0, 0, 1, 2, 3, 0, 0, 0}},
        {0, 4, {1, 2, 3, 0}},
        {2, 6, {1, 2, 3, 0, 0, 0}},
        {1, 6, {1, 2, 3}},
        {0, 3, {1, 2, 3}},
        {0, -5, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        for (bool roomy : {false, true}) { // grows, or pads within its allocation
            DspVector v;
            if (roomy) v.reserve(16, false, false);
            setValues(v, {1, 2, 3});
            v.zeroPad(c.length, c.mode);
            EXPECT_EQ(values(v), c.expected) << c.mode << " " << c.length << " " << roomy;
        }
    }
    DspVector p;
    setPairs(p, {{1, 2}});
    // The length counts pairs, so three zero pairs are added, one before and two after.
    p.zeroPad(4, 0);
    EXPECT_EQ(values(p), (Doubles{0, 0, 1, 2, 0, 0, 0, 0}));
}

TEST(DspVectorOps, ShiftFrequencyAgainstTheFormula) {
    const int n = 50;
    const double c = 0.137;
    DspVector v(n, false);
    v.fill(2.0);
    // The shift is in turns per point: point 10 is rotated by 1.37 turns. The real input must
    // become complex to hold the result.
    v.shiftFrequency(c);
    ASSERT_TRUE(v.isComplex());
    const auto got = pairs(v);
    for (int i = 0; i < n; ++i) {
        const long double phase = 2.0L * 3.14159265358979323846264L * c * i;
        EXPECT_NEAR(got[i].real(), double(2.0L * std::cos(phase)), 1e-12) << i;
        EXPECT_NEAR(got[i].imag(), double(2.0L * std::sin(phase)), 1e-12) << i;
    }
}

// Direct DFT in long double (double on the ARM target).
std::vector<std::complex<long double>> directDft(const std::vector<cd> &x, int sign) {
    const size_t n = x.size();
    std::vector<std::complex<long double>> out(n);
    const long double pi = 3.14159265358979323846264L;
    for (size_t k = 0; k < n; ++k) {
        std::complex<long double> s = 0;
        for (size_t j = 0; j < n; ++j) {
            // Reducing k times j modulo n keeps the angle within one turn, which avoids losing
            // digits in large arguments. For n = 30, indices 29 and 29 give 841, which reduces to
            // 1.
            const long double a = sign * 2.0L * pi * (long double)((k * j) % n) / (long double)n;
            s += std::complex<long double>(x[j].real(), x[j].imag()) * std::complex<long double>(std::cos(a), std::sin(a));
        }
        out[k] = s;
    }
    return out;
}

// The library's forward transform carries 1/N (its inverse none).
TEST(DspVectorTransform, ForwardTransformsAgainstDirectDft) {
    std::mt19937 rng(5);
    struct Case { int n; bool complexInput; };
    // Covers a single point, an odd length, a power of two and a composite length. Real input is
    // run for the last two, and it must also give all n complex points, not half a spectrum.
    const Case cases[] = {{1, true}, {7, true}, {16, true}, {30, true}, {16, false}, {30, false}};
    for (const Case &c : cases) {
        const auto x = randomPoints(rng, c.n, c.complexInput);
        DspVector v;
        if (c.complexInput) {
            setPairs(v, x);
        } else {
            Doubles re;
            for (const cd &z : x) re.push_back(z.real());
            setValues(v, re);
        }
        v.setAxis(0, 3.0, 0.25);
        v.select(1, 1); // cleared first
        EXPECT_GE(v.transform(), 0);
        EXPECT_FALSE(v.hasSelection());
        const auto expected = directDft(x, -1);
        const auto got = pairs(v);
        ASSERT_EQ(int(got.size()), c.n);
        for (int k = 0; k < c.n; ++k) {
            EXPECT_NEAR(got[k].real(), double(expected[k].real() / c.n), 1e-13) << c.n << " " << k;
            EXPECT_NEAR(got[k].imag(), double(expected[k].imag() / c.n), 1e-13) << c.n << " " << k;
        }
        EXPECT_EQ(v.meta().xOrigin, 0.0);
        // The new step is the reciprocal of the whole input span: 16 points at 0.25 span 4, so the
        // step is 0.25. The old origin of 3 is dropped.
        EXPECT_DOUBLE_EQ(v.xStep(), 1.0 / (c.n * 0.25));
        EXPECT_EQ(v.meta().domainCode, 1);
        // The factor 1/N was already applied on the way forward, so the round trip returns the
        // input without rescaling. The vector stays complex even when the input was real.
        v.inverseTransform();
        const auto back = pairs(v);
        for (int k = 0; k < c.n; ++k) EXPECT_NEAR(std::abs(back[k] - x[k]), 0.0, 1e-13) << c.n << " " << k;
        v.transform();
        EXPECT_EQ(v.meta().domainCode, 10);
    }
}

TEST(DspVectorTransform, RealTransformKeepsOrDropsTheNyquistPoint) {
    const std::vector<cd> x{1, -2, 3, 0.5, 4, 2, -1, 0};
    const auto full = directDft(x, -1);
    DspVector v;
    setValues(v, {1, -2, 3, 0.5, 4, 2, -1, 0});
    // Eight reals give 8/2 + 1 = 5 points when the Nyquist point is kept. Without it, the four
    // values of w below give only 2.
    EXPECT_GE(v.realTransform(true), 0);
    ASSERT_EQ(v.points(), 5);
    const auto half = pairs(v);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(std::abs(half[k] - cd(double(full[k].real() / 8), double(full[k].imag() / 8))), 0.0, 1e-13) << k;
    // The flag has to match the forward call: 5 points with the Nyquist point stand for 2 times 4
    // = 8 reals.
    EXPECT_GE(v.inverseRealTransform(true), 0);
    EXPECT_FALSE(v.isComplex());
    const Doubles back = values(v);
    ASSERT_EQ(back.size(), x.size());
    for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], x[i].real(), 1e-13) << i;

    DspVector w;
    setValues(w, {1, 2, 3, 4});
    w.realTransform(false);
    EXPECT_EQ(w.points(), 2);
    DspVector c;
    setPairs(c, {{1, 2}, {3, 4}});
    // The return value 0 here means nothing was done, so a result of at least 0 alone does not
    // prove that a transform took place.
    EXPECT_EQ(c.realTransform(false), 0); // complex: untouched
    c.inverseRealTransform(false);
    EXPECT_EQ(pairs(c), (std::vector<cd>{{1, 2}, {3, 4}}));
}

TEST(DspVectorOps, EveryOperationCopesWithEmptyVectors) {
    const std::vector<std::function<void(DspVector &, DspVector &)>> ops = {
        [](DspVector &a, DspVector &) { a.fill(1); },
        [](DspVector &a, DspVector &) { a.addScalar(1); },
        [](DspVector &a, DspVector &) { a.scale(2); },
        [](DspVector &a, DspVector &) { a.divideByScalar(3); },
        [](DspVector &a, DspVector &b) { a.add(b); },
        [](DspVector &a, DspVector &b) { a.multiply(b); },
        [](DspVector &a, DspVector &b) { a.divide(b); },
        [](DspVector &a, DspVector &b) { a.assign(b); },
        [](DspVector &a, DspVector &) { a.realToComplex(); },
        [](DspVector &a, DspVector &) { a.complexToReal(); },
        [](DspVector &a, DspVector &) { a.conjugate(); },
        [](DspVector &a, DspVector &) { a.magnitude(); },
        [](DspVector &a, DspVector &) { a.power(); },
        [](DspVector &a, DspVector &) { a.squareRoot(); },
        [](DspVector &a, DspVector &) { a.toDb(10, 10, 0, 1e-17); },
        [](DspVector &a, DspVector &) { a.fromDb(10, 10); },
        [](DspVector &a, DspVector &) { a.shiftFrequency(0.1); },
        [](DspVector &a, DspVector &) { a.swapHalves(); },
        [](DspVector &a, DspVector &) { a.zeroPad(0, 0); },
        [](DspVector &a, DspVector &) { double x, y; a.minMax(x, y); },
        [](DspVector &a, DspVector &) { a.absMax(); },
        [](DspVector &a, DspVector &) { a.mean(); },
        [](DspVector &a, DspVector &) { a.copyFrom(nullptr); },
        [](DspVector &a, DspVector &) { a.transform(); },
        [](DspVector &a, DspVector &) { a.realTransform(false); },
        [](DspVector &a, DspVector &) { a.inverseTransform(); },
        [](DspVector &a, DspVector &) { a.inverseRealTransform(true); },
    };
    // Both kinds are run because several operations branch on real or complex before they look at
    // the length. The main check is that nothing crashes; the number printed on failure is the
    // operation's position in the list.
    for (bool complex : {false, true}) {
        for (size_t i = 0; i < ops.size(); ++i) {
            DspVector a(0, complex), b(0, complex);
            ops[i](a, b);
            EXPECT_EQ(a.points(), 0) << i;
        }
    }
}

} // namespace
