// Reading recordings: vector files through the dsp library's reader, the
// interleaved formats as little-endian bytes.
#include "replay.hpp"

#include "libdsp.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace simhost {

namespace {

// Bytes per (I, Q) pair of an interleaved format.
size_t pairBytes(IqFormat f) {
    switch (f) {
    case IqFormat::Cf32: return 8;
    case IqFormat::Cs16: return 4;
    case IqFormat::Cu8: return 2;
    default: return 0;
    }
}

// One component of an interleaved sample at p, scaled to full scale 1.
double component(IqFormat f, const unsigned char *p) {
    switch (f) {
    case IqFormat::Cf32: {
        // Built from single bytes, the value is the same on hosts of either byte order; memcpy
        // then takes over the bit pattern as a float without breaking the aliasing rules.
        const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The cast to int16_t brings the sign back: the bytes 0x00 0x80 give -32768, hence -1.0, while
    // the largest value, 32767, gives just under 1.
    case IqFormat::Cs16: return double(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0;
    // 127.5 is the middle of 0..255, so 0 gives -1, 255 gives +1 and no byte gives exactly 0.
    case IqFormat::Cu8: return (double(p[0]) - 127.5) / 127.5;
    default: return 0.0;
    }
}

} // namespace

IqRecording::~IqRecording() {
    // Standard input is used but not owned, so it stays open here.
    if (file_ != nullptr && ownFile_) std::fclose(file_);
}

void IqRecording::fail(const std::string &why) {
    // The first reason is kept and later ones are dropped; ended_ stops refill from reading on
    // after a failure.
    if (error_.empty()) error_ = name_ + ": " + why;
    ended_ = true;
}

bool IqRecording::open(const std::string &name, IqFormat format, double rate, std::string *error) {
    name_ = name == "-" ? "standard input" : name;
    format_ = format == IqFormat::Auto ? formatOfName(name) : format;
    if (name == "-") {
        file_ = stdin;
    } else {
        file_ = std::fopen(name.c_str(), "rb");
        ownFile_ = true;
        if (file_ == nullptr) {
            *error = name_ + ": cannot open: " + std::strerror(errno);
            return false;
        }
    }
    if (format_ == IqFormat::Vector) {
        // The first vector is read at once because its spacing gives the sample rate; its samples
        // stay in pending_ for the first read.
        if (!nextVector()) {
            *error = error_.empty() ? name_ + ": no vector in the file" : error_;
            return false;
        }
        sampleRate_ = rate > 0 ? rate : 1.0 / spacing_;
    } else {
        // Written as a negation so that NaN is refused along with zero and negative rates.
        if (!(rate > 0)) {
            *error = name_ + ": the sample rate of interleaved samples must be given";
            return false;
        }
        sampleRate_ = rate;
    }
    if (!(sampleRate_ > 0) || !std::isfinite(sampleRate_)) {
        *error = name_ + ": no usable sample rate (spacing " + std::to_string(spacing_) + " s)";
        return false;
    }
    return true;
}

// The next vector of a vector file appended to the pending samples.
bool IqRecording::nextVector() {
    dsp_object v;
    dsp_init(&v);
    const int got = dspf_fread(&v, file_);
    bool ok = false;
    if (got < 0) {
        fail("vector " + std::to_string(vectors_ + 1) + " cannot be read (damaged or truncated)");
    } else if (got == 0) {
        ended_ = true;
    } else if (v.points > 0 && !v.complex) {
        fail("vector " + std::to_string(vectors_ + 1) + " is real; I/Q samples are complex vectors");
    } else if (vectors_ > 0 && v.delta != spacing_) {
        fail("vector " + std::to_string(vectors_ + 1) + " has another spacing than the first");
    } else {
        if (vectors_ == 0) spacing_ = v.delta;
        ++vectors_;
        // Two doubles per complex point, copied before dsp_destroy releases the vector. An empty
        // vector adds nothing yet counts as read, so refill goes on to the next one.
        pending_.insert(pending_.end(), v.data, v.data + 2 * size_t(v.points > 0 ? v.points : 0));
        ok = true;
    }
    dsp_destroy(&v);
    return ok;
}

// Makes at least `wanted` doubles available from next_ on.
bool IqRecording::refill(size_t wanted) {
    // Drops what was handed out, so pending_ does not grow with the length of the recording.
    if (next_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(next_));
        next_ = 0;
    }
    while (pending_.size() < wanted && !ended_) {
        if (format_ == IqFormat::Vector) {
            nextVector();
            continue;
        }
        const size_t size = pairBytes(format_);
        // Asks only for the pairs still missing: with 2048 doubles wanted and 48 pending, (2000 +
        // 1) / 2 gives 1000 pairs.
        const size_t pairs = (wanted - pending_.size() + 1) / 2;
        raw_.resize(pairs * size);
        const size_t bytes = std::fread(raw_.data(), 1, raw_.size(), file_);
        if (bytes < raw_.size()) {
            if (std::ferror(file_)) fail(std::string("read error: ") + std::strerror(errno));
            ended_ = true;
        }
        // An incomplete pair at the end of the file is dropped. The first half of a pair is I, the
        // second Q.
        for (size_t k = 0; k + size <= bytes; k += size) {
            pending_.push_back(component(format_, &raw_[k]));
            pending_.push_back(component(format_, &raw_[k + size / 2]));
        }
    }
    return pending_.size() >= wanted;
}

bool IqRecording::read(int n, double *iq) {
    if (n < 1) return false;
    const size_t doubles = 2 * size_t(n);
    // When the refill falls short, the samples left stay in pending_ and consumed_ does not move.
    if (pending_.size() - next_ < doubles && !refill(doubles)) return false;
    std::memcpy(iq, pending_.data() + next_, doubles * sizeof(double));
    next_ += doubles;
    consumed_ += n;
    return true;
}

} // namespace simhost
