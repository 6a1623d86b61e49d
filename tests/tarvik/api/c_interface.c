/* The sequencer's header compiled as C99 and linked against the shared
 * library. */
#include <tarvik.h>

#include <stdio.h>

int main(void) {
    if (setDebugLevelSA(2) != 2) return 1;
    if (setDebugLevelSA(0) != 0) return 1;
    {
        const double x[3] = {0.0, 1.0, 2.0}, y[3] = {1.0, 3.0, 5.0};
        double centre = 0.0, c[2] = {0.0, 0.0}, out[8];
        performCurveFit(3u, x, y, 1);
        coefficientsOfCurveFit(&centre, c);
        if (responseOfCurveFit(4.0) < 8.999 || responseOfCurveFit(4.0) > 9.001 || centre != 1.0) return 1;
        purgeCurveFitResources();
        if (responseOfCurveFit(4.0) != 0.0) return 1;
        if (genSimSignal(out, 250e3, 1e6, 1, 4, 1.0, 0, 0.0, NULL, 0) != 0) return 1;
    }
    printf("tarvik C interface ok\n");
    return 0;
}
