/*
 * Exits 0 only if setDebugLevelSA(1) returns 1, otherwise 1.
 */
#include <tarvik.h>
#include <stdio.h>

int main(void) {
    int level = setDebugLevelSA(1);
    printf("tarvik debug level %d\n", level);
    return level == 1 ? 0 : 1;
}
