/* The workload on the host: prints the 16 result bytes as the 68000 stores
   them (big-endian), for comparison with an emulated run. */
#include <stdio.h>

#include "workload.h"

int main(void) {
    unsigned int r[4];
    workload(r);
    for (int i = 0; i < 4; i++)
        printf("%02x%02x%02x%02x", r[i] >> 24, (r[i] >> 16) & 0xFF, (r[i] >> 8) & 0xFF, r[i] & 0xFF);
    printf("\n");
    return 0;
}
