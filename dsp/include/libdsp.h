/*
 * libdsp: vector signal-processing routines over one record, dsp_object.
 *
 * Results. Most routines return an int: 0 on success, -1 on failure (a
 * failing inner call's negative value is passed on). Exceptions, each
 * documented at its declaration: dsp_version (the version number),
 * dspf_fread (1 read, 0 end of stream, -1 error), dspf_fopen (a stream),
 * the calibration routines (Compute1PortTerms always 0, Correct2Port a
 * point count, MatrixMult an element count, invert 1 or 0,
 * CircularInterpolation 1, 0 or a negative code), the floating-point
 * control (register values), and the trace kernels (vfpd_Find* return an
 * index, vfpd_FindMinMax 1 or 0, vfpd_Smooth* a count; the rest return
 * nothing).
 *
 * Arguments. Inputs come first and the output record after them; an output
 * may be the same record as an input. Exceptions: dsp_copy(dst, src),
 * dsp_copy_at_most(dst, src, n) and dsp_append(dst, src) take the
 * destination first; dsph_rsmp(in, out, scratch, ...) and the filters take
 * their state records after the output; the window figures
 * (dsp_window_scale and relatives) write a double through their first
 * argument; dsp_cmp and dspi_limit write an int through their last.
 *
 * Failures. Division by zero and overflow give 0 or DSP_HUGE, never a
 * failure. Nothing is printed and no error state survives a call; a failed
 * call may leave fields it had already set (after a failed growth data is
 * null and allocated 0). Pointer arguments are not checked for null unless
 * a declaration says so.
 *
 * Threads. The library keeps process-wide caches (FFT tables, windows,
 * filter scratch) and heap hooks without locking: call it from one thread
 * at a time.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef LIBDSP_H
#define LIBDSP_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(DSP_BUILDING_LIBRARY)
#define DSP_API __attribute__((visibility("default")))
#else
#define DSP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================
 * Vector object and memory
 * ====================================================================== */

/* The vector record. The caller owns the record; the library owns, grows
 * and releases the element buffer when allocated > 0. allocated <= 0 with
 * a non-null data is a buffer lent by the caller: used in place, never
 * freed, and moved into an owned buffer at the first growth. */
typedef struct dsp_object {
    double delta;      /* spacing of the points (time step, bin width) */
    double *data;      /* real: data[i]; complex: data[2i] re, data[2i+1] im */
    int32_t allocated; /* capacity in doubles; > 0 owned, <= 0 lent */
    int32_t points;    /* number of points; a complex point counts once */
    int32_t complex;   /* 0 real, nonzero complex (interleaved pairs) */
    uint32_t tag;      /* never read by the library */
} dsp_object;

/* Returned where a true result would be infinite or overflow. */
#define DSP_HUGE 1e100

/* Heap hooks. The result of a hook is ignored.
 * alloc: store in v->data a buffer of at least the required size for the
 *   new points/complex (old buffer still described by data/allocated), or
 *   null on failure. With a hook installed the library does not release
 *   the old buffer itself.
 * realloc: as alloc, but the new buffer begins with the old contents
 *   (sized by old_points and old_complex). For a lent buffer data is null
 *   on entry and the library copies the lent contents afterwards.
 * free: release v->data (called only for an owned buffer). */
typedef int (*dsp_alloc_hook)(dsp_object *v);
typedef int (*dsp_realloc_hook)(dsp_object *v, int old_points, int old_complex);
typedef int (*dsp_free_hook)(dsp_object *v);

/* Version of the library: major * 100 + minor * 10 + patch, the value
 * dsp_version() returns. Compare the two to find a header that does not
 * match the library loaded at run time. */
#define DSP_VERSION_MAJOR 2
#define DSP_VERSION_MINOR 0
#define DSP_VERSION_PATCH 5
#define DSP_VERSION (DSP_VERSION_MAJOR * 100 + DSP_VERSION_MINOR * 10 + DSP_VERSION_PATCH)

/* Sets v to the empty real vector: delta 1.0, data null, allocated,
 * points, complex and tag 0. Releases nothing (an owned buffer would
 * leak: use dsp_destroy on a vector in use). Always 0. */
DSP_API int dsp_init(dsp_object *v);
/* Grows the buffer for the points and complex flag the caller has set,
 * discarding the contents (the new values are undefined). Nothing happens
 * when allocated already covers points (times 2 when complex); buffers
 * never shrink. A lent buffer is left to the caller and replaced by an
 * owned one. -1 on heap exhaustion, with data null and allocated 0. */
DSP_API int dsp_alloc(dsp_object *v);
/* As dsp_alloc, keeping the contents: the caller sets the new points and
 * complex and passes the values they had before, which say how many
 * doubles are valid. A lent buffer's values are copied into the new owned
 * buffer. -1 on heap exhaustion, with data null and allocated 0. */
DSP_API int dsp_realloc(dsp_object *v, int old_points, int old_complex);
/* Releases an owned buffer (through the free hook when one is installed;
 * a lent buffer is never freed) and resets v as dsp_init does, ready for
 * reuse. Always 0. */
DSP_API int dsp_destroy(dsp_object *v);
/* dst = count points of src from point start (source first here, unlike
 * dsp_copy). start and count are clamped into src (negative values count
 * as 0), so a range past the end gives fewer points. dst gets src's
 * complex flag and delta; dst may be src (the run moves to the front).
 * -1 on heap exhaustion. */
DSP_API int dspu_subvec(const dsp_object *src, dsp_object *dst, int start, int count);
/* dst = src: points, complex flag, delta and values (destination first).
 * dst's tag is kept. dsp_copy(v, v) changes nothing. -1 on heap
 * exhaustion. */
DSP_API int dsp_copy(dsp_object *dst, const dsp_object *src);
/* dst = the first n points of src, fewer when src is shorter; n <= 0 gives
 * an empty dst with src's delta and complex flag. -1 on heap exhaustion. */
DSP_API int dsp_copy_at_most(dsp_object *dst, const dsp_object *src, int n);
/* Widens a real v to complex in place: each value x becomes (x, 0); points
 * and delta stay. A complex v is left alone (0). -1 on heap exhaustion. */
DSP_API int dspi_rtoc(dsp_object *v);
/* Extends v with zero points (both parts when complex) to n points; a v of
 * n points or more is left alone (0): never shortens. -1 on heap
 * exhaustion. */
DSP_API int dspi_zpad(dsp_object *v, int n);
/* Sets every value of v to 0, keeping points and complex. A lent buffer is
 * not written: v moves into a new owned buffer of zeros. -1 on heap
 * exhaustion. */
DSP_API int dspi_zero(dsp_object *v);
/* Appends the points of src to dst (destination first). A complex src
 * makes a real dst complex (its old values get imaginary part 0); a real
 * src appended to a complex dst gets imaginary parts 0. dst's delta stays.
 * Appending a record to itself is not supported. -1 on heap exhaustion
 * (dst may already have been widened). */
DSP_API int dsp_append(dsp_object *dst, const dsp_object *src);
/* Compares a with b within tol: first the spacings, then the doubles in
 * storage order (a real operand's missing imaginary parts count as 0). The
 * first difference d found decides: *result = +1 when d > tol (a larger),
 * -1 when d < -tol or d is not a number, 0 when every difference lies
 * within tol. Returns 0, or -1 with *result untouched when the point
 * counts differ. */
