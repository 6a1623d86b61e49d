/* The sequencer's header compiled as C99 and linked against the shared
 * library. */
#include <tarvik.h>

#include <stdio.h>

int main(void) {
    if (setDebugLevelSA(2) != 2) return 1;
    if (setDebugLevelSA(0) != 0) return 1;
    printf("tarvik C interface ok\n");
    return 0;
}
