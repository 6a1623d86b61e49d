// The vector record: growth, lent buffers, copy, widening, padding, append,
// compare, the heap hooks and the size limits.
#include "internal.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

using namespace dsptest;

// Checks the vector record by calling the library on small records and then reading data,
// allocated and points directly. A record with a non-null data and allocated 0 holds a lent
// buffer; growth moves it to a buffer of its own and the lent memory stays as it was. The plain
// suite covers the ordinary operations, the fixture swaps in counting heap hooks, and the limits
// suite asks for sizes that must be refused. The hooks share one global counter block, reset
// before each fixture test and checked for leftover buffers after it. A failed growth must leave
// data null and allocated 0.
TEST(VectorRecord, InitSetsDefaultsAndVersion) {
    dsp_object v;
    // Garbage in every byte makes a field that dsp_init forgot to set show up as a wrong value.
    std::memset(&v, 0x5a, sizeof v);
    EXPECT_EQ(dsp_init(&v), 0);
    EXPECT_EQ(v.delta, 1.0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.allocated, 0);
    EXPECT_EQ(v.points, 0);
    EXPECT_EQ(v.complex, 0);
    EXPECT_EQ(v.tag, 0u);
    EXPECT_EQ(dsp_version(), 205);
    EXPECT_EQ(dsp_lib_init(), 0);
}

TEST(VectorRecord, AllocWithinCapacityChangesNothing) {
    Vec v;
    setReal(v, {1, 2, 3, 4});
    double *buffer = v->data;
    v->points = 2;
    ASSERT_EQ(dsp_alloc(v), 0);
    EXPECT_EQ(v->data, buffer);
    EXPECT_EQ(v->allocated, 4);
    v->points = 4; // raised again within the buffer: old values reappear
    ASSERT_EQ(dsp_alloc(v), 0);
    EXPECT_EQ(v->data, buffer);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 2, 3, 4}));
}

TEST(VectorRecord, LentBufferGrowth) {
    double lent[4] = {1, 2, 3, 4};
    {
        // Setting data while allocated stays 0 is what marks the buffer as lent.
        Vec v;
        v->data = lent;
        v->points = 4;
        v->points = 6;
        // The record already says 6 points, so the old count of 4 is passed separately; reading
        // six doubles would run past the end of lent.
        ASSERT_EQ(dsp_realloc(v, 4, 0), 0);
        EXPECT_NE(v->data, lent);
        EXPECT_EQ(v->allocated, 6);
        // The two added doubles are left out because nothing has written them yet.
        EXPECT_EQ(std::vector<double>(v->data, v->data + 4), (std::vector<double>{1, 2, 3, 4}));
    }
    {
        Vec v;
        v->data = lent;
        v->points = 8;
        // Eight points do not fit the lent buffer, so the record gets its own. Contents are not
        // compared here, unlike after dsp_realloc above.
        ASSERT_EQ(dsp_alloc(v), 0);
        EXPECT_NE(v->data, lent);
        EXPECT_EQ(v->allocated, 8);
    }
    {
        // A bare record instead of the wrapper, so that dsp_destroy is called by hand and the
        // fields can be read afterwards.
        dsp_object v;
        dsp_init(&v);
        v.data = lent;
        v.points = 4;
        dsp_destroy(&v); // must not free the caller's buffer
        EXPECT_EQ(v.data, nullptr);
    }
    {
        // A lent record with a negative count and no points needs no buffer.
        Vec v;
        v->data = lent;
        // Zero points need zero doubles, yet a bare test of allocated < needed would hold for -4 <
        // 0 and replace the buffer.
        v->allocated = -4;
        ASSERT_EQ(dsp_alloc(v), 0);
        ASSERT_EQ(dsp_realloc(v, 0, 0), 0);
        EXPECT_EQ(v->data, lent);
        EXPECT_EQ(v->allocated, -4);
        v->data = nullptr; // the wrapper must not see the caller's buffer
        v->allocated = 0;
    }
    EXPECT_EQ(lent[3], 4.0);
}

