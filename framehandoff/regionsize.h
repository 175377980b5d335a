// The size of the region a format asks for: one rule for the sink, which maps
// a region of it, and for a consumer, which learns whether its view holds it.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "framegeometry.h"
#include "frameregion.h"

// The media type's fixed sample size (lSampleSize when bFixedSizeSamples is
// set) or, when that is 0, |rowBytes| * height of geometry, plus
// kRegionSizeMargin; in 64 bits, so that nothing wraps. geometry is that of
// mt's format (ComputeFrameGeometry).
LONGLONG RegionSizeFor(const AM_MEDIA_TYPE& mt, const FrameGeometry& geometry);
