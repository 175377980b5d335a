// Which raw video type the grab takes where a pin offers several: the one the
// sink lays most faithfully, rather than the pin's first offer.
#pragma once

#include <windows.h>
#include <strmif.h>

// How faithfully the sink lays frames of type, the best first: 0 for the
// formats whose bytes it copies or moves unchanged (YUY2, UYVY, YVYU, and
// 4:2:0 with each chroma row taken twice); 1 for P010 and P016, of which it
// keeps each sample's high byte; 2 for RGB, which it converts to YUV; 3 for
// AYUV last, whose chroma it averages and which decoders of the runtime here
// fill as A, Y, U, V rather than as the format's V, U, Y, A. -1 for a type
// the sink does not take.
//
// YUY2 has no rank of its own: a decoder's YUY2 of 4:2:0 video is its own
// conversion, which the runtime here makes with filtered chroma, while its
// 4:2:0 output keeps the chroma as decoded.
int FidelityRank(const AM_MEDIA_TYPE& type);
constexpr int kWorstFidelityRank = 3;

// With input connected by the graph builder: when the pin that feeds it
// offers a type of better rank than the connection's, the two are connected
// again with the best of them (of equal rank, the pin's first, which the
// runtime's decoders here make their native format). A type that
// either pin then refuses is passed over; when none connects, the
// connection's own type is restored. S_OK when connected, else the failure
// of that restoring.
HRESULT ConnectBestOffer(IGraphBuilder* graph, IPin* input);