TEST(VectorRecord, SubvecClampsAndMoves) {
    // The start is clamped before the count is applied: (-4, 2) gives points 0 and 1, not an empty
    // range. A count past the end is cut, so (3, 10) gives the last two points; a start past the
    // end or a negative count gives none.
    struct Case {
        int start, count;
        std::vector<double> expected;
    } cases[] = {
        {0, 5, {0, 1, 2, 3, 4}}, {2, 2, {2, 3}},  {-4, 2, {0, 1}}, {3, 10, {3, 4}},
        {9, 2, {}},              {1, -3, {}},     {4, 1, {4}},
    };
    for (const auto &c : cases) {
        Vec src, dst;
        setReal(src, {0, 1, 2, 3, 4}, 0.25);
        ASSERT_EQ(dspu_subvec(src, dst, c.start, c.count), 0);
        EXPECT_EQ(realValues(dst), c.expected) << c.start << "," << c.count;
        EXPECT_EQ(dst->delta, 0.25);
        // The same on one record: an overlapping move to the front.
        ASSERT_EQ(dspu_subvec(src, src, c.start, c.count), 0);
        EXPECT_EQ(realValues(src), c.expected);
    }
}

TEST(VectorRecord, CopyVariants) {
    Vec c, dst;
    setComplex(c, {{1, 2}, {3, 4}, {5, 6}}, 3.0);
    ASSERT_EQ(dsp_copy(dst, c), 0);
    EXPECT_EQ(complexValues(dst), complexValues(c));
    EXPECT_EQ(dst->complex, 1);
    double *buffer = c->data;
    // Copying a record onto itself must not reallocate, since that would release the source before
    // it is read.
    ASSERT_EQ(dsp_copy(c, c), 0);
    EXPECT_EQ(c->data, buffer);
    EXPECT_EQ(c->points, 3);

    Vec empty;
    empty->tag = 77;
    // A count of -3 acts as 0, but the complex flag and spacing are still taken from the source.
    // The tag is not: the destination keeps its 77.
    ASSERT_EQ(dsp_copy_at_most(empty, c, -3), 0);
    EXPECT_EQ(empty->points, 0);
    EXPECT_EQ(empty->complex, 1);
    EXPECT_EQ(empty->delta, 3.0);
    EXPECT_EQ(empty->tag, 77u);
    ASSERT_EQ(dsp_copy_at_most(empty, c, 2), 0);
    EXPECT_EQ(complexValues(empty), (std::vector<std::complex<double>>{{1, 2}, {3, 4}}));
    ASSERT_EQ(dsp_copy_at_most(empty, c, 10), 0);
    EXPECT_EQ(empty->points, 3);
}

TEST(VectorRecord, WideningToComplex) {
    double lent[4] = {1, 2, 3, 4};
    Vec v;
    v->data = lent;
    v->points = 4;
    v->delta = 0.5;
    // Four real points become eight doubles, value k moving to index 2k with a zero after it. The
    // later check of lent[1] would see 0 if this were done in the caller's buffer.
    ASSERT_EQ(dspi_rtoc(v), 0);
    EXPECT_NE(v->data, lent);
    EXPECT_EQ(v->allocated, 8);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 0, 2, 0, 3, 0, 4, 0}));
    EXPECT_EQ(v->points, 4);
    EXPECT_EQ(v->delta, 0.5);
    double *buffer = v->data;
    ASSERT_EQ(dspi_rtoc(v), 0); // complex already: nothing
    EXPECT_EQ(v->data, buffer);
    EXPECT_EQ(lent[1], 2.0);

    // Widening inside an owned buffer that is already large enough.
    Vec w;
    setReal(w, {9, 8, 7, 6, 5, 4});
    w->points = 3;
    // Six doubles are owned and three complex points need exactly six, so no growth is needed. The
    // spreading has to run from the last point down: going forward, the zero after 9 would
    // overwrite the 8 before it was read.
    ASSERT_EQ(dspi_rtoc(w), 0);
    EXPECT_EQ(realValues(w), (std::vector<double>{9, 0, 8, 0, 7, 0}));
}

