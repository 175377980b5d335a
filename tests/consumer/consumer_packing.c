/* The struct layout a caller of either bitness compiles against, under any
 * packing: this file is compiled with the default packing (TEST_PACKING 0),
 * and with #pragma pack(push, 1) and pack(push, 4) in force before the
 * include (TEST_PACKING 1 and 4), as a caller built with /Zp1 or /Zp4 meets
 * the header. The checks are static: the build fails otherwise. */
#include <stddef.h>
#include <stdint.h>

#if TEST_PACKING == 1
#pragma pack(push, 1)
#elif TEST_PACKING == 4
#pragma pack(push, 4)
#elif TEST_PACKING != 0
#error "TEST_PACKING must be 0, 1 or 4"
#endif

#include "tavrinconsumer.h"

_Static_assert(sizeof(TavrinFrame) == 48, "TavrinFrame is 48 bytes");
_Static_assert(offsetof(TavrinFrame, width) == 4, "TavrinFrame.width at 4");
_Static_assert(offsetof(TavrinFrame, height) == 8, "TavrinFrame.height at 8");
_Static_assert(offsetof(TavrinFrame, rowBytes) == 12, "TavrinFrame.rowBytes at 12");
_Static_assert(offsetof(TavrinFrame, dataLength) == 16, "TavrinFrame.dataLength at 16");
_Static_assert(offsetof(TavrinFrame, latencyUs) == 20, "TavrinFrame.latencyUs at 20");
_Static_assert(offsetof(TavrinFrame, frameCounter) == 24, "TavrinFrame.frameCounter at 24");
_Static_assert(offsetof(TavrinFrame, pixels) == 32, "TavrinFrame.pixels at 32");
_Static_assert(offsetof(TavrinFrame, flags) == 40, "TavrinFrame.flags at 40");
_Static_assert(sizeof(TavrinLayout) == 16 && offsetof(TavrinLayout, rowBytes) == 12,
               "TavrinLayout is 16 bytes");
_Static_assert(sizeof(TavrinVideoFormat) == 12 && offsetof(TavrinVideoFormat, height) == 8,
               "TavrinVideoFormat is 12 bytes");

#if TEST_PACKING != 0
/* Behind the header the caller's own packing holds again. */
struct CallerStruct {
    char first;
    uint32_t second;
};
_Static_assert(offsetof(struct CallerStruct, second) == TEST_PACKING,
               "the header gives the caller's packing back");

#pragma pack(pop)
#endif