DSP_API int dsp_cmp(const dsp_object *a, const dsp_object *b, double tol, int *result);
/* Install a heap hook (null restores the C runtime's heap); when previous
 * is not null it receives the hook installed before (null for none). The
 * three slots are independent, but the library does not remember which
 * heap a buffer came from: replace all three together, before any vector
 * is allocated. Always 0. */
DSP_API int dsp_lib_alloc(dsp_alloc_hook hook, dsp_alloc_hook *previous);
DSP_API int dsp_lib_realloc(dsp_realloc_hook hook, dsp_realloc_hook *previous);
DSP_API int dsp_lib_free(dsp_free_hook hook, dsp_free_hook *previous);
/* Does nothing; kept for callers that initialise every library. 0. */
DSP_API int dsp_lib_init(void);
/* Releases the library's internal caches (FFT tables, chirp vectors, the
 * window cache, filter scratch); they are rebuilt on demand, with the same
 * results. Call it at shutdown or to return memory; not while another
 * thread uses the library. 0 (also when called twice). */
DSP_API int dsp_free_internal(void);
/* Returns the library's version, DSP_VERSION of the header it was built
 * with (205 for 2.0.5). */
DSP_API int dsp_version(void);

/* ======================================================================
 * Vector files
 * ====================================================================== */
/* @section files */

/* Vector files on C standard I/O streams: a raw form (header and doubles,
 * byte order detectable from the first byte), a text form with "#DSP"
 * header lines, and a one-line summary for logs. The text form prints 16
 * significant digits, so only the raw form gives back every bit. Several
 * vectors may follow one another in one stream. The layouts are described
 * in docs/vector-files.md. */
/* dspf_fwrite2 flags: the low byte selects the form; the header bits may
 * be added. */
#define DSP_FILE_RAW 0
#define DSP_FILE_TEXT 1
#define DSP_FILE_SUMMARY 2
#define DSP_FILE_NO_HEADER 0x100   /* the values only */
#define DSP_FILE_HEADER_ONLY 0x200 /* the header only */

/* "-" is standard input (mode "r...") or standard output (mode "w...");
 * other names are opened with fopen. Null on failure. */
DSP_API FILE *dspf_fopen(const char *name, const char *mode);
/* Closes f unless it is standard input or output (then 0); returns the
 * close result. */
DSP_API int dspf_fclose(FILE *f);
/* Writes v in the form and with the header choice of flags (raw: always
 * little-endian layout 3 with doubles). -1 for a form other than 0, 1 or
 * 2, or a failed write. */
DSP_API int dspf_fwrite2(const dsp_object *v, FILE *f, int flags);
/* The raw form: dspf_fwrite2(v, f, DSP_FILE_RAW); 0 or -1. */
DSP_API int dspf_fwrite(const dsp_object *v, FILE *f);
/* The text form: dspf_fwrite2(v, f, DSP_FILE_TEXT); 0 or -1. */
DSP_API int dspf_fwrite_ascii(const dsp_object *v, FILE *f);
/* Reads the next vector (raw or text, detected from its first byte) into
 * v, which must be a valid record (grown as needed, old contents
 * replaced). Returns 1 when a vector was read, 0 when the stream was
 * already at its end, -1 on error: an unknown raw header or element size,
 * a short raw file, a text token that is not a number, a text file with
 * fewer or more values than its "#DSP points" line declares, heap
 * exhaustion, a read error. After an error points tells how many points
 * were read. */
DSP_API int dspf_fread(dsp_object *v, FILE *f);

/* ======================================================================
 * Binary operations
 * ====================================================================== */
/* @section binary */

/* Point-by-point combination of a and b into out. Any mix of real and
 * complex operands (a real operand has imaginary part 0); out may be a or b
 * or share a buffer with one. out gets the mean spacing of a and b, a's
 * point count, and is complex when either operand is. Unequal point counts
 * give -1 with out untouched, except for add and sub, which zero-pad the
 * shorter operand. */
DSP_API int dspb_add(const dsp_object *a, const dsp_object *b, dsp_object *out);
DSP_API int dspb_sub(const dsp_object *a, const dsp_object *b, dsp_object *out);
DSP_API int dspb_mul(const dsp_object *a, const dsp_object *b, dsp_object *out);
/* a * conj(b). */
DSP_API int dspb_conj_mul(const dsp_object *a, const dsp_object *b, dsp_object *out);
/* a / b; a zero divisor gives 0 for a zero numerator, else DSP_HUGE. */
DSP_API int dspb_div(const dsp_object *a, const dsp_object *b, dsp_object *out);
/* (a - b) * w + b. */
DSP_API int dspb_avg_add(const dsp_object *a, const dsp_object *b, dsp_object *out, double w);
/* The point with the smaller / larger value (both real) or squared
 * magnitude (otherwise, 1e100 for a part outside +-1e100); ties take b. */
DSP_API int dspb_min(const dsp_object *a, const dsp_object *b, dsp_object *out);
DSP_API int dspb_max(const dsp_object *a, const dsp_object *b, dsp_object *out);
/* Polynomial product (convolution): na + nb - 1 points, none when either
 * operand is empty. */
DSP_API int dspb_pmul(const dsp_object *a, const dsp_object *b, dsp_object *out);
/* Complex out from real parts re and imaginary parts im (both real, equal
 * lengths). */
DSP_API int dspb_ritoc(const dsp_object *re, const dsp_object *im, dsp_object *out);
/* One point: sum of a[i] * b[i] (no conjugation); out's spacing is kept. */
DSP_API int dspbs_dot(const dsp_object *a, const dsp_object *b, dsp_object *out);
/* 2N points a[0], b[0], a[1], b[1], ...; spacing half the mean spacing. */
DSP_API int dspb_inter(const dsp_object *a, const dsp_object *b, dsp_object *out);

/* ======================================================================
 * Unary operations
 * ====================================================================== */
/* @section unary */

/* In place on v. Members marked "real only" return -1 for a complex v and
 * change nothing. Overflowing or undefined results are replaced by fixed
 * values: DSP_HUGE, the logarithm of the smallest normal double for
 * logarithm inputs below it, or 0. */
/* Real only: y = f(x). acos/asin give 0 where |x| > 1; cosh/sinh give
 * +-DSP_HUGE beyond +-230.25850929940458 (e^x = 1e100); besy0/besy1 give 0
 * for x <= 0; besi0 gives DSP_HUGE beyond +-230.25850929940458; sinc is
 * sin(x)/x with 1 at 0. */
DSP_API int dspi_abs(dsp_object *v);
DSP_API int dspi_acos(dsp_object *v);
DSP_API int dspi_asin(dsp_object *v);
DSP_API int dspi_atan(dsp_object *v);
DSP_API int dspi_cos(dsp_object *v);
DSP_API int dspi_sin(dsp_object *v);
DSP_API int dspi_tan(dsp_object *v);
DSP_API int dspi_tanh(dsp_object *v);
DSP_API int dspi_cosh(dsp_object *v);
DSP_API int dspi_sinh(dsp_object *v);
DSP_API int dspi_sinc(dsp_object *v);
DSP_API int dspi_besj0(dsp_object *v);
DSP_API int dspi_besj1(dsp_object *v);
DSP_API int dspi_besy0(dsp_object *v);
DSP_API int dspi_besy1(dsp_object *v);
DSP_API int dspi_besi0(dsp_object *v);
/* Not provided: one routine under four names, always -1. */
DSP_API int dspi_erf(dsp_object *v);
DSP_API int dspi_erfc(dsp_object *v);
DSP_API int dspi_gamma(dsp_object *v);
DSP_API int dspi_lgamma(dsp_object *v);

