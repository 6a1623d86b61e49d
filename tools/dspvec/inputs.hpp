// Input files of dspvec: every vector of a vector file (raw or text, any
// number in one stream) or of a numpy .npy file, with the form each was
// stored in, and a diagnosis that tells a truncated file from a damaged one.
#pragma once

#include "libdsp.h"

#include <string>
#include <vector>

namespace dspvec {

// One vector of a file, where it started and how it was stored.
struct Vector {
    dsp_object v;
    size_t offset = 0;
    std::string form;    // e.g. "raw layout 3, little-endian, 8-byte elements"
    std::string meaning; // what that form is, in words
};

// A whole input in memory and the vectors read from it.
struct Input {
    std::string name;
    std::string bytes;
    std::vector<Vector> vectors;
    Input() = default;
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    ~Input();
};

// "standard input" or "standard output" for "-", else the name.
std::string displayName(const std::string &name, bool output = false);

// "dspvec: NAME: WHAT" on standard error.
void complain(const std::string &name, const std::string &what);

// Reads every vector of in.name ("-": standard input). A file that cannot
// be opened or read, or a vector that cannot be read, is reported on
// standard error (truncated and damaged files with their own messages) and
// gives false; the vectors before the bad one stay in in.vectors.
bool readAll(Input &in);

} // namespace dspvec
