/*
 * libdsp: vector signal-processing routines over one record, dsp_object.
 *
 * Every routine returns an int: 0 on success, -1 on failure, unless its
 * description says otherwise. Inputs come first and the output last; an
 * output may be the same record as an input. Division by zero and overflow
 * give 0 or DSP_HUGE, never a failure. Nothing is printed, and no error
 * state survives a call. The library keeps process-wide caches and hooks
 * without locking: call it from one thread at a time.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef LIBDSP_H
#define LIBDSP_H

#include <stdint.h>
#include <stddef.h>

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

DSP_API int dsp_init(dsp_object *v);
DSP_API int dsp_alloc(dsp_object *v);
DSP_API int dsp_realloc(dsp_object *v, int old_points, int old_complex);
DSP_API int dsp_destroy(dsp_object *v);
DSP_API int dspu_subvec(const dsp_object *src, dsp_object *dst, int start, int count);
DSP_API int dsp_copy(dsp_object *dst, const dsp_object *src);
DSP_API int dsp_copy_at_most(dsp_object *dst, const dsp_object *src, int n);
DSP_API int dspi_rtoc(dsp_object *v);
DSP_API int dspi_zpad(dsp_object *v, int n);
DSP_API int dspi_zero(dsp_object *v);
DSP_API int dsp_append(dsp_object *dst, const dsp_object *src);
DSP_API int dsp_cmp(const dsp_object *a, const dsp_object *b, double tol, int *result);
DSP_API int dsp_lib_alloc(dsp_alloc_hook hook, dsp_alloc_hook *previous);
DSP_API int dsp_lib_realloc(dsp_realloc_hook hook, dsp_realloc_hook *previous);
DSP_API int dsp_lib_free(dsp_free_hook hook, dsp_free_hook *previous);
DSP_API int dsp_lib_init(void);
DSP_API int dsp_free_internal(void);
/* Returns 205. */
DSP_API int dsp_version(void);

/* ======================================================================
 * Vector files
 * ====================================================================== */
/* @section files */

/* ======================================================================
 * Binary operations
 * ====================================================================== */
/* @section binary */

/* ======================================================================
 * Unary operations
 * ====================================================================== */
/* @section unary */

/* ======================================================================
 * Generators
 * ====================================================================== */
/* @section generators */

/* ======================================================================
 * Layout operations
 * ====================================================================== */
/* @section layout */

/* ======================================================================
 * Interpolation
 * ====================================================================== */
/* @section interpolation */

/* ======================================================================
 * Filter and kernel design
 * ====================================================================== */
/* @section design */

/* ======================================================================
 * FFT and DFT family
 * ====================================================================== */
/* @section transforms */

/* ======================================================================
 * Handle-based spectra, averaging and correlation
 * ====================================================================== */
/* @section spectra */

/* ======================================================================
 * Windows and window figures
 * ====================================================================== */
/* @section windows */

/* ======================================================================
 * FIR filtering, decimation and resampling
 * ====================================================================== */
/* @section filters */

/* ======================================================================
 * Statistics, polynomials and regression
 * ====================================================================== */
/* @section statistics */

/* ======================================================================
 * Network error correction and circular interpolation
 * ====================================================================== */
/* @section calibration */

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

#ifdef __cplusplus
}
#endif

#endif /* LIBDSP_H */
