/* Compiled as C: the public header and the C linkage of the exports. */
#include "libdsp.h"

#include <stdio.h>

/* The do/while (0) wrapper makes the check one statement. A failure returns 1 from the enclosing
   function, which must therefore return int; in main that is the exit status. */
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                \
        }                                                            \
    } while (0)

int main(void) {
    dsp_object a, b;
    double lent[3] = {1.0, 2.0, 3.0};
    CHECK(dsp_version() == 205 && DSP_VERSION == 205);
    CHECK(dsp_lib_init() == 0);
    dsp_init(&a);
    dsp_init(&b);
    a.data = lent;
    a.points = 3;
    CHECK(dsp_copy(&b, &a) == 0);
    CHECK(b.points == 3 && b.allocated >= 3 && b.data[2] == 3.0);
    /* Three reals become the pairs 1,0, 2,0, 3,0, which need six doubles, so index 4 holds the
       third real part. The borrowed array keeps its values, so the result lives elsewhere. */
    CHECK(dspi_rtoc(&a) == 0);
    CHECK(a.complex == 1 && a.allocated == 6 && a.data[4] == 3.0 && a.data[5] == 0.0);
    CHECK(lent[1] == 2.0);
    CHECK(dsp_append(&b, &a) == 0);
    CHECK(b.points == 6 && b.complex == 1);
    CHECK(dsp_free_internal() == 0);
    dsp_destroy(&a);
    dsp_destroy(&b);
    CHECK(a.data == NULL && a.delta == 1.0);
    return 0;
}