/* Real and complex v. Negation; conjugation (nothing for a real v). */
DSP_API int dspi_neg(dsp_object *v);
DSP_API int dspi_conj(dsp_object *v);
/* Every double times s. */
DSP_API int dspi_scale(dsp_object *v, double s);
/* Adds s to the real parts. */
DSP_API int dspi_offset(dsp_object *v, double s);
/* Times the complex number (a, b); a real v becomes complex. */
DSP_API int dspi_cscale(dsp_object *v, double a, double b);
/* Times i; a real v becomes complex. */
DSP_API int dspi_timesi(dsp_object *v);
/* 1/x; a zero gives DSP_HUGE (complex: 1/z with DSP_HUGE as the inverse
 * of a zero squared magnitude). */
DSP_API int dspi_recip(dsp_object *v);
/* x^2 (complex: z^2); parts outside +-1e100 are first clamped to it. */
DSP_API int dspi_square(dsp_object *v);
/* Real: 0 for x < 0; complex: the principal root. */
DSP_API int dspi_sqrt(dsp_object *v);
/* e^x and 10^x (complex: of z); DSP_HUGE where the magnitude would pass
 * 1e100. */
DSP_API int dspi_exp(dsp_object *v);
DSP_API int dspi_exp10(dsp_object *v);
/* Natural and decimal logarithm (complex: principal value); inputs below
 * the smallest normal double (zero, negative, NaN) give the logarithm of
 * that double, -708.396... and -307.652... */
DSP_API int dspi_log(dsp_object *v);
DSP_API int dspi_log10(dsp_object *v);
/* s * log10(v): power in dB with s = 10, amplitude with s = 20; the floor
 * of dspi_log10 applies (0 gives s * -307.652...). */
DSP_API int dspi_db(dsp_object *v, double s);
/* y[i] = (x[i] - x[i-1]) / delta with x[-1] = 0 (1/delta is DSP_HUGE for
 * delta 0). */
DSP_API int dspi_differ(dsp_object *v);
/* y[i] = delta * (x[0] + ... + x[i]). */
DSP_API int dspi_integ(dsp_object *v);
/* Derivative of the polynomial with coefficients v (one point fewer). */
DSP_API int dspi_pdiffer(dsp_object *v);
/* Clamps every double into [min(b1, b2), max(b1, b2)]; stores in *changed
 * (when not null) 1 if a value changed, else 0. reserved is not used. */
DSP_API int dspi_limit(dsp_object *v, int reserved, double b1, double b2, int *changed);

/* Conversions: real part, imaginary part (0 for a real v), magnitude,
 * squared magnitude (DSP_HUGE for a part outside +-1e100), phase (atan2;
 * 0 for (0, 0), pi for a negative real). The complex forms of these make v
 * real; rtop makes v complex (magnitude, phase). */
DSP_API int dspi_real(dsp_object *v);
DSP_API int dspi_imag(dsp_object *v);
DSP_API int dspi_mag(dsp_object *v);
DSP_API int dspi_magsq(dsp_object *v);
DSP_API int dspi_phase(dsp_object *v);
DSP_API int dspi_rtop(dsp_object *v);

/* dspi_mag, dspi_magsq and dspi_sqrt into out (v is not changed; out may
 * be v). */
DSP_API int dspu_mag(const dsp_object *v, dsp_object *out);
DSP_API int dspu_magsq(const dsp_object *v, dsp_object *out);
DSP_API int dspu_sqrt(const dsp_object *v, dsp_object *out);

/* Real only. Phase unwrapping in radians: each value moves by a multiple
 * of 2 pi to lie within pi of the previous output (the first value within
 * pi of 0), or of the mean of the last `window` outputs (window 1 is
 * dspi_unwrap, 0 reduces every value on its own, negative: -1). */
DSP_API int dspi_unwrap(dsp_object *v);
DSP_API int dspi_unwrap_wnd(dsp_object *v, int window);
/* Replaces v by the times (in units of the old spacing, linearly
 * interpolated) where it crosses level: flags 1 rising, 2 falling, 3
 * both; delta becomes 1.0. Real only; no crossing leaves v empty. */
DSP_API int dspi_edge(dsp_object *v, unsigned flags, double level);

/* ======================================================================
 * Generators
 * ====================================================================== */
/* @section generators */

/* The caller sets points, complex and delta of v; the generator grows the
 * buffer (contents discarded) and writes every point. Frequencies f are in
 * cycles per unit of the vector's domain: the phase step is 2*pi*f*delta.
 * Tones are computed in blocks of 256 points, each starting from an exact
 * cos/sin and rotated within the block. */
/* v[n] = cos(n*w + phi); a complex v gets (cos, 0) pairs. */
DSP_API int dspc_cos(dsp_object *v, double f, double phi);
/* Complex v: v[n] = e^(i*(n*w + phi)); a real v gets dspc_cos. */
DSP_API int dspc_cexp(dsp_object *v, double f, double phi);
/* v[n] = start + n*(slope*delta) by repeated addition; imaginary parts 0. */
DSP_API int dspc_line(dsp_object *v, double slope, double start);
/* Adds amp*cos(n*w + phi) to the values (real parts); for a complex v with
 * flag 1 also amp*sin(n*w + phi) to the imaginary parts. Never fails. */
DSP_API int dspi_addcos(dsp_object *v, unsigned flags, double f, double amp, double phi);
/* Random values: type 0 uniform (real: [-1, 1); complex: unit disc),
 * 1 standard normal (both parts for complex), 2 exponential (mean 1),
 * 3 Laplace; 2 and 3 are real only. Other types, or 2 and 3 on a complex
 * vector: -1 (after the buffer was grown). One process-wide generator,
 * seeded on first use, serves every random routine. */
DSP_API int dspc_rand(dsp_object *v, int type);

/* ======================================================================
 * Layout operations
 * ====================================================================== */
/* @section layout */

/* Flags of dspi_zpad2 / dspi_unzpad. Bits 0-1 scaling: 0 multiply by
 * r = new length / old length, 1 by sqrt(r), 2 none (3 invalid). Bits 8-10
 * placement: 0 front, 1 centre (point old/2 lands at new/2), 2 end, 3 split
 * halves (first ceil(m/2) points at the front, last floor(m/2) at the end,
 * m the shorter length; natural bin order of a spectrum); 4-7 invalid.
 * Example: 0x302 split and unscaled. */
/* Pads to n points with placement and scaling; nothing when v already has
 * n points or more. Invalid flags: -1 (the new length is already set). */
DSP_API int dspi_zpad2(dsp_object *v, int n, unsigned flags);
/* Cuts to n points with placement and scaling; the inverse of dspi_zpad2
 * with the same flags. Nothing when v has n points or fewer. */
