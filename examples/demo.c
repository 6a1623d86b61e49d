/* A first look at the vector library: build a few vectors, combine them
 * and print what comes out; then look at a tone that falls between two
 * bins through a window named on the command line (default Hann).
 *
 *   dsp_demo [window-name]     e.g. dsp_demo flattop, dsp_demo kaiser90
 */
#include "libdsp.h"

#include <math.h>
#include <stdio.h>

static void print_vector(const char *label, const dsp_object *v) {
    printf("%-28s %d %s point%s, spacing %g:", label, v->points, v->complex ? "complex" : "real",
           v->points == 1 ? "" : "s", v->delta);
    for (int i = 0; i < v->points; ++i) {
        if (v->complex)
            printf(" (%g, %g)", v->data[2 * i], v->data[2 * i + 1]);
        else
            printf(" %g", v->data[i]);
    }
    printf("\n");
}

/* Level in dB of point k of a one-sided amplitude spectrum. */
static double level_db(const dsp_object *s, int k) {
    double re = s->data[2 * k], im = s->data[2 * k + 1];
    double m = sqrt(re * re + im * im);
    double db = m > 1e-15 ? 20.0 * log10(m) : -300.0;
    return fabs(db) < 5e-4 ? 0.0 : db; /* no "-0.000" */
}

/* One-sided amplitude spectrum of a cosine of amplitude 1 at the given
 * (possibly fractional) bin of an n-point record, through window code. */
static int tone_spectrum(int n, double bin, int code, dsp_object *spectrum) {
    dsp_object tone;
    dsp_init(&tone);
    tone.points = n;
    if (dsp_alloc(&tone) != 0) return -1;
    for (int i = 0; i < n; ++i) tone.data[i] = cos(2.0 * 3.14159265358979323846 * bin * i / n);
    int rc = dsph_dft(&tone, spectrum, code, 0);
    dsp_destroy(&tone);
    return rc;
}

static int show_window(const char *requested) {
    int code = 0;
    if (dsp_window_from_str(requested, &code) != 0) {
        printf("unknown window \"%s\"; try Uniform, Hann, Hamming, Blackman, Flattop, Kaiser90, Gauss70, Riemann\n",
               requested);
        return 1;
    }
    char name[32];
    dsp_window_to_str(code, name, sizeof name);

    const int n = 64;
    const double bin = 10.5; /* halfway between bins 10 and 11: the worst case */
    dsp_object between, on;
    dsp_init(&between);
    dsp_init(&on);
    if (tone_spectrum(n, bin, code, &between) != 0 || tone_spectrum(n, 10.0, code, &on) != 0) {
        printf("windowed transform failed\n");
        return 1;
    }
    printf("\ntone of amplitude 1 at bin %.1f of a %d-point record, window %s (code %d):\n", bin, n, name, code);

    /* The six strongest bins, strongest first. */
    int used[64] = {0};
    for (int rank = 0; rank < 6; ++rank) {
        int best = -1;
        for (int k = 0; k < between.points; ++k)
            if (!used[k] && (best < 0 || level_db(&between, k) > level_db(&between, best))) best = k;
        used[best] = 1;
        printf("  bin %2d  %9.3f dB\n", best, level_db(&between, best));
    }
    double peak = -300.0;
    for (int k = 0; k < between.points; ++k)
        if (level_db(&between, k) > peak) peak = level_db(&between, k);
    const double reference = level_db(&on, 10);
    printf("  the same tone on bin 10 reads %9.3f dB\n", reference);
    double loss = reference - peak;
    printf("  scalloping loss               %9.3f dB\n", fabs(loss) < 5e-4 ? 0.0 : loss);

    dsp_destroy(&between);
    dsp_destroy(&on);
    return 0;
}

int main(int argc, char **argv) {
    dsp_object ramp, tone, joined;
    dsp_init(&ramp);
    dsp_init(&tone);
    dsp_init(&joined);

    /* A real ramp 0..4 sampled every 0.5 s. */
    ramp.points = 5;
    ramp.delta = 0.5;
    if (dsp_alloc(&ramp) != 0) return 1;
    for (int i = 0; i < ramp.points; ++i) ramp.data[i] = i;
    print_vector("ramp", &ramp);

    /* Two complex points, then widened to four with zeros. */
    tone.points = 2;
    tone.complex = 1;
    if (dsp_alloc(&tone) != 0) return 1;
    tone.data[0] = 1.0;
    tone.data[1] = -1.0;
    tone.data[2] = 0.5;
    tone.data[3] = 0.25;
    if (dspi_zpad(&tone, 4) != 0) return 1;
    print_vector("complex, zero-padded to 4", &tone);

    /* Join them: the real ramp becomes complex with zero imaginary parts. */
    if (dsp_copy(&joined, &ramp) != 0 || dsp_append(&joined, &tone) != 0) return 1;
    print_vector("ramp followed by complex", &joined);

    /* The middle run of points. */
    if (dspu_subvec(&joined, &joined, 3, 4) != 0) return 1;
    print_vector("points 3..6 of that", &joined);

    /* Point by point: that run times the tone (complex product), then
     * plus the ramp (the shorter operand is zero-padded). */
    if (dspb_mul(&joined, &tone, &joined) != 0) return 1;
    print_vector("times the complex vector", &joined);
    if (dspb_add(&joined, &ramp, &joined) != 0) return 1;
    print_vector("plus the ramp", &joined);

    int order = 0;
    dsp_cmp(&joined, &joined, 0.0, &order);
    printf("compared with itself: %d (dsp version %d)\n", order, dsp_version());

    dsp_destroy(&ramp);
    dsp_destroy(&tone);
    dsp_destroy(&joined);

    int rc = show_window(argc > 1 ? argv[1] : "hann");
    dsp_free_internal();
    return rc;
}
