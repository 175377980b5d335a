/*
 * Adds the margin to the fixed sample size or, without one, to the rows: 1280 bytes * 480 + 16
 * gives 614416.
 */
#include "regionsize.h"

LONGLONG RegionSizeFor(const AM_MEDIA_TYPE& mt, const FrameGeometry& geometry) {
    const LONGLONG sampleSize = mt.bFixedSizeSamples ? static_cast<LONGLONG>(mt.lSampleSize) : 0;
    const LONGLONG rowSize =
        geometry.rowBytes < 0 ? -static_cast<LONGLONG>(geometry.rowBytes) : geometry.rowBytes;
    const LONGLONG dataSize = sampleSize != 0 ? sampleSize : rowSize * geometry.height;
    return dataSize + kRegionSizeMargin;
}
