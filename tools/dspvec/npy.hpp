// numpy's .npy array files: what dspvec reads and writes, so that a vector
// can be loaded with numpy.load and a numpy array read by the tools.
#pragma once

#include "libdsp.h"

#include <cstdio>
#include <string>
#include <vector>

namespace npy {

// The six bytes every .npy file starts with.
constexpr char kMagic[] = "\x93NUMPY";
constexpr size_t kMagicLength = 6;

bool startsWithMagic(const std::string &bytes);

// A parsed .npy file: one vector per row (a 1-D array is one row). The
// spacing is not stored in the format: every vector gets delta 1.0.
struct Array {
    std::vector<dsp_object> rows;
    std::string form; // e.g. "numpy .npy, little-endian 8-byte floats"
    ~Array();
};

// Reads the whole file held in bytes. On failure returns false with
// *truncated telling whether the file ended early (as opposed to a header
// or type that cannot be read) and *why a short explanation.
bool parse(const std::string &bytes, Array *array, bool *truncated, std::string *why);

// Whether the vectors make one array (at least one vector, all of one
// length and kind); *why tells why not.
bool canWrite(const std::vector<const dsp_object *> &vectors, std::string *why);

// Writes vectors that canWrite accepts as one array: one vector gives
// shape (N,), several shape (count, N); values as little-endian 8-byte
// floats ('<f8') or 16-byte complex ('<c16'). False when a write fails.
bool write(std::FILE *out, const std::vector<const dsp_object *> &vectors);

} // namespace npy
