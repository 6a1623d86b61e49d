/* A first look at the vector library: build a few vectors, combine them
 * and print what comes out. */
#include "libdsp.h"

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

int main(void) {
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

    int order = 0;
    dsp_cmp(&joined, &joined, 0.0, &order);
    printf("compared with itself: %d (dsp version %d)\n", order, dsp_version());

    dsp_destroy(&ramp);
    dsp_destroy(&tone);
    dsp_destroy(&joined);
    dsp_free_internal();
    return 0;
}