DSP_API int dspi_unzpad(dsp_object *v, int n, unsigned flags);
/* Inserts a zero after every point (x0, 0, x1, 0, ...); delta is halved. */
DSP_API int dspi_zinter(dsp_object *v);
/* new[k] = old[(k + ceil(N/2)) mod N]: bin 0 moves to index floor(N/2). */
DSP_API int dspi_swap_halves(dsp_object *v);
/* new[k] = old[(k + floor(N/2)) mod N]: undoes dspi_swap_halves. */
DSP_API int dspi_swap_halves2(dsp_object *v);
/* Drops the first n points (n <= 0: nothing; n >= points: empty). */
DSP_API int dspi_shift(dsp_object *v, int n);
/* Reverses the order of the points. */
DSP_API int dspi_rev(dsp_object *v);
/* Random permutation of the points (the generator of dspc_rand). */
DSP_API int dspi_shuffle(dsp_object *v);
/* Ascending sort: real by value (not-a-number last); complex by squared
 * magnitude (1e100 for a point with a part outside +-1e100 or not a
 * number), ties by real part, then imaginary part. */
DSP_API int dspi_sort(dsp_object *v);

/* ======================================================================
 * Interpolation
 * ====================================================================== */
/* @section interpolation */

/* Tables x (strictly increasing) and y, real, equal lengths; y2 the
 * spline's second derivatives at x. Queries xi real, non-decreasing; yi
 * gets xi's points and delta. Mode bits 0-2: 0 step (value at or below),
 * 1 linear, 3 quadratic through three points, 5 cubic spline; bit 4 (0x10)
 * holds the end values outside the table (otherwise the end intervals are
 * extrapolated). y2 may be null for the spline: not-a-knot second
 * derivatives are computed for the call (4 points at least). A zero-width
 * interval met by the search: -1. */
DSP_API int dsp_interp(const dsp_object *x, const dsp_object *y, const dsp_object *y2, const dsp_object *xi,
                       dsp_object *yi, int mode);
/* dsp_interp(x, y, y2, xi, yi, 5). */
DSP_API int dsp_cspline(const dsp_object *x, const dsp_object *y, const dsp_object *y2, const dsp_object *xi,
                        dsp_object *yi);
/* Second derivatives of the cubic spline through (x, y) into y2 (at least 4
 * points, positive steps). Boundary type per end: 0 not-a-knot, 1 given
 * first derivative (d_start / d_end), 2 given second derivative, 3 natural;
 * others: -1. */
DSP_API int dspb_cspline_2d(const dsp_object *x, const dsp_object *y, dsp_object *y2, double d_start, double d_end,
                            int start_type, int end_type);

/* ======================================================================
 * Filter and kernel design
 * ====================================================================== */
/* @section design */

/* FIR and resampling-kernel design. The caller sets points (the filter or
 * table length) and complex first; coefficients are real and become
 * (value, 0) pairs in a complex v. Frequencies are in cycles per sample
 * (0.5 is the Nyquist frequency); delta is neither used nor changed.
 *
 * dspc_fir types: 0 band-pass (centre a, width b), 1 band-stop (centre a,
 * width b; odd length), 2 high-pass (cut-off a; odd length), 3 low-pass
 * (cut-off a), 4 window-spectrum low-pass (parameter a, 0 = default),
 * 5 low-pass with fractional delay (cut-off a, delay b samples),
 * 6 differentiator (band limit a), 7 Gaussian low-pass (-3 dB at a),
 * 8 Hilbert transformer (band limit a), 9 sinh-kernel low-pass
 * (parameter a, 0 = default), 10 ramp filter (band limit a). */
DSP_API int dspc_fir(dsp_object *v, unsigned type, double a, double b);
/* Stored filter halves: code 100 (12 values), 101 (20), 102 (5); sets
 * points itself. Other codes give -1 with v untouched. */
DSP_API int dspc_fir2(dsp_object *v, int code);
/* Resampling kernel of type 0..4 in v's current length: point 0 holds the
 * width T in input samples, points 1.. the kernel table. */
DSP_API int dspc_rsmp(dsp_object *v, int type);
/* Kernel table from coefficients (coef[0] = T, then c1, c2, ...): a cosine
 * series in the table angle, or a polynomial in its cosine. v's length
 * must be even (or at most 1); the coefficients must be real. */
DSP_API int dspc_rsmp_cos(dsp_object *v, const dsp_object *coef);
DSP_API int dspc_rsmp_pcos(dsp_object *v, const dsp_object *coef);

/* ======================================================================
 * FFT and DFT family
 * ====================================================================== */
/* @section transforms */
/* Conventions of every transform below: the forward kernel is
 * e^(-2*pi*i*n*k/N) scaled by 1/N, the inverse e^(+2*pi*i*n*k/N) unscaled;
 * bins in natural order (bin k at point k, no shift of zero frequency);
 * delta becomes 1/(N*delta), or DSP_HUGE when delta was 0. A real input
 * of a complex transform is widened to complex first. */

/* Power-of-two FFT in place; inverse 0 = forward, nonzero = inverse. Any
 * other length (0 included) gives -1 with v untouched. */
DSP_API int dspi_fft(dsp_object *v, int inverse);
/* Forward FFT of a real power-of-two vector: X[0..N/2] (N/2 + 1 complex
 * points), imaginary parts of X[0] and X[N/2] exactly 0. A complex v or
 * another length: -1. */
DSP_API int dspi_rfft(dsp_object *v);
/* Inverse of dspi_rfft: N/2 + 1 points in, N real points out. */
DSP_API int dspi_irfft(dsp_object *v);
/* Bit-reversal permutation of a power-of-two vector (spacing unchanged);
 * the _scale variant also multiplies every value by 1/N. */
DSP_API int dspi_bitrev(dsp_object *v);
DSP_API int dspi_bitrev_scale(dsp_object *v);
/* dspi_fft in place on a caller's buffer of complex data (2 * points
 * doubles); the new spacing is not reported. With complex 0 the complex
 * result has no room in the buffer: the buffer is left as it was. */
DSP_API int cf_dspi_fft(double *data, int points, int complex, int inverse);

/* Complex DFT of any length in place (a real v is widened first); powers
 * of two go through dspi_fft, other lengths through a chirp-z transform.
 * One point or none: only delta changes (to 1/delta). */
DSP_API int dspi_dft(dsp_object *v, int inverse);
/* Real-input DFT of any length: the half spectrum X[0..N/2] (N/2 + 1
 * points, integer division). v must be real. */
DSP_API int dspi_rdft(dsp_object *v);
/* Inverse of dspi_rdft: M points in, N = 2M - 2 (odd 0) or 2M - 1 (odd
 * nonzero) real points out. */
DSP_API int dspi_irdft(dsp_object *v, int odd);
/* Extends a half spectrum of M points to N = 2M - 2 (odd 0) or 2M - 1
 * points by X[N - k] = conj(X[k]); a real v is mirrored. */
DSP_API int dspi_orecon(dsp_object *v, int odd);
/* dspi_orecon(v, 0). */
DSP_API int dspi_recon(dsp_object *v);
/* Discrete cosine transform of a real vector: y[k] = s_k * sum x[n] *
 * cos(pi*k*(2n+1)/(2N)), s_k = 1/N; flag 2: s_0 = sqrt(2)/N, s_k = 2/N;
 * flag 1: the inverse. delta becomes 1/(2*N*delta). */
DSP_API int dspi_dct(dsp_object *v, unsigned flags);
/* Hilbert transform (mean and Nyquist bin removed); a real input gives a
 * real output. */
DSP_API int dspi_hilbert(dsp_object *v);
/* Analytic signal: complex, real part the input, imaginary part its
 * Hilbert transform. */
DSP_API int dspi_analytic(dsp_object *v);

