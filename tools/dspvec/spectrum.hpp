// dspvec spectrum: the windowed amplitude spectrum of a vector in a file,
// its strongest bins on standard output, and optionally the whole spectrum
// as CSV and as an SVG plot.
#pragma once

#include <string>
#include <vector>

namespace dspvec {

// The usage lines of the command, and what its options mean.
extern const char *const kSpectrumUsage;
extern const char *const kSpectrumOptions;

// Runs the command on its arguments (after the word "spectrum"); returns
// the exit status: 0, 1 for an unreadable input or a failed output, 2 for
// wrong usage.
int spectrum(const std::vector<std::string> &args);

} // namespace dspvec
