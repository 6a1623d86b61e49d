/* Writes sample vector files with the library for the dspvec check and the
 * examples: real.vec (raw, real), cplx.txt (text, complex), both.vec (raw
 * then text in one stream), tone.vec (1024 samples at 8000 per second:
 * amplitude 0.5 at 781.25, bin 100, and 0.001 at 2500, bin 320) and
 * ctone.vec (complex, 512 samples at 8000 per second: amplitude 0.25 at
 * -1000, bin -64). */
#include "libdsp.h"

#include <stdio.h>

static int save(const char *name, const dsp_object *a, const dsp_object *b) {
    FILE *f = dspf_fopen(name, "wb");
    int rc;
    if (f == NULL) return -1;
    rc = a ? dspf_fwrite(a, f) : 0;
    if (rc == 0 && b) rc = dspf_fwrite_ascii(b, f);
    return dspf_fclose(f) == 0 ? rc : -1;
}

/* Tones of the spectrum checks. */
static int tones(void) {
    dsp_object t, z;
    int rc;
    dsp_init(&t);
    dsp_init(&z);
    t.points = 1024;
    t.delta = 1.0 / 8000;
    z.points = 512;
    z.complex = 1;
    z.delta = 1.0 / 8000;
    rc = dspc_cos(&t, 781.25, 0.0);
    if (rc == 0) rc = dspi_scale(&t, 0.5);
    if (rc == 0) rc = dspi_addcos(&t, 0, 2500.0, 0.001, 0.0);
    if (rc == 0) rc = dspc_cexp(&z, -1000.0, 0.0);
    if (rc == 0) rc = dspi_scale(&z, 0.25);
    if (rc == 0) rc = save("tone.vec", &t, NULL);
    if (rc == 0) rc = save("ctone.vec", &z, NULL);
    dsp_destroy(&t);
    dsp_destroy(&z);
    return rc;
}

int main(void) {
    dsp_object r, c;
    int i;
    dsp_init(&r);
    dsp_init(&c);
    r.points = 3;
    r.delta = 0.001;
    c.points = 2;
    c.complex = 1;
    c.delta = 0.5;
    if (dsp_alloc(&r) < 0 || dsp_alloc(&c) < 0) return 1;
    r.data[0] = 1;
    r.data[1] = 2;
    r.data[2] = 12345;
    for (i = 0; i < 4; ++i) c.data[i] = 0.25 * i - 1;
    if (save("real.vec", &r, NULL) < 0 || save("cplx.txt", NULL, &c) < 0 || save("both.vec", &r, &c) < 0) return 1;
    if (tones() < 0) return 1;
    dsp_destroy(&r);
    dsp_destroy(&c);
    return 0;
}
