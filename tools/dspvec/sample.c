/* Writes sample vector files with the library for the dspvec check:
 * real.vec (raw, real), cplx.txt (text, complex), both.vec (raw then text
 * in one stream). */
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
    dsp_destroy(&r);
    dsp_destroy(&c);
    return 0;
}
