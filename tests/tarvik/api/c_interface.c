/* The sequencer's header compiled as C99 and linked against the shared
 * library. */
#include <tarvik.h>

#include <stdint.h>
#include <stdio.h>

/* Any failed check returns 1 at once; only a run through both blocks prints the message and
   returns 0. */
int main(void) {
    if (setDebugLevelSA(2) != 2) return 1;
    if (setDebugLevelSA(0) != 0) return 1;
    {
        const double x[3] = {0.0, 1.0, 2.0}, y[3] = {1.0, 3.0, 5.0};
        double centre = 0.0, c[2] = {0.0, 0.0}, out[8];
        /* The points lie on y = 1 + 2x, so the response at 4 is 9, and the centre is the mean of
           x, 1. */
        performCurveFit(3u, x, y, 1);
        coefficientsOfCurveFit(&centre, c);
        if (responseOfCurveFit(4.0) < 8.999 || responseOfCurveFit(4.0) > 9.001 || centre != 1.0) return 1;
        purgeCurveFitResources();
        /* After the purge no fit is left, and the response falls back to 0. */
        if (responseOfCurveFit(4.0) != 0.0) return 1;
        if (genSimSignal(out, 250e3, 1e6, 1, 4, 1.0, 0, 0.0, NULL, 0) != 0) return 1;
    }
    {
        /* One sweep of the start-up plan, every request answered. */
        static double block[2 * 4096];
        int header[10] = {0}, sequence = 0, steps = 0, guard = 0, answer = 0;
        double v1 = 0.0, v2 = 0.0, response[3] = {0.0, 0.0, 0.0};
        void *count = NULL;
        char changed = 0, flag = 0;
        static float trace[137];
        if (startupSA(4096) == NULL) return 1;
        if (updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, &changed) != 0) return 1;
        plantDifFRV(1, response, 3, 1e6);
        plantAifFRV(1, 0, 0, response, 3, 1e6);
        if (diagCheckConfig(&steps) != 6 || steps != 6) return 1;
        /* Each turn asks for work with -1, answers the request, then reports its sequence number.
           The guard stops a sweep that never reaches 3, and the check after the loop catches that. */
        while (answer != 3 && ++guard < 1000) {
            if (clickSeqMo(-1, &changed) != 2) return 1;
            switch (todoSeqMo(&sequence, &v1, &v2, &count, &flag)) {
            case 3:
                /* The count travels in a pointer, hence the cast through intptr_t; block holds
                   4096 pairs, so a larger request must fail. */
                if ((int)(intptr_t)count > 4096 || depositAcquisition(block, header, NULL) == 0) return 1;
                break;
            case 6:
                getNewTraceData(trace);
                break;
            default:
                break;
            }
            answer = clickSeqMo(sequence, &changed);
        }
        if (answer != 3 || stopSeqMo() != 0) return 1;
        terminateSA();
    }
    printf("tarvik C interface ok\n");
    return 0;
}