/* ======================================================================
 * Handle-based spectra, averaging and correlation
 * ====================================================================== */
/* @section spectra */

/* Spectrum flag word of dsph_fft, dsph_dft and cf_dsph_fft:
 *   1   inverse direction
 *   2   forward: two-sided spectrum centred on zero frequency, no doubling;
 *       inverse: the input is a centred two-sided spectrum
 *   4   plain sums (forward times the length, inverse times 1/N); no
 *       doubling; requested length and fill ignored
 *   8   no window: only rotate (when a kind, 4 or 16 is given)
 *   16  rotate (centre to index 0) also without a window kind; forward:
 *       requested length and fill ignored; inverse: rotate back
 *   32  inverse: the input is two-sided (layout as 2)
 *   64  inverse dsph_dft of a one-sided spectrum: odd output length
 *   128 raw transform: no window, scaling, rotation or doubling
 * Without 2 and 4 a real record gives the one-sided spectrum doubled, so a
 * sinusoid of amplitude A reads A at its bin (before window loss). */
/* Windowed spectrum of in into out (in is not changed) by window code kind
 * (mean-normalised, so a tone at a bin keeps its amplitude); in the
 * inverse direction only whether kind is nonzero matters (rotate back). A
 * complex record always gives the centred two-sided spectrum (bin 0 at
 * point floor(N/2)). out's delta is the bin width 1/(N * delta). -1 for a
 * null record, an unknown window code or a failing step. */
DSP_API int dsph_dft(const dsp_object *in, dsp_object *out, int kind, unsigned flags);
/* As dsph_dft on a power-of-two length: n requested (<= 0: the input's),
 * rounded up; fill in (0, 1] is the part of it the record occupies (other
 * values count as 1). The record is zero-padded to the length, scaled so
 * that amplitudes do not depend on the padding. */
DSP_API int dsph_fft(const dsp_object *in, dsp_object *out, int n, double fill, int kind, unsigned flags);
/* dsph_fft on bare buffers: copies as many doubles as the input holds
 * (points, times 2 when complex) into out_data; doubles beyond a shorter
 * result are set to 0. Nothing is copied on failure. */
DSP_API int cf_dsph_fft(const double *in_data, double *out_data, int points, int complex, double fill, int kind,
                        unsigned flags);
/* Fold record in into the running average avg. Low four bits of flags:
 * 0 replace, 1 linear, 2 maximum hold, 3 minimum hold, 4 harmonic,
 * 5 geometric, 6 keep every k-th record, 7-15 keep the average; 16 enables
 * the weight limit, 32 averages squared magnitudes. count is the number
 * of records including this one; weight < 0 is automatic (1/count, or
 * 1/limit with 16 once count reaches limit). scratch may be null. */
DSP_API int dsph_avg(const dsp_object *in, dsp_object *avg, dsp_object *scratch, unsigned flags, int count,
                     int every, double weight, double limit);
/* Sliding correlation of the first m points of tpl along sig:
 * out[k] = (1/m) sum_j sig[k + j] conj(tpl[j]), k = 0 .. ns - m, halved
 * when half is nonzero. scratch may be null. m <= 0 or an operand shorter
 * than m: -1. */
DSP_API int dsph_corr(const dsp_object *tpl, const dsp_object *sig, dsp_object *out, dsp_object *scratch, int m,
                      int half);
/* dsph_corr(tpl, sig, out, scratch, m, 0). */
DSP_API int dspb_corr(const dsp_object *tpl, const dsp_object *sig, dsp_object *out, dsp_object *scratch, int m);

/* ======================================================================
 * Windows and window figures
 * ====================================================================== */
/* @section windows */

/* Window codes (the display name of each is given by dsp_window_to_str;
 * code 24, a Tukey window with alpha 0.25, has no name). */
#define DSP_WINDOW_UNIFORM 0
#define DSP_WINDOW_BARTLETT 1
#define DSP_WINDOW_HANN 2
#define DSP_WINDOW_HAMMING 3
#define DSP_WINDOW_BLACKMAN 4
#define DSP_WINDOW_BLACKMAN_HARRIS3 5
#define DSP_WINDOW_BLACKMAN_HARRIS4 6
#define DSP_WINDOW_GAUSSTOP 7
#define DSP_WINDOW_FLAT4 8
#define DSP_WINDOW_FLATTOP 9
#define DSP_WINDOW_FLAT6 10
#define DSP_WINDOW_FLAT7 11
#define DSP_WINDOW_P501 12
#define DSP_WINDOW_P601 13
#define DSP_WINDOW_KAISER70 14
#define DSP_WINDOW_KAISER80 15
#define DSP_WINDOW_KAISER90 16
#define DSP_WINDOW_KAISER100 17
#define DSP_WINDOW_KAISER110 18
#define DSP_WINDOW_KAISER120 19
#define DSP_WINDOW_GAUSS60 20
#define DSP_WINDOW_GAUSS70 21
#define DSP_WINDOW_GAUSS80 22
#define DSP_WINDOW_RIEMANN 23

/* Window flags. Bits 0-1: normalisation (3 is invalid). */
#define DSP_WINDOW_NORM_MEAN 0x00      /* mean 1 (coherent gain 1) */
#define DSP_WINDOW_NORM_RMS 0x01       /* root mean square 1 */
#define DSP_WINDOW_NORM_PEAK 0x02      /* not rescaled: peak 1 */
#define DSP_WINDOW_SYMMETRIC 0x04      /* symmetric instead of periodic */
#define DSP_WINDOW_LENGTH_PARAM 0x08   /* param of dspi_window2 is the length */
#define DSP_WINDOW_ROTATE_UNIFORM 0x10 /* rotate code 0 too */
#define DSP_WINDOW_NO_ROTATE 0x20      /* do not rotate (codes other than 0) */

/* Window v in place by code and flags; the product is rotated by half its
 * length (centre to element 0) unless the flags say otherwise. param is
 * used only with DSP_WINDOW_LENGTH_PARAM (window length or period).
 * Windows of dspi_window2 are cached by length, code, flags and param (16
 * entries, reused in turn). -1 for normalisation 3, a code outside 0..24,
 * a layout the code does not take (DSP_WINDOW_SYMMETRIC for the cosine
 * sums, the triangle and the generated rectangle; DSP_WINDOW_LENGTH_PARAM
 * for the Kaiser, Gauss, sinc and Tukey codes; v unchanged), or heap
 * exhaustion. An empty v gives 0. */
DSP_API int dspi_window2(dsp_object *v, int code, int flags, double param);
/* dspi_window2 with param 0; DSP_WINDOW_LENGTH_PARAM gives -1. */
DSP_API int dspi_window(dsp_object *v, int code, int flags);
/* Cosine sum with the caller's real coefficients c[k] (no normalisation):
 * sum of c[k] cos(2 pi k x / N), always rotated; no coefficients give an
 * all-zero window, complex coefficients -1. */
