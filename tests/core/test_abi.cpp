// The binary layout of the public record: callers on the device build
// against the header, so size, alignment and field offsets are fixed per
// target.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

struct Layout {
    size_t size, align, delta, data, allocated, points, complexFlag, tag;
};

#if defined(__x86_64__)
// 8-byte pointer: the four 32-bit words follow it without padding.
constexpr Layout kExpected = {32, 8, 0, 8, 16, 20, 24, 28};
#elif defined(__arm__)
// armhf (AAPCS): 4-byte pointer at 8, doubles aligned to 8, so the record
// ends with 4 bytes of padding.
constexpr Layout kExpected = {32, 8, 0, 8, 12, 16, 20, 24};
#else
#error "record layout not pinned for this target"
#endif

static_assert(std::is_same<decltype(dsp_object::delta), double>::value, "delta is a double");
static_assert(std::is_same<decltype(dsp_object::data), double *>::value, "data points to doubles");
static_assert(std::is_same<decltype(dsp_object::allocated), int32_t>::value, "allocated is int32");
static_assert(std::is_same<decltype(dsp_object::points), int32_t>::value, "points is int32");
static_assert(std::is_same<decltype(dsp_object::complex), int32_t>::value, "complex is int32");
static_assert(std::is_same<decltype(dsp_object::tag), uint32_t>::value, "tag is a 32-bit word");
static_assert(std::is_standard_layout<dsp_object>::value, "a plain C record");

TEST(VectorRecordAbi, SizeAlignmentAndFieldOffsets) {
    const Layout actual = {sizeof(dsp_object),
                           alignof(dsp_object),
                           offsetof(dsp_object, delta),
                           offsetof(dsp_object, data),
                           offsetof(dsp_object, allocated),
                           offsetof(dsp_object, points),
                           offsetof(dsp_object, complex),
                           offsetof(dsp_object, tag)};
    EXPECT_EQ(actual.size, kExpected.size);
    EXPECT_EQ(actual.align, kExpected.align);
    EXPECT_EQ(actual.delta, kExpected.delta);
    EXPECT_EQ(actual.data, kExpected.data);
    EXPECT_EQ(actual.allocated, kExpected.allocated);
    EXPECT_EQ(actual.points, kExpected.points);
    EXPECT_EQ(actual.complexFlag, kExpected.complexFlag);
    EXPECT_EQ(actual.tag, kExpected.tag);
    EXPECT_EQ(sizeof(void *), kExpected.allocated - kExpected.data) << "pointer width";
}

} // namespace
