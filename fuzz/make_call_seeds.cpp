// Writes the seed corpus of the calls fuzz target into the folder given:
// for every call, a few inputs that set up a pool of records of every
// shape and then make the call with arguments from a fixed byte sequence.
#include "calls_input.hpp"

#include <cstdio>
#include <string>

using namespace callsfuzz;

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    int written = 0;
    for (int op = kFirstCall; op < 256; ++op) {
        for (int variant = 0; variant < 2; ++variant) {
            Writer w;
            w.record(0, kOwned, 16, false, 1)
                .record(1, kOwned, 16, true, 2)
                .record(2, kLent, 9, false, 3)
                .record(3, kView, 8, true, 4, 1)
                .record(4, kEmpty, 0, true, 5)
                .record(5, kOwnedRoomy, 64, false, 6)
                .record(6, kNegative, 3, false, 7)
                .record(7, kOwned, 33, true, 8);
            w.put(op);
            // Arguments: record indices and values from a small generator.
            unsigned state = unsigned(op * 31 + variant * 977 + 7);
            for (int k = 0; k < 24; ++k) {
                state = state * 1103515245u + 12345u;
                w.put(int(state >> 16) & (k < 6 ? 0x0f : 0x7f));
            }
            const std::string name = std::string(argv[1]) + "/seed-" + std::to_string(op) + "-" + std::to_string(variant);
            std::FILE *f = std::fopen(name.c_str(), "wb");
            if (f == nullptr) return 1;
            std::fwrite(w.bytes.data(), 1, w.bytes.size(), f);
            std::fclose(f);
            ++written;
        }
    }
    std::printf("%d seeds\n", written);
    return 0;
}