DSP_API int dspi_window_cos(dsp_object *v, const dsp_object *coefficients);
/* The parametric families with the caller's parameter, multiplied in and
 * rotated unless DSP_WINDOW_NO_ROTATE; normalisation and layout by flags
 * as for dspi_window (DSP_WINDOW_LENGTH_PARAM or normalisation 3: -1).
 * Not cached. x is an element's distance from the window centre.
 * Kaiser: I0(beta * sqrt(1 - (2x/L)^2)), L = N (N - 1 symmetric); beta is
 *   limited to +-460.5 (+-230.3 for rms normalisation).
 * Gauss: exp(-x^2 / (2 N^2 sigma^2)); sigma 0 keeps only the centre.
 * Sinc: r = sin(u)/u with u = 2 a x / N, raised to the power p where
 *   r > 0 (where r <= 0: r for p = 1, 1 for p = 0, r^2 for p = 2, else 0).
 * Tukey: flat over the middle (1 - alpha) of the length, cosine tapers
 *   over the rest; alpha 0 gives all ones. */
DSP_API int dspi_window_kaiser(dsp_object *v, double beta, int flags);
DSP_API int dspi_window_gauss(dsp_object *v, double sigma, int flags);
DSP_API int dspi_window_sinc(dsp_object *v, double a, double p, int flags);
DSP_API int dspi_window_tukey(dsp_object *v, double alpha, int flags);
/* Windows for FIR design (peak 1, symmetric, not rotated): choice 100
 * Gaussian, 101 Kaiser by Kaiser's formula, 102 and 103 sinc, any other
 * choice a window code. */
DSP_API int dspi_window_fir(dsp_object *v, int choice, double x);
/* Name of a code (its first table entry) into buf, at most size - 1
 * characters; -1 and an empty buf for a code without a name. */
DSP_API int dsp_window_to_str(int code, char *buf, int size);
/* Code of a name (letter case ignored); no match: *code = 0 and -1. */
DSP_API int dsp_window_from_str(const char *name, int *code);

/* ======================================================================
 * FIR filtering, decimation and resampling
 * ====================================================================== */
/* @section filters */

/* Streaming FIR filtering. y[n] = sum h[k] x[n-k]; h[0] weights the newest
 * sample. history holds the last T-1 input samples of the stream, oldest
 * first, in the input's kind; a record with 0 points is a silent past, and
 * null means a silent past with nothing saved. out may be in. */
DSP_API int dspd_fir(const dsp_object *in, dsp_object *out, const dsp_object *taps, dsp_object *history);
/* Linear-phase FIR from half of its response: full length 2a - 1 with odd
 * set (half[a-1] is the centre), 2a otherwise; the mirrored half is
 * negated when antisymmetric is set. */
DSP_API int dspd_sfir(const dsp_object *in, dsp_object *out, const dsp_object *half, int odd, int antisymmetric,
                      dsp_object *history);
/* Fixed four-section low-pass (coefficients 0.25 and 0.5; zeros at the
 * Nyquist frequency and a third of the sampling rate). kind must be 0;
 * state holds 12 points; null state selects the library's default state. */
DSP_API int dspd_hwfilt(const dsp_object *in, dsp_object *out, int kind, dsp_object *state);
/* dspd_hwfilt(v, v, kind, null). */
DSP_API int dspi_hwfilt(dsp_object *v, int kind);

/* Keep every factor-th sample; phase (1 point, may be null) holds the index
 * within the next block of the next sample to keep. */
DSP_API int dspd_deci(const dsp_object *in, dsp_object *out, int factor, dsp_object *phase);
/* Resample by a real step (output spacing in input samples) with a kernel
 * table from dspc_rsmp. On entry out->points is the greatest number of
 * samples wanted; on return the number produced. mode 0 nearest table
 * phase, 1 linear interpolation between phases (required for complex
 * input). history (T + 2 points, may be null) carries the stream. */
DSP_API int dspd_rsmp(const dsp_object *in, dsp_object *out, int mode, const dsp_object *kernel, double step,
                      dsp_object *history);
/* dspd_rsmp with built-in kernel type 0..4, generated for the call. */
DSP_API int dspd_rsmp2(const dsp_object *in, dsp_object *out, int mode, int type, double step, dsp_object *history);

/* Multi-stage resampler for a reduction ratio R: exact halvings while the
 * ratio allows, then one fractional stage. Coefficients may serve many
 * streams; a state belongs to one stream. */
typedef struct dsph_rsmp_coef {
    dsp_object halving;   /* half response of the anti-alias filter before every halving */
    int halving_odd;      /* 1: odd full length */
    dsp_object prefilter; /* half response of the filter before the kernel stage */
    int prefilter_odd;
    dsp_object kernel;    /* resampling kernel table */
    int kernel_mode;      /* dspd_rsmp mode of the kernel stage */
    double residual;      /* the part of R left after the halvings */
    int halvings;         /* number of exact halving stages */
    int force;            /* nonzero: run the fractional stage even for a residual of 1 */
    int first_skip;       /* samples dropped after the halvings at the start of a stream */
    int final_skip;       /* samples dropped at the end of the chain at the start of a stream */
} dsph_rsmp_coef;

typedef struct dsph_rsmp_state {
    int stages;                  /* halving stages the two arrays are sized for */
    dsp_object *halving_history; /* one filter history per halving stage */
    dsp_object *halving_phase;   /* one decimator phase per halving stage */
    int first_skip_left;
    dsp_object prefilter_history;
    dsp_object kernel_history;
    dsp_object final_history;
    dsp_object final_phase;
    int final_skip_left;
} dsph_rsmp_state;

/* Order of use for a stream: coef init, alloc, setup; state init, reset;
 * dsph_rsmp per block; state destroy; coef destroy. Reset restarts the
 * stream. The init, destroy and state routines accept a null record
 * (nothing done, 0). */
/* Empty vectors and zero fields. 0. */
DSP_API int dsph_rsmp_coef_init(dsph_rsmp_coef *c);
/* Fills the built-in halving filter, prefilter and kernel table. design
 * must be 0 (else -1); -1 on heap exhaustion. */
DSP_API int dsph_rsmp_coef_alloc(dsph_rsmp_coef *c, int design);
/* Plans reduction ratio ratio (<= 0 counts as 1): halvings while the rest
 * is at least 2, then the residual for the kernel stage, which runs only
 * when the residual differs from 1 or force is nonzero; sets the start-up
 * skips. design must be 0 (else -1, c unchanged). */
DSP_API int dsph_rsmp_coef_setup(dsph_rsmp_coef *c, double ratio, int force, int design);
/* Releases the vectors and zeroes the fields. 0. */
DSP_API int dsph_rsmp_coef_destroy(dsph_rsmp_coef *c);
/* Zero counts, null arrays, empty vectors. 0. */
DSP_API int dsph_rsmp_state_init(dsph_rsmp_state *s);
/* Sizes the histories and phases of s for c and an input of the given
 * kind (complex nonzero: complex); dsph_rsmp does this on every block.
 * -1 on heap exhaustion. */
DSP_API int dsph_rsmp_state_alloc(const dsph_rsmp_coef *c, dsph_rsmp_state *s, int complex);
/* Zeroes the histories and phases (keeping their lengths) and arms the
 * start-up skips of c. 0. */
DSP_API int dsph_rsmp_state_reset(const dsph_rsmp_coef *c, dsph_rsmp_state *s);
/* Releases every vector and both arrays; counts and skips become 0. 0. */
DSP_API int dsph_rsmp_state_destroy(dsph_rsmp_state *s);
/* Resamples one block through the planned stages: a filtered halving per
 * halving, then (when planned) prefilter, kernel stage at half the
 * residual and a final filtered halving. out->points on
 * entry is the greatest number of samples wanted; on return the number
 * produced (fewer at the start of a stream, while the skips drop the
 * filters' settling samples). scratch and s may be null (temporaries for
 * the call: no continuity across blocks). -1 on heap exhaustion or when a
 * stage fails. */
