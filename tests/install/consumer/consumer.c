/*
 * Allocates four points, zero-pads them to six, checks the last is 0.0, and exits 0 only for
 * version 205.
 */
#include <libdsp.h>
#include <stdio.h>

int main(void) {
    dsp_object v;
    dsp_init(&v);
    v.points = 4;
    if (dsp_alloc(&v) != 0) return 1;
    for (int i = 0; i < 4; ++i) v.data[i] = i;
    if (dspi_zpad(&v, 6) != 0 || v.points != 6 || v.data[5] != 0.0) return 1;
    printf("dsp %d, %d points\n", dsp_version(), v.points);
    dsp_destroy(&v);
    return dsp_version() == 205 ? 0 : 1;
}
