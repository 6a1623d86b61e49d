/* The spectrum of a file of samples: reads the first vector of a vector
 * file (raw or text), takes its Hann-windowed amplitude spectrum and prints
 * the strongest bin, its frequency and its level.
 *
 *   spectrum_from_file FILE
 */
#include <libdsp.h>
#include <math.h>
#include <stdio.h>

int main(int argc, char **argv) {
    dsp_object samples, spectrum;
    dsp_init(&samples);
    dsp_init(&spectrum);
    FILE *f = argc == 2 ? dspf_fopen(argv[1], "rb") : NULL;
    int read = f ? dspf_fread(&samples, f) : -1;
    if (f) dspf_fclose(f);
    if (read != 1 || samples.points < 1) {
        fprintf(stderr, "usage: spectrum_from_file FILE (a vector file with samples)\n");
        return 1;
    }
    /* One-sided for real samples (bin k at k * delta), centred two-sided for
     * complex ones; a sinusoid of amplitude A at a bin centre reads A. */
    unsigned flags = samples.complex ? 2 : 0;
    if (dsph_dft(&samples, &spectrum, DSP_WINDOW_HANN, flags) != 0 || dspi_mag(&spectrum) != 0) return 1;
    int peak = vfpd_FindMax(spectrum.data, 0, spectrum.points);
    int bin = samples.complex ? peak - spectrum.points / 2 : peak;
    printf("strongest bin %d of %d: frequency %g, level %.2f dB\n", bin, spectrum.points, bin * spectrum.delta,
           20.0 * log10(spectrum.data[peak]));
    dsp_destroy(&samples);
    dsp_destroy(&spectrum);
    return 0;
}