DSP_API int dsph_rsmp(const dsp_object *in, dsp_object *out, dsp_object *scratch, const dsph_rsmp_coef *c,
                      dsph_rsmp_state *s);

/* ======================================================================
 * Statistics, polynomials and regression
 * ====================================================================== */
/* @section statistics */

/* Descriptive statistics: in reduced to one result point (or a small
 * vector) in out, which may be in. Sums run in blocks of 2048 points;
 * variance and skewness are taken in one pass about a pivot (the mean of
 * the first, middle and last value). Values beyond +-DSP_HUGE (and NaN)
 * are clamped where stated. An empty input gives 0 (excess: -3). */
/* Sum and mean of the values (complex: of both parts). */
DSP_API int dsps_sum(const dsp_object *in, dsp_object *out);
DSP_API int dsps_mean(const dsp_object *in, dsp_object *out);
/* Middle of the sorted vector (even count: mean of the two middle points). */
DSP_API int dsps_median(const dsp_object *in, dsp_object *out);
/* Smallest / largest value; complex: the point of smallest / largest
 * squared magnitude (the first of equal ones). */
DSP_API int dsps_min(const dsp_object *in, dsp_object *out);
DSP_API int dsps_max(const dsp_object *in, dsp_object *out);
/* Sum of squared magnitudes (out-of-range points count DSP_HUGE), and the
 * root of its mean; real results. */
DSP_API int dsps_magsq_sum(const dsp_object *in, dsp_object *out);
DSP_API int dsps_rms(const dsp_object *in, dsp_object *out);
/* Population and sample variance and standard deviation (complex: sum of
 * the variances of both parts); real results. */
DSP_API int dsps_pop_var(const dsp_object *in, dsp_object *out);
DSP_API int dsps_samp_var(const dsp_object *in, dsp_object *out);
DSP_API int dsps_pop_stddev(const dsp_object *in, dsp_object *out);
DSP_API int dsps_samp_stddev(const dsp_object *in, dsp_object *out);
/* Skewness and excess kurtosis of a real vector (complex: -1). */
DSP_API int dsps_skew(const dsp_object *in, dsp_object *out);
DSP_API int dsps_excess(const dsp_object *in, dsp_object *out);
/* Geometric mean (of the product; zero, negative or underflowed products
 * give 0; complex: the principal root) and harmonic mean. */
DSP_API int dsps_gmean(const dsp_object *in, dsp_object *out);
DSP_API int dsps_hmean(const dsp_object *in, dsp_object *out);
/* Histogram of the values (complex: magnitudes): out gets bins real points
 * with spacing width; bin k counts [origin + k*width, origin + (k+1)*width),
 * the last bin closed at its upper edge. bins <= 0 gives an empty out. */
DSP_API int dsps_hist(const dsp_object *in, dsp_object *out, double origin, double width, int bins);
/* Peak search flags of dsps_peak. */
#define DSP_PEAK_USE_INDEX 0x1000     /* take the given index, no search */
#define DSP_PEAK_MINIMUM 0x2000       /* search the minimum */
#define DSP_PEAK_PARABOLIC 0x100      /* three-point parabolic interpolation */
#define DSP_PEAK_GAUSSIAN 0x200       /* two-point Gaussian interpolation */
#define DSP_PEAK_GAUSSIAN_CUBIC 0x300 /* Gaussian with cubic correction */
/* out = (peak value, position in points); complex: of squared magnitudes.
 * -1 for an unknown interpolation selector, and (with out written) when
 * the Gaussian position had to be limited to the pair's range. */
DSP_API int dsps_peak(const dsp_object *in, dsp_object *out, int flags, int index);

/* Polynomials: real coefficients c[0..N-1], c[0] the constant term. */
/* out = p(x) by Horner's rule (0 for no coefficients). */
DSP_API int dsps_peval(const dsp_object *poly, dsp_object *out, double x);
/* The zeros in v become the coefficients of their product (x - z[k]),
 * leading coefficient 1, of v's kind. */
DSP_API int dspi_pztoc(dsp_object *v);
/* Complex v: each point (r, theta) becomes (r cos theta, r sin theta). */
DSP_API int dspi_ptor(dsp_object *v);
/* All roots in closed form, degree 1 to 5 (more than 6 coefficients: -1).
 * Real roots ascending, then complex pairs (negative imaginary part first);
 * roots is complex whenever a complex pair is present. */
DSP_API int dsps_proots(const dsp_object *poly, dsp_object *roots);
/* All roots of any degree by iteration and deflation: v becomes the
 * complex vector of roots, sorted by magnitude. */
DSP_API int dspi_proots(dsp_object *v);
/* One real root near x0 (root: 1 real point). */
DSP_API int dsps_psolve(const dsp_object *poly, dsp_object *root, double x0);
/* One root near re0 + i im0: root is complex, or real when the root is
 * real within rounding. */
DSP_API int dsps_pcsolve(const dsp_object *poly, dsp_object *root, double re0, double im0);
/* Straight-line regression: a real vector gives (i*delta, value) pairs, a
 * complex one (re, im) pairs. dsps_lin_regres: out = (slope, intercept) of
 * y on x. dsps_lin_regres2: out = the 20-value record:
 *   0-6  y on x: slope, intercept, residual variance, variance of the
 *        slope, variance of the intercept, their covariance, correlation;
 *   7-13 the same for x on y;
 *   14, 15 mean of x and y; 16, 17 sample variances of x and y;
 *   18 sample covariance; 19 correlation coefficient. */
DSP_API int dsps_lin_regres(const dsp_object *data, dsp_object *out);
DSP_API int dsps_lin_regres2(const dsp_object *data, dsp_object *out);

/* Window figures. */
/* Scale of the mean- (flags & 3 = 0) or rms-normalised (1) window relative
 * to the peak-1 window of the same code: 1 / coherent gain, or 1 / rms.
 * Normalisation 2 or N <= 0 gives 1.0; 3 gives -1. Cosine sums and the
 * triangle in closed form; Kaiser, Gaussian, sinc and Tukey codes, and any
 * window with DSP_WINDOW_LENGTH_PARAM (param = its length or period), are
 * measured on the generated window. */
DSP_API int dsp_window2_scale(double *scale, int code, int flags, int N, double param);
/* dsp_window2_scale with param 0; DSP_WINDOW_LENGTH_PARAM gives -1. */
DSP_API int dsp_window_scale(double *scale, int code, int flags, int N);
/* Equivalent noise bandwidth in bins: (mean scale / rms scale)^2. */
DSP_API int dsp_window_enbw(double *enbw, int code, int N);
/* The same for a window of length param (DSP_WINDOW_LENGTH_PARAM). */
DSP_API int dsp_window2_enbw(double *enbw, int code, int N, double param);

/* ======================================================================
 * Network error correction and circular interpolation
 * ====================================================================== */
/* @section calibration */

/* Network error correction on plain complex arrays (re, im pairs of
 * doubles, element i for frequency point i), over the points
 * first <= i < end. */
/* One-port error terms from three standards: the measured reflections in
 * the first three arrays are replaced by directivity, source match and
 * reflection tracking; the next three hold the known reflections. The
 * floating-point status register is restored before return. Returns 0. */
