// Spectra under one flag word (window, zero padding, scaling, transform),
// the record-to-record averager and the sliding correlation through the
// FFT. These routines read their input and write a separate output.
#include "aliasing.hpp"
#include "caches.hpp"
#include "internal.hpp"

#include <algorithm>
#include <cstring>

namespace dsp {
namespace {

// Spectrum flag word.
constexpr unsigned kInverse = 1;       // inverse direction
constexpr unsigned kTwoSided = 2;      // centred two-sided spectrum
constexpr unsigned kPlainSums = 4;     // undo the 1/N: plain transform sums
constexpr unsigned kNoWindow = 8;      // rotate only, do not window
constexpr unsigned kRotate = 16;       // rotate also without a window kind
constexpr unsigned kTwoSidedIn = 32;   // inverse: the input is two-sided
constexpr unsigned kOddOutput = 64;    // inverse DFT: odd output length
constexpr unsigned kRaw = 128;         // bare transform

// Placement and scaling words of the padding routines.
constexpr unsigned kFrontScaled = 0x000;
constexpr unsigned kFrontUnscaled = 0x002;
constexpr unsigned kSplitScaled = 0x300;
constexpr unsigned kSplitUnscaled = 0x302;

// Smallest power of two >= n, at most 2^30 (the doubling stops once it
// exceeds 2^30 - 1).
int32_t cappedPowerOfTwo(int64_t n) { return int32_t(std::min<int64_t>(powerOfTwoAtLeast(n), int64_t(1) << 30)); }

// Remembers whether any step failed; later steps still run.
struct Steps {
    int result = 0;
    // A failed step whose vector lost its buffer is emptied, so that the
    // steps after it see no points instead of a null buffer.
    void operator()(int rc, dsp_object *v = nullptr) {
        if (rc >= 0) return;
        result = -1;
        if (v != nullptr && v->data == nullptr) v->points = 0;
    }
};

int scaleBy(dsp_object *v, double s) { return dspi_scale(v, s); }

// The window (or the rotation alone) and the amplitude scale of a forward
// spectrum; window(rotation) applies the window with the rotation flag.
template <typename Window>
int windowAndScale(dsp_object *out, int kind, unsigned flags, double plainSumsScale, Window window) {
    if (flags & kRaw) return 0;
    const bool rotateAlways = (flags & (kPlainSums | kRotate)) != 0;
    int rc = 0;
    if (!(flags & kNoWindow))
        rc = window(rotateAlways ? DSP_WINDOW_ROTATE_UNIFORM : 0);
    else if (kind != 0 || rotateAlways)
        rc = dspi_swap_halves2(out);
    if (rc < 0) return rc;
    if (flags & kPlainSums) {
        if (out->points > 0) rc = scaleBy(out, plainSumsScale);
    } else if (!(flags & kTwoSided)) {
        rc = scaleBy(out, 2.0);
    }
    return rc;
}

// The forward transform: bare, two-sided and centred (also for complex
// records), or one-sided through the real transform.
int transformForward(dsp_object *out, unsigned flags, bool inComplex, int (*full)(dsp_object *, int),
                     int (*oneSided)(dsp_object *)) {
    if (flags & kRaw) return full(out, 0);
    if ((flags & kTwoSided) || inComplex) {
        const int rc = full(out, 0);
        return rc < 0 ? rc : dspi_swap_halves(out);
    }
    return oneSided(out);
}

// The end of an inverse spectrum: undo the rotation and the forward scale.
int unrotateAndUnscale(dsp_object *out, int kind, unsigned flags) {
    if (kind != 0 || (flags & (kPlainSums | kRotate))) {
        const int rc = dspi_swap_halves(out);
        if (rc < 0) return rc;
    }
    if (flags & kPlainSums) return out->points > 0 ? scaleBy(out, 1.0 / double(out->points)) : 0;
    if (!(flags & kTwoSided)) return scaleBy(out, 0.5);
    return 0;
}

int dftForward(const dsp_object *in, dsp_object *out, int kind, unsigned flags) {
    const bool inComplex = isComplex(in);
    int rc = dsp_copy(out, in);
    if (rc < 0) return rc;
    rc = windowAndScale(out, kind, flags, double(out->points),
                        [&](int rotation) { return dspi_window(out, kind, rotation); });
    if (rc < 0) return rc;
    return transformForward(out, flags, inComplex, dspi_dft, dspi_rdft);
}

int dftInverse(const dsp_object *in, dsp_object *out, int kind, unsigned flags) {
    int rc = dsp_copy(out, in);
    if (rc < 0) return rc;
    if (flags & kRaw) return dspi_dft(out, 1);
    if (flags & (kTwoSided | kTwoSidedIn)) {
        rc = dspi_swap_halves2(out);
        if (rc >= 0) rc = dspi_dft(out, 1);
    } else {
        rc = dspi_irdft(out, (flags & kOddOutput) ? 1 : 0);
    }
    if (rc < 0) return rc;
    return unrotateAndUnscale(out, kind, flags);
}

int fftForward(const dsp_object *in, dsp_object *out, int n, double fill, int kind, unsigned flags) {
    const bool inComplex = isComplex(in);
    const int32_t inPoints = pointCount(in);
    if (flags & (kPlainSums | kRotate | kRaw)) {
        n = 0;
        fill = 1.0;
    }
    if (!(fill > 0.0 && fill <= 1.0)) fill = 1.0;
    if (n < 1) n = inPoints;
    const int32_t d = cappedPowerOfTwo(n);
    double u = double(d) * fill;
    if (double(inPoints) < u) u = double(inPoints);
    int rc = dspu_subvec(in, out, 0, tolerantCeil(u));
    if (rc < 0) return rc;
    rc = windowAndScale(out, kind, flags, double(d), [&](int rotation) {
        return dspi_window2(out, kind, DSP_WINDOW_LENGTH_PARAM | rotation, u);
    });
    if (rc < 0) return rc;
    // Padding keeps amplitudes independent of the padded length (scaled
    // placements) and keeps a rotated record centred (split placements).
    unsigned placement;
    if (flags & kRaw)
        placement = kFrontUnscaled;
    else if (flags & kPlainSums)
        placement = kSplitUnscaled;
    else if (!(flags & kRotate) && kind == 0)
        placement = kFrontScaled;
    else
        placement = kSplitScaled;
    rc = dspi_zpad2(out, d, placement);
    if (rc < 0) return rc;
    return transformForward(out, flags, inComplex, dspi_fft, dspi_rfft);
}

int fftInverse(const dsp_object *in, dsp_object *out, int n, double fill, int kind, unsigned flags) {
    if (flags & (kPlainSums | kRotate | kRaw)) {
        n = 0;
        fill = 1.0;
    }
    if (!(fill > 0.0 && fill <= 1.0)) fill = 1.0;
    int64_t wanted = n;
    if (wanted <= 0) {
        const int64_t m = pointCount(in);
        wanted = (flags & (kTwoSided | kTwoSidedIn | kRaw)) ? m : 2 * m - 2;
    }
    const int32_t d = cappedPowerOfTwo(wanted);
    const int32_t e = tolerantCeil(double(d) * fill);
    int rc;
    if (flags & kRaw) {
        rc = dspu_subvec(in, out, 0, d);
        if (rc >= 0) rc = dspi_zpad(out, d);
        return rc < 0 ? rc : dspi_fft(out, 1);
    }
    if (flags & (kTwoSided | kTwoSidedIn)) {
        rc = dsp_copy(out, in);
        if (rc >= 0) rc = dspi_swap_halves2(out);
        if (rc >= 0) rc = out->points > d ? dspi_unzpad(out, d, kSplitUnscaled) : dspi_zpad2(out, d, kSplitUnscaled);
        if (rc >= 0) rc = dspi_fft(out, 1);
    } else {
        const int32_t half = d / 2 + 1;
        rc = dspu_subvec(in, out, 0, half);
        if (rc >= 0) rc = dspi_zpad(out, half);
        if (rc >= 0) rc = dspi_irfft(out);
    }
    if (rc < 0) return rc;
    unsigned placement = kFrontScaled;
    if (flags & kPlainSums)
        placement = kSplitUnscaled;
    else if ((flags & kRotate) || kind != 0)
        placement = kSplitScaled;
    rc = dspi_unzpad(out, e, placement);
    if (rc < 0) return rc;
    return unrotateAndUnscale(out, kind, flags);
}

// Work records of the calls that bring no usable scratch record, and the
// output record of the bare-buffer form: process-wide (kept to
// dsp_free_internal), so that a stream of calls allocates nothing once
// they are sized.
dsp_object gWork = {1.0, nullptr, 0, 0, 0, 0};
dsp_object gBareOutput = {1.0, nullptr, 0, 0, 0, 0};

int releaseSpectraWork() {
    dsp_destroy(&gWork);
    dsp_destroy(&gBareOutput);
    return 0;
}
const CacheRegistration kSpectraRegistration(CacheSlot::Chirp, releaseSpectraWork);

} // namespace
} // namespace dsp

