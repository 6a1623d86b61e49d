// Recordings of I/Q samples read block after block: vector files of the
// dsp library (complex vectors, spacing in seconds; several vectors in a
// file follow each other), or interleaved I/Q as SDR tools write it.
#pragma once

#include "options.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace simhost {

class IqRecording {
public:
    IqRecording() = default;
    IqRecording(const IqRecording &) = delete;
    IqRecording &operator=(const IqRecording &) = delete;
    ~IqRecording();

    // Opens the file ("-" is standard input) in the format (Auto: by the
    // name's ending, formatOfName). rate > 0 gives the sample rate (needed
    // for the interleaved formats; for a vector file it replaces
    // 1 / spacing).
    // False with a message in *error.
    bool open(const std::string &name, IqFormat format, double rate, std::string *error);

    double sampleRate() const { return sampleRate_; }
    IqFormat format() const { return format_; }
    // Writes the next n (I, Q) pairs into iq, as doubles (full scale 1).
    // False, writing nothing useful, when fewer are left or the file
    // cannot be read; error() then tells why when it was not the end.
    bool read(int n, double *iq);
    int64_t samplesRead() const { return consumed_; }
    const std::string &error() const { return error_; }

private:
    bool refill(size_t wanted);
    bool nextVector();
    void fail(const std::string &why);

    std::FILE *file_ = nullptr;
    bool ownFile_ = false;
    IqFormat format_ = IqFormat::Vector;
    double sampleRate_ = 0.0;
    double spacing_ = 0.0; // of the first vector
    int vectors_ = 0;
    std::vector<double> pending_; // samples read, not yet handed out (I, Q doubles)
    size_t next_ = 0;             // first unused double of pending_
    std::vector<unsigned char> raw_;
    int64_t consumed_ = 0;
    bool ended_ = false;
    std::string name_;
    std::string error_;
};

} // namespace simhost
