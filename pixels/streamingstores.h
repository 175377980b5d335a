// Whether a conversion writes its destination through the caches or past
// them. A destination that fits the caches stays there for whoever reads the
// frame next; a larger one would be pushed out to memory anyway, after each
// of its cache lines had first been read in for the store (the read for
// ownership). Streaming (non-temporal) stores write it without that read.
#pragma once

#include <windows.h>

#include <cstdint>

enum class CStoreKind {
    Cached,
    Streaming,  // where the path has such stores; the bytes are the same
};

// The one rule, on the bytes a conversion reads and writes together (its
// footprint: the SpanOfRows, rowlayout.h, of every plane on either side):
// from 30 MiB on, the frame no longer fits a last-level cache of 32 MB beside
// everything else there, and its destination is streamed. A 3840x2160 frame
// into YUY2 out of a packed format (32 MB) is; out of 4:2:0 (28 MB), whose
// cached stores still find most of the frame in that cache, is not.
constexpr uint64_t kStreamingFootprintBytes = uint64_t(30) << 20;
inline CStoreKind StoreKindFor(uint64_t footprintBytes) {
    return footprintBytes >= kStreamingFootprintBytes ? CStoreKind::Streaming : CStoreKind::Cached;
}

// Orders a conversion's streaming stores before whatever the caller does
// next (such as signalling that the frame is ready).
void FenceStreamingStores();
