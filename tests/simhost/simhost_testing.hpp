// Running simhost inside the test process and reading back what it wrote.
#pragma once

#include "run.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace simtest {

using dsptest::kEmulated;

struct Result {
    int status = -1;
    std::string out, err;
};

inline std::string contents(std::FILE *f) {
    std::string s;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    return s;
}

inline std::string readFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// simhost with these arguments; standard output and error captured.
inline Result runSimhost(const std::vector<std::string> &args) {
    Result r;
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary files";
        return r;
    }
    r.status = simhost::run(args, out, err);
    r.out = contents(out);
    r.err = contents(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

// A fresh, empty folder for one test's files.
inline std::filesystem::path workDir(const std::string &name) {
    const std::filesystem::path dir = std::filesystem::path(SIMHOST_TEST_DIR) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The rows of a trace.csv.
struct Trace {
    std::string header;
    std::vector<double> frequency, level;
    // Index of the point nearest to f.
    size_t nearest(double f) const {
        size_t best = 0;
        for (size_t j = 0; j < frequency.size(); ++j)
            if (std::fabs(frequency[j] - f) < std::fabs(frequency[best] - f)) best = j;
        return best;
    }
    size_t highest() const {
        size_t best = 0;
        for (size_t j = 0; j < level.size(); ++j)
            if (level[j] > level[best]) best = j;
        return best;
    }
};

inline Trace readTrace(const std::filesystem::path &csv) {
    Trace t;
    std::ifstream in(csv);
    std::getline(in, t.header);
    std::string line;
    while (std::getline(in, line)) {
        double f = NAN, l = NAN;
        char comma = 0;
        std::istringstream row(line);
        row >> f >> comma >> l;
        EXPECT_EQ(comma, ',') << line;
        t.frequency.push_back(f);
        t.level.push_back(l);
    }
    return t;
}

// simhost into a fresh folder; the trace it wrote (checks the exit status).
inline Trace measure(const std::string &name, std::vector<std::string> args, Result *result = nullptr) {
    const std::filesystem::path dir = workDir(name);
    args.push_back("--out");
    args.push_back(dir.string());
    const Result r = runSimhost(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (result != nullptr) *result = r;
    return readTrace(dir / "trace.csv");
}

} // namespace simtest
