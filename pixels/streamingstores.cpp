/*
 * One SFENCE keeps weakly ordered streaming stores ahead of later stores.
 */
#include "streamingstores.h"

#include <emmintrin.h>

void FenceStreamingStores() { _mm_sfence(); }
