/*
 * Keeps a label in a fixed array and prints diagnostic lines on standard output; a null label,
 * prefix, message or detail comes out as empty text.
 */
#include "labelled_object.hpp"

#include <cstdio>

namespace tarvik {

namespace {
const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }
} // namespace

LabelledObject::LabelledObject(const char *label, int value) : label_{}, value_(value) {
    // snprintf cuts a longer label to 15 characters and ends it with a null, so label_ can be
    // printed directly.
    std::snprintf(label_, sizeof label_, "%s", orEmpty(label));
}

void LabelledObject::setLabel(const char *, int) {}

const char *LabelledObject::prefixText() const { return ""; }

void LabelledObject::printLine(const char *message) const {
    std::printf("%s%s %s\n", orEmpty(prefixText()), label_, orEmpty(message));
}

void LabelledObject::printPlain(const char *message) const {
    std::printf("%s%s\n", orEmpty(prefixText()), orEmpty(message));
}

void LabelledObject::printTwoLines(const char *message, const char *detail) const {
    printLine(message);
    std::printf("%s    %s\n", orEmpty(prefixText()), orEmpty(detail));
}

} // namespace tarvik
