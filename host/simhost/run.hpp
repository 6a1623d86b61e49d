// simhost as a function: the program's arguments (without its name) and
// its two output streams in, the exit status out (0 done, 1 failure,
// 2 bad usage). One at a time per process (the sequencer is a singleton).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace simhost {

int run(const std::vector<std::string> &args, std::FILE *out, std::FILE *err);

} // namespace simhost