DSP_API int Compute1PortTerms(double *measured1, double *measured2, double *measured3, const double *actual1,
                              const double *actual2, const double *actual3, int first, int end);
/* Twelve-term two-port correction. Groups of four arrays, each in the
 * order (1,1), (1,2), (2,1), (2,2): tracking (forward reflection, reverse
 * transmission, forward transmission, reverse reflection), match (forward
 * source, reverse load, forward load, reverse source), additive (forward
 * directivity, reverse isolation, forward isolation, reverse directivity),
 * measured S-parameters, corrected S-parameters (a null output is not
 * written). Returns end - first, or 0 when an input array is null. */
DSP_API int Correct2Port(const double *t11, const double *t12, const double *t21, const double *t22,
                         const double *e11, const double *e12, const double *e21, const double *e22,
                         const double *d11, const double *d12, const double *d21, const double *d22,
                         const double *s11, const double *s12, const double *s21, const double *s22, double *o11,
                         double *o12, double *o21, double *o22, int first, int end);
/* C = A·B for A m×n and B n×p (row-major complex); C is written column by
 * column (element (i, j) at C[j·m + i]). Returns m·p, or -1 (nothing
 * written) when A has fewer rows than columns or a size is negative. */
DSP_API int MatrixMult(const double *a, const double *b, double *c, int m, int n, int p);
/* Inverts the n×n row-major complex matrix a in place: 1, or 0 with a
 * unchanged when a pivot's modulus is below 2.220446049250313e-12. */
DSP_API int invert(double *a, int n);

/* Re-grids the complex trace y at abscissae x (n points, monotonic) onto
 * the m abscissae xNew, following the circle through neighbouring points
 * (linear where the arc is almost straight). -1: x not monotonic; -2:
 * xNew[0] or xNew[m-1] outside the data. Otherwise *status is 0 when every
 * new point coincided with a data point (result 1), else 1 (result 0). */
DSP_API int CircularInterpolation(int n, const double *x, const double *y, int m, const double *xNew, double *yNew,
                                  int *status);
/* centre[i] = centre of the circle through a[i], b[i], c[i], d[i], or d[i]
 * when the best pair of chords meets at less than 10 degrees. */
DSP_API void vfpd_CircleFit(const double *a, const double *b, const double *c, const double *d, double *centre,
                            int start, int end);

/* ======================================================================
 * Trace kernels and floating-point control
 * ====================================================================== */
/* @section kernels */

/* Floating-point control: the status and control register of the calling
 * thread in the ARM VFP (FPSCR) layout: bit 24 flush-to-zero, bit 25
 * default NaN, bits 22-23 rounding mode, bits 0-4 and 7 cumulative
 * exception flags. On other processors the same layout is mapped onto the
 * local floating-point control. */
/* Returns the register's value. */
DSP_API unsigned get_fpscr(void);
/* Writes value; returns the previous value. */
DSP_API unsigned set_fpscr(unsigned value);
/* enable != 0 sets flush-to-zero and default NaN, 0 clears both; the other
 * bits stay. Returns the value written. */
DSP_API unsigned set_runfast(int enable);
/* Returns b | 0x38 (a fixed test entry; a is not used). */
DSP_API int testASM(int a, int b);

/* Trace kernels over plain arrays (complex arrays: re, im pairs of
 * doubles). Index ranges are half-open; n <= 0 does nothing. The *2
 * variants work in groups of 16 floats or 8 doubles and give results
 * bit-identical to the one-by-one variants. */
/* data[i] *= factor for i < n. */
DSP_API void vfpsbMul1(float factor, float *data, int n);
DSP_API void vfpsbMul2(float factor, float *data, int n);
DSP_API void vfpdbMul1(double factor, double *data, int n);
DSP_API void vfpdbMul2(double factor, double *data, int n);
/* dst[i] = int((src[i] - lo) * s + outLo), s = (outHi - outLo) / (hi - lo)
 * computed once; the conversion truncates and saturates (NaN gives 0).
 * Single precision for the vfpsb forms. */
DSP_API void vfpsb_ScaleToInt(const float *src, int n, float lo, float hi, int *dst, int outLo, int outHi);
DSP_API void vfpsb_ScaleToInt2(const float *src, int n, float lo, float hi, int *dst, int outLo, int outHi);
DSP_API void vfpdb_ScaleToInt(const double *src, int n, double lo, double hi, int *dst, int outLo, int outHi);
DSP_API void vfpdb_ScaleToInt2(const double *src, int n, double lo, double hi, int *dst, int outLo, int outHi);
/* dst[i] = (src[i] - lo) * s + outLo, s = (outHi - outLo) / (hi - lo). */
DSP_API void vfpdb_ScaleToFP(const double *src, int n, double lo, double hi, double *dst, double outLo,
                             double outHi);
/* Index of the first largest (smallest) value of v[start..end-1]; start
 * for a range of one point or none. NaN never replaces a candidate. */
DSP_API int vfpd_FindMax(const double *v, int start, int end);
DSP_API int vfpd_FindMin(const double *v, int start, int end);
/* The same, skipping exclLo <= i < exclHi; a start inside the band moves
 * to exclHi (-1 when that is not below end). */
DSP_API int vfpd_FindMax2(const double *v, int start, int end, int exclLo, int exclHi);
DSP_API int vfpd_FindMin2(const double *v, int start, int end, int exclLo, int exclHi);
/* Both indices at once (a new minimum is not tested as a maximum); 0 when
 * start > end or a pointer is null, else 1. */
DSP_API int vfpd_FindMinMax(const double *v, int start, int end, int *maxIndex, int *minIndex);
/* n points from first to last, linear or logarithmic (the logarithmic
 * axis needs first > 0 and last > 0, else nothing is written). */
DSP_API void vfpd_ExpandLinear(double *v, int n, double first, double last);
DSP_API void vfpd_ExpandLog(double *v, int n, double first, double last);
/* Display formats of vfpd_FormatBuffer. */
#define VFPD_FORMAT_LOGMAG 0
#define VFPD_FORMAT_LINMAG 1
#define VFPD_FORMAT_PHASE 2
#define VFPD_FORMAT_SWR 3
#define VFPD_FORMAT_RETURN_LOSS 4
/* Display formats of complex points start..end-1 into out[i]: 0 log
 * magnitude dB, 1 linear magnitude, 2 phase in degrees, 3 standing-wave
 * ratio (1e6 at |z| > 0.999998), 4 return loss dB; any other format
 * writes nothing. */
DSP_API void vfpd_FormatBuffer(int format, const double *iq, double *out, int start, int end);
/* Continuous phase in radians of points start..end-1, continuing the turns
 * of an earlier call that filled phase[0..start-1]. */
DSP_API void vfpd_UnwrapPhase(const double *iq, int start, int end, double *phase);
/* Moving average of odd width >= 3 over start..end-1 of an n-point array,
 * the window shrinking toward the array's ends; phase != 0 averages
 * phases in radians across wraps. Returns the points written, 0 when
 * start = end, -1 for invalid arguments (also end > n). */
DSP_API int vfpd_Smooth(const double *in, double *out, int n, int start, int end, int width, int phase);
/* Polar mean (mean magnitude, mean angle) of complex points. */
DSP_API int vfpd_SmoothCpx(const double *in, double *out, int n, int start, int end, int width);

#ifdef __cplusplus
}
#endif

#endif /* LIBDSP_H */
