/*
 * Takes one vector from real to complex to zero-padded, in place.
 */
#include <libdsp.h>
#include <stdio.h>

int main(void) {
    dsp_object v;
    dsp_init(&v);
    v.points = 3;                      /* shape first, then grow */
    if (dsp_alloc(&v) != 0) return 1;
    v.data[0] = 1.0; v.data[1] = 2.0; v.data[2] = 3.0;
    if (dspi_rtoc(&v) != 0) return 1;  /* now complex: (1,0) (2,0) (3,0) */
    if (dspi_zpad(&v, 5) != 0) return 1;
    /* Re and im interleave, so the last point, 4, sits at 2 * 4 = 8 and 9. */
    printf("%d complex points, last (%g, %g)\n", v.points, v.data[8], v.data[9]);
    dsp_destroy(&v);
    return 0;
}