TEST(VectorRecord, ZeroPadAndZero) {
    Vec c;
    setComplex(c, {{1, 2}});
    // The target is a point count, so three complex points mean six doubles. Smaller or negative
    // targets, as below, never shorten the record.
    ASSERT_EQ(dspi_zpad(c, 3), 0);
    EXPECT_EQ(realValues(c), (std::vector<double>{1, 2, 0, 0, 0, 0}));
    ASSERT_EQ(dspi_zpad(c, 2), 0);
    EXPECT_EQ(c->points, 3);
    ASSERT_EQ(dspi_zpad(c, -1), 0);
    EXPECT_EQ(c->points, 3);

    Vec neg;
    setReal(neg, {1, 2});
    neg->points = -5; // counts as 0
    // With the old count taken as 0, padding starts at index 0 and the stored 1 and 2 are both
    // overwritten.
    ASSERT_EQ(dspi_zpad(neg, 2), 0);
    EXPECT_EQ(realValues(neg), (std::vector<double>{0, 0}));

    double lent[3] = {7, 8, 9};
    Vec z;
    z->data = lent;
    z->points = 3;
    // Clearing a lent record gives it a new buffer of zeros; an owned one, further down, is
    // cleared where it is.
    ASSERT_EQ(dspi_zero(z), 0);
    EXPECT_NE(z->data, lent);
    EXPECT_GT(z->allocated, 0);
    EXPECT_EQ(realValues(z), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(lent[0], 7.0);

    Vec owned;
    setReal(owned, {1, 2, 3});
    double *buffer = owned->data;
    ASSERT_EQ(dspi_zero(owned), 0);
    EXPECT_EQ(owned->data, buffer);
    EXPECT_EQ(realValues(owned), (std::vector<double>{0, 0, 0}));
}

TEST(VectorRecord, AppendMixesKinds) {
    Vec r, c;
    setReal(r, {1, 2}, 2.0);
    setComplex(c, {{3, 4}}, 5.0);
    // The real destination is widened first, 1 2 becoming 1 0 2 0, and then the complex point
    // follows. The spacing stays that of the destination, with no averaging.
    ASSERT_EQ(dsp_append(r, c), 0);
    EXPECT_EQ(r->complex, 1);
    EXPECT_EQ(realValues(r), (std::vector<double>{1, 0, 2, 0, 3, 4}));
    EXPECT_EQ(r->delta, 2.0);

    Vec tail;
    setReal(tail, {7});
    ASSERT_EQ(dsp_append(c, tail), 0);
    EXPECT_EQ(realValues(c), (std::vector<double>{3, 4, 7, 0}));

    // Appending a vector to itself appends a copy of its old points.
    Vec self;
    setReal(self, {1, 2, 3});
    ASSERT_EQ(dsp_append(self, self), 0);
    EXPECT_EQ(realValues(self), (std::vector<double>{1, 2, 3, 1, 2, 3}));
    Vec cs;
    setComplex(cs, {{1, -1}, {2, -2}});
    ASSERT_EQ(dsp_append(cs, cs), 0);
    EXPECT_EQ(realValues(cs), (std::vector<double>{1, -1, 2, -2, 1, -1, 2, -2}));
}

TEST(VectorRecord, Compare) {
    Vec a, b;
    // A marker value: with unequal lengths the call returns -1 and must leave it alone. The same
    // -1 stored in result means "a is smaller", so the return code has to be checked first.
    int result = 42;
    setReal(a, {1, 2, 3});
    setReal(b, {1, 2});
    EXPECT_EQ(dsp_cmp(a, b, 0.0, &result), -1);
    EXPECT_EQ(result, 42);

    // A difference within tol counts as equal: 2 against 2.4 with tol 0.5 gives 0, 2 against 3
    // gives -1. Spacings 2 and 1 differ by more than 0.5, which gives 1 although the points agree.
    struct Case {
        std::vector<std::complex<double>> a, b;
        bool aComplex, bComplex;
        double da, db, tol;
        int expected;
    } cases[] = {
        {{1, 2}, {1, 2}, false, false, 1, 1, 0, 0},
        {{1, 2}, {1, 2}, false, false, 2, 1, 0.5, 1},     // spacing decides first
        {{1, 2}, {1, 3}, false, false, 1, 1, 0.5, -1},
        {{1, 2}, {1, 2.4}, false, false, 1, 1, 0.5, 0},   // within tolerance
        {{{1, 1}}, {{1, 0}}, true, true, 1, 1, 0, 1},     // imaginary part
        {{{1, 1}}, {1}, true, false, 1, 1, 0, 1},         // a complex, b real
        {{1}, {{1, 1}}, false, true, 1, 1, 0, -1},        // reversed for b.im
        {{1}, {{1, -1}}, false, true, 1, 1, 0, 1},
        {{1}, {{1, 0.1}}, false, true, 1, 1, 0.5, 0},
        {{NAN}, {1}, false, false, 1, 1, 0.5, -1},        // NaN difference
    };
    for (const auto &c : cases) {
        Vec x, y;
        if (c.aComplex) setComplex(x, c.a, c.da); else {
            std::vector<double> re;
            for (auto z : c.a) re.push_back(z.real());
            setReal(x, re, c.da);
        }
        if (c.bComplex) setComplex(y, c.b, c.db); else {
            std::vector<double> re;
            for (auto z : c.b) re.push_back(z.real());
            setReal(y, re, c.db);
        }
        ASSERT_EQ(dsp_cmp(x, y, c.tol, &result), 0);
        EXPECT_EQ(result, c.expected) << c.da << " " << c.tol;
    }
}

// Counting hooks over the C heap; a budget of 0 makes the next growth fail.
namespace {
// The set live holds the buffers the hooks have handed out and not yet taken back, which exposes
// both leaks and foreign pointers.
struct HookCounts {
    int allocs = 0, reallocs = 0, frees = 0;
    int failAfter = -1; // growths left before failing; -1 never fails
    std::set<double *> live;
} gHooks;

// With failAfter 1 the first call succeeds and lowers it to 0, and from then on each call fails
// until the field is set again.
bool takeBudget() {
    if (gHooks.failAfter == 0) return false;
    if (gHooks.failAfter > 0) --gHooks.failAfter;
    return true;
}

// Allocation without keeping contents. It returns 0 even when the budget is used up, so the
// library has to recognise failure by the null data pointer.
int countingAlloc(dsp_object *v) {
    ++gHooks.allocs;
    // Only an owned buffer is released; with allocated 0 the pointer may be the caller's.
    if (v->allocated > 0) {
        gHooks.live.erase(v->data);
        std::free(v->data);
    }
    v->data = nullptr;
    if (!takeBudget()) return 0;
    // The extra byte keeps the size above zero, because malloc(0) may return null and an empty
    // record would then look like a failure.
    v->data = static_cast<double *>(std::malloc(size_t(dsp::requiredDoubles(v)) * sizeof(double) + 1));
    gHooks.live.insert(v->data);
    return 0;
}

// Growth that keeps contents. std::realloc accepts only null or a heap pointer, so a lent buffer
// must never arrive here.
int countingRealloc(dsp_object *v, int, int) {
    ++gHooks.reallocs;
    if (!takeBudget()) {
        // A failing std::realloc would leave the old block alive; the hook releases it itself, so
        // the record ends empty and nothing leaks.
        if (v->data != nullptr) {
            gHooks.live.erase(v->data);
            std::free(v->data);
        }
        v->data = nullptr;
        return 0;
    }
    // The old address leaves the set first, since the block may move and the old pointer is then
    // no longer valid.
    gHooks.live.erase(v->data);
    v->data = static_cast<double *>(std::realloc(v->data, size_t(dsp::requiredDoubles(v)) * sizeof(double) + 1));
    gHooks.live.insert(v->data);
    return 0;
}

int countingFree(dsp_object *v) {
    ++gHooks.frees;
    EXPECT_EQ(gHooks.live.count(v->data), 1u) << "freed a buffer the hooks did not hand out";
    gHooks.live.erase(v->data);
    std::free(v->data);
    return 0;
}

class HeapHooks : public ::testing::Test {
  protected:
    void SetUp() override {
        gHooks = HookCounts{};
        dsp_lib_alloc(countingAlloc, &oldAlloc);
        dsp_lib_realloc(countingRealloc, &oldRealloc);
        dsp_lib_free(countingFree, &oldFree);
    }
    // The records of a test body are locals and are destroyed before this runs, so any buffer
    // still listed was leaked.
    void TearDown() override {
        dsp_lib_alloc(oldAlloc, nullptr);
        dsp_lib_realloc(oldRealloc, nullptr);
        dsp_lib_free(oldFree, nullptr);
        EXPECT_TRUE(gHooks.live.empty()) << gHooks.live.size() << " buffers leaked";
    }
    dsp_alloc_hook oldAlloc = nullptr;
    dsp_realloc_hook oldRealloc = nullptr;
    dsp_free_hook oldFree = nullptr;
};
} // namespace

TEST_F(HeapHooks, InstallersReturnPrevious) {
    dsp_alloc_hook a = nullptr;
    EXPECT_EQ(dsp_lib_alloc(nullptr, &a), 0);
    EXPECT_EQ(a, &countingAlloc);
    // Starts non-null so that the null seen below must have been written by the installer.
    dsp_alloc_hook none = countingAlloc;
    dsp_lib_alloc(countingAlloc, &none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(HeapHooks, EveryGrowthGoesThroughTheHooks) {
    double lent[2] = {5, 6};
    {
        Vec v, w;
        setReal(v, {1, 2, 3});
        EXPECT_EQ(gHooks.allocs, 1);
        // Widening has to keep the values, so it is counted as a realloc and not as a second
        // alloc.
        ASSERT_EQ(dspi_rtoc(v), 0);
        EXPECT_EQ(gHooks.reallocs, 1);
        ASSERT_EQ(dsp_append(v, v), 0); // copy of self, then growth
        ASSERT_EQ(dsp_copy(w, v), 0);
        // After the append v holds six complex points; padding its copy to 40 points gives 80
        // doubles.
        ASSERT_EQ(dspi_zpad(w, 40), 0);
        EXPECT_EQ(realValues(w).size(), 80u);

        Vec l;
        l->data = lent;
        l->points = 2;
        l->points = 3;
        // The lent values must reach the new buffer although countingRealloc cannot take a lent
        // pointer.
        ASSERT_EQ(dsp_realloc(l, 2, 0), 0);
        EXPECT_EQ(l[0], 5.0);
        EXPECT_EQ(l[1], 6.0);
    }
    // The inner block has closed, so v, w and l have each given back a buffer of their own.
    EXPECT_GE(gHooks.frees, 3);
    EXPECT_EQ(lent[0], 5.0);
}

TEST_F(HeapHooks, FailedGrowthLeavesEmptyRecord) {
    struct Step {
        const char *what;
        int (*run)(dsp_object *);
        int budget; // growths that succeed before the failing one
    } steps[] = {
        {"alloc", [](dsp_object *v) { v->points = 100; return dsp_alloc(v); }, 0},
        {"realloc", [](dsp_object *v) { v->points = 100; return dsp_realloc(v, 2, 0); }, 0},
        {"rtoc", [](dsp_object *v) { return dspi_rtoc(v); }, 0},
        {"zpad", [](dsp_object *v) { return dspi_zpad(v, 50); }, 0},
        // The copy of itself succeeds, the growth of v fails.
        {"append", [](dsp_object *v) { return dsp_append(v, v); }, 1},
    };
    for (const auto &s : steps) {
        Vec v;
        setReal(v, {1, 2});
        // Set only after setReal, whose own allocation would otherwise use up the budget.
        gHooks.failAfter = s.budget;
        EXPECT_EQ(s.run(v), -1) << s.what;
        EXPECT_EQ(v->data, nullptr) << s.what;
        EXPECT_EQ(v->allocated, 0) << s.what;
        // The next round's setReal needs a working heap again.
        gHooks.failAfter = -1;
    }
}

TEST(VectorLimits, OversizeRequestsFailWithoutAllocating) {
    // Doubled in 32 bits, these counts wrap to negative numbers: 2 * (INT32_MAX - 1) becomes -4,
    // which would seem to fit any buffer.
    struct Case {
        int32_t points, complexFlag;
    } cases[] = {{1 << 30, 1}, {INT32_MAX, 1}, {INT32_MAX - 1, 1}};
    for (const auto &c : cases) {
        Vec v;
        // A small owned buffer first, so the refused request must also release what the record
        // already had.
        v->points = c.complexFlag ? 2 : 1;
        ASSERT_EQ(dsp_alloc(v), 0);
        v->points = c.points;
        v->complex = c.complexFlag;
        EXPECT_EQ(dsp_alloc(v), -1);
        EXPECT_EQ(v->data, nullptr);
        EXPECT_EQ(v->allocated, 0);
        v->points = c.points;
        EXPECT_EQ(dsp_realloc(v, 0, 0), -1);
        EXPECT_EQ(v->allocated, 0);
    }
    // The size arithmetic in 64 bits (the byte count of 2^29 doubles
    // overflows a 32-bit size_t).
    EXPECT_EQ(dsp::requiredDoubles(1 << 30, 1), int64_t(1) << 31);
    EXPECT_EQ(dsp::requiredDoubles(-3, 1), 0);
    // 2^28 complex points are 2^29 doubles, which fits a 32-bit count, but times 8 bytes that is
    // 2^32 and wraps to 0 in a 32-bit size_t.
    if (sizeof(size_t) == 4) {
        Vec v;
        v->points = 1 << 28;
        v->complex = 1;
        EXPECT_EQ(dsp_alloc(v), -1);
    }
    // Appending past the 32-bit point count fails instead of wrapping.
    Vec a, b;
    setReal(a, {1});
    // b only borrows a's buffer, with allocated 0, so destroying b does not free it a second time.
    b->data = a->data;
    b->points = INT32_MAX; // a lent header claiming a huge count; never read
    EXPECT_EQ(dsp_append(a, b), -1);
}

TEST(VectorRecord, FreeInternalTwice) {
    EXPECT_EQ(dsp_free_internal(), 0);
    // The second call finds the internal storage already released and must still report success.
    EXPECT_EQ(dsp_free_internal(), 0);
}