using namespace dsp;

extern "C" DSP_API int dsph_dft(const dsp_object *in, dsp_object *out, int kind, unsigned flags) {
    if (in == nullptr || out == nullptr) return -1;
    return (flags & kInverse) ? dftInverse(in, out, kind, flags) : dftForward(in, out, kind, flags);
}

extern "C" DSP_API int dsph_fft(const dsp_object *in, dsp_object *out, int n, double fill, int kind, unsigned flags) {
    if (in == nullptr || out == nullptr) return -1;
    return (flags & kInverse) ? fftInverse(in, out, n, fill, kind, flags) : fftForward(in, out, n, fill, kind, flags);
}

extern "C" DSP_API int cf_dsph_fft(const double *in_data, double *out_data, int points, int complex, double fill,
                                   int kind, unsigned flags) {
    if (in_data == nullptr || out_data == nullptr) return -1;
    dsp_object in;
    dsp_init(&in);
    in.data = const_cast<double *>(in_data); // lent, read only
    in.points = points;
    in.complex = complex;
    dsp_object &out = gBareOutput;
    out.delta = 1.0;
    int rc = dsph_fft(&in, &out, 0, fill, kind, flags);
    if (rc >= 0) {
        // As many doubles as the input holds; where the result is shorter
        // (an inverse, or a fill below 1) the rest is zeroed rather than
        // read from beyond the result.
        const int64_t wanted = requiredDoubles(points, complex);
        int64_t have = usedDoubles(&out);
        if (have > wanted) have = wanted;
        if (have > 0) std::memmove(out_data, out.data, size_t(have) * sizeof(double));
        for (int64_t i = have; i < wanted; ++i) out_data[i] = 0.0;
    }
    return rc;
}

