// Vector files: opening and closing streams, and the three written forms
// (raw, text, one-line summary).
#include "internal.hpp"

#include <support/vector_files.hpp>

#include <cmath>
#include <cstdio>

using namespace dsp;

namespace {

// Writes vectors to stdio streams in three forms, and opens and closes those streams. dspf_fwrite2
// splits its flags into a form and two switches, header and values, and passes them to one writer;
// the two shorter entry points pass a bare form. Every writer stops at the first failed stdio call
// with -1, so part of the output may already be in the stream. A negative point count goes into a
// header as it stands, but is taken as no values.
template <typename T> bool writeWord(const T &value, FILE *f) { return std::fwrite(&value, sizeof value, 1, f) == 1; }

int writeRaw(const dsp_object *v, FILE *f, bool header, bool values) {
    if (header) {
        // Local copies of fixed width set the layout: four 4-byte words and the 8-byte delta, 24
        // bytes without padding, in the machine's byte order.
        const uint32_t magic = support::files::kMagic3;
        const uint32_t type = support::files::kTypeDouble;
        const int32_t points = v->points;
        const int32_t complexFlag = v->complex;
        const double delta = v->delta;
        if (!writeWord(magic, f) || !writeWord(type, f) || !writeWord(points, f) || !writeWord(complexFlag, f) ||
            !writeWord(delta, f))
            return -1;
    }
    if (values) {
        // Three complex points give six doubles, re and im in turn. An empty vector skips the
        // fwrite, so its data pointer may be null.
        const size_t count = size_t(requiredDoubles(v));
        if (count > 0 && std::fwrite(v->data, sizeof(double), count, f) != count) return -1;
    }
    return 0;
}

int writeText(const dsp_object *v, FILE *f, bool header, bool values) {
    if (header) {
        if (std::fprintf(f, "%s\n", support::files::kTextTitle) < 0 || std::fprintf(f, "#DSP points = %ld\n", long(v->points)) < 0 ||
            std::fprintf(f, "#DSP complex = %d\n", int(v->complex)) < 0 ||
            std::fprintf(f, "#DSP type = %lu\n", 8ul) < 0 || std::fprintf(f, "#DSP delta = %.16g\n", v->delta) < 0)
            return -1;
    }
    if (values) {
        const int32_t n = pointCount(v);
        const double *d = v->data;
        if (isComplex(v)) {
            // One line per point, the real part before the imaginary part. With 16 significant
            // digits 0.1 is written as 0.1, not 0.10000000000000001.
            for (int32_t i = 0; i < n; ++i)
                if (std::fprintf(f, "%.16g %.16g\n", d[2 * size_t(i)], d[2 * size_t(i) + 1]) < 0) return -1;
        } else {
            for (int32_t i = 0; i < n; ++i)
                if (std::fprintf(f, "%.16g\n", d[i]) < 0) return -1;
        }
    }
    return 0;
}

// The short number format of the summary line.
int writeShort(FILE *f, double x) {
    const double a = std::fabs(x);
    // Large magnitudes print as whole numbers, so 12345.6 gives 12346 instead of 1.235e+04, while
    // 0.123456 gives 0.1235. NaN fails both comparisons and takes the %.4g form.
    return (a >= 9999.0 && a <= 999999999.0) ? std::fprintf(f, "%.0f", x) : std::fprintf(f, "%.4g", x);
}

constexpr int32_t kSummaryPoints = 32;

// "[points/delta]", a blank, up to 32 points, " ..." when there are more,
// newline. The line always ends with its newline, also when only the
// header or only the values are written.
int writeSummary(const dsp_object *v, FILE *f, bool header, bool values) {
    const int32_t n = pointCount(v);
    if (header) {
        if (std::fputc('[', f) == EOF || writeShort(f, double(v->points)) < 0 || std::fputc('/', f) == EOF ||
            writeShort(f, v->delta) < 0 || std::fputc(']', f) == EOF)
            return -1;
        // The blank is written only when a value follows: an empty vector with delta 1 gives just
        // "[0/1]".
        if (values && n > 0 && std::fputc(' ', f) == EOF) return -1;
    }
    if (values) {
        // With 40 points the first 32 are written and " ..." follows; with exactly 32 there is no
        // mark.
        const int32_t shown = n < kSummaryPoints ? n : kSummaryPoints;
        const double *d = v->data;
        for (int32_t i = 0; i < shown; ++i) {
            if (i > 0 && std::fputc(' ', f) == EOF) return -1;
            if (isComplex(v)) {
                if (writeShort(f, d[2 * size_t(i)]) < 0 || std::fputc(',', f) == EOF ||
                    writeShort(f, d[2 * size_t(i) + 1]) < 0)
                    return -1;
            } else if (writeShort(f, d[i]) < 0) {
                return -1;
            }
        }
        if (n > kSummaryPoints && std::fputs(" ...", f) == EOF) return -1;
    }
    return std::fputc('\n', f) == EOF ? -1 : 0;
}

} // namespace

extern "C" {

DSP_API FILE *dspf_fopen(const char *name, const char *mode) {
    // Only the exact name "-" means a standard stream, and only the first mode letter counts: "rb"
    // gives stdin, while "a" gives null.
    if (name[0] == '-' && name[1] == '\0') {
        if (mode[0] == 'r') return stdin;
        if (mode[0] == 'w') return stdout;
        return nullptr;
    }
    return std::fopen(name, mode);
}

DSP_API int dspf_fclose(FILE *f) {
    // The standard streams stay open for the rest of the process. For other files fclose flushes
    // what is still buffered, so a write error may show only in its result.
    if (f == stdin || f == stdout) return 0;
    return std::fclose(f);
}

DSP_API int dspf_fwrite2(const dsp_object *v, FILE *f, int flags) {
    const bool header = (flags & DSP_FILE_NO_HEADER) == 0;
    const bool values = (flags & DSP_FILE_HEADER_ONLY) == 0;
    // The low byte alone selects the form; an unknown one fails before anything is written.
    switch (flags & 0xff) {
    case DSP_FILE_RAW: return writeRaw(v, f, header, values);
    case DSP_FILE_TEXT: return writeText(v, f, header, values);
    case DSP_FILE_SUMMARY: return writeSummary(v, f, header, values);
    default: return -1;
    }
}

DSP_API int dspf_fwrite(const dsp_object *v, FILE *f) { return dspf_fwrite2(v, f, DSP_FILE_RAW); }

DSP_API int dspf_fwrite_ascii(const dsp_object *v, FILE *f) { return dspf_fwrite2(v, f, DSP_FILE_TEXT); }

} // extern "C"
