// The diagnostic print operations of the object base.
#include "engine/labelled_object.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the exact text that the print calls send to stdout, using a subclass whose prefix
// replaces the base's empty one.
class Prefixed : public tarvik::LabelledObject {
public:
    Prefixed() : LabelledObject("AVeryLongLabelText", 0) {}
    const char *prefixText() const override { return "> "; }
};

TEST(LabelledObject, PrintsPrefixLabelAndMessage) {
    Prefixed p;
    EXPECT_STREQ(p.label(), "AVeryLongLabelT"); // 15 characters kept
    ::testing::internal::CaptureStdout();
    p.printLine("hello");
    p.printPlain("plain");
    // The second line repeats the prefix but not the label: four spaces stand in its place, so ">
    // " and "detail" give ">     detail".
    p.printTwoLines("first", "detail");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "> AVeryLongLabelT hello\n> plain\n> AVeryLongLabelT first\n>     detail\n");
    tarvik::LabelledObject base(nullptr, 0);
    EXPECT_STREQ(base.prefixText(), "");
    base.setLabel("ignored", 3);
    EXPECT_STREQ(base.label(), "");
}

} // namespace
