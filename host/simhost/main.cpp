// simhost, the reference host of the sequencer: a spectrum measurement on a
// simulated receiver or a recording (simhost --help).
#include "run.hpp"

#include <cstdio>

int main(int argc, char **argv) {
    return simhost::run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