extern "C" DSP_API int dsph_avg(const dsp_object *in, dsp_object *avg, dsp_object *scratch, unsigned flags, int count,
                                int every, double weight, double limit) {
    if (in == nullptr || avg == nullptr) return -1;
    dsp_object *work = usableScratch(scratch, &gWork, {in, avg});
    Steps step;

    const dsp_object *input = in;
    if (flags & 32) {
        step(dspu_magsq(in, work), work);
        input = work;
    }

    double w = weight;
    if (!(w >= 0.0)) {
        if ((flags & 16) && limit > 0.0 && limit <= double(count))
            w = 1.0 / limit;
        else
            w = count == 0 ? 1.0 : 1.0 / double(count);
    }

    const unsigned mode = flags & 15;
    if (count < 2 || mode == 0) {
        step(dsp_copy(avg, input), avg);
    } else {
        switch (mode) {
        case 1: step(dspb_avg_add(input, avg, avg, w), avg); break;
        case 2: step(dspb_max(input, avg, avg), avg); break;
        case 3: step(dspb_min(input, avg, avg), avg); break;
        case 4:
        case 5: {
            // Average in the reciprocal (harmonic) or logarithmic
            // (geometric) domain, then transform back.
            if (input != work) step(dsp_copy(work, input), work);
            const bool harmonic = mode == 4;
            step(harmonic ? dspi_recip(work) : dspi_log(work), work);
            step(harmonic ? dspi_recip(avg) : dspi_log(avg), avg);
            step(dspb_avg_add(work, avg, avg, w), avg);
            step(harmonic ? dspi_recip(avg) : dspi_exp(avg), avg);
            break;
        }
        case 6:
            if (every == 1 || (every > 1 && count % every == 1)) step(dsp_copy(avg, input), avg);
            break;
        default: break; // modes 7..15 keep the average
        }
    }
    return step.result;
}

extern "C" DSP_API int dsph_corr(const dsp_object *tpl, const dsp_object *sig, dsp_object *out, dsp_object *scratch,
                                 int m, int half) {
    if (tpl == nullptr || sig == nullptr || out == nullptr) return -1;
    if (m <= 0 || tpl->points < m || sig->points < m) return -1;
    const int32_t ns = sig->points;
    const double delta = (sig->delta + tpl->delta) * 0.5;
    const bool outComplex = isComplex(sig) || isComplex(tpl);
    dsp_object *work = usableScratch(scratch, &gWork, {tpl, out, sig});

    // The real path needs a transform of at least 2 points (its inverse
    // rebuilds 2(M - 1) points); longer padding changes no wanted lag.
    int32_t c = cappedPowerOfTwo(ns);
    if (c < 2) c = 2;
    int rc = dsp_copy(work, sig);
    if (rc >= 0) rc = dsp_copy_at_most(out, tpl, m);
    if (rc >= 0) rc = dspi_zpad2(out, c, kFrontScaled);
    if (rc >= 0) rc = dspi_zpad(work, c);
    if (rc >= 0) rc = outComplex ? dspi_fft(out, 0) : dspi_rfft(out);
    if (rc >= 0) rc = outComplex ? dspi_fft(work, 0) : dspi_rfft(work);
    if (rc >= 0) rc = dspb_conj_mul(work, out, out);
    if (rc >= 0) rc = outComplex ? dspi_fft(out, 1) : dspi_irfft(out);
    if (rc >= 0) {
        out->delta = delta;
        out->points = ns - m + 1;
        if (half) rc = scaleBy(out, 0.5);
    }
    return rc;
}

extern "C" DSP_API int dspb_corr(const dsp_object *tpl, const dsp_object *sig, dsp_object *out, dsp_object *scratch,
                                 int m) {
    return dsph_corr(tpl, sig, out, scratch, m, 0);
}
