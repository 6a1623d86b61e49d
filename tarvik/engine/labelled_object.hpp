// The base of every sequencer class: a short label and the three
// diagnostic print operations that prefix it.
#pragma once

namespace tarvik {

class LabelledObject {
public:
    static constexpr int kLabelSize = 16;

    explicit LabelledObject(const char *label = nullptr, int value = 0);
    virtual ~LabelledObject() = default;
    LabelledObject(const LabelledObject &) = delete;
    LabelledObject &operator=(const LabelledObject &) = delete;

    // Does nothing here; kept as the hook derived classes call with their
    // own label.
    virtual void setLabel(const char *text, int value = 0);
    // Text printed at the start of every diagnostic line (empty here).
    virtual const char *prefixText() const;
    // "<prefix><label> <message>\n" on standard output.
    virtual void printLine(const char *message) const;
    // "<prefix><message>\n".
    virtual void printPlain(const char *message) const;
    // printLine(message), then "<prefix>    <detail>\n".
    virtual void printTwoLines(const char *message, const char *detail) const;

    const char *label() const { return label_; }
    int labelValue() const { return value_; }

private:
    char label_[kLabelSize];
    int value_;
};

} // namespace tarvik
