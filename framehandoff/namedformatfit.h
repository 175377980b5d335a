// Whether the frames of a connection are laid right under the format the
// consumer named: the writer lays every frame with the named format's rows.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

// True when a sample buffer described by connected holds rows of the named
// format: the same picture width (biWidth), the same row bytes (as
// ComputeFrameGeometry derives them from biWidth and biBitCount) and no more
// rows than the named picture's |biHeight|. A picture with fewer rows is laid as a cut frame;
// one with more would hand over a piece of a picture the consumer did not
// name. A named format whose rows hold no bytes (the all-zero format a sink
// starts with among them) lays no rows, and so takes any connection.
bool FitsNamedFormat(const VIDEOINFOHEADER& named, const VIDEOINFOHEADER& connected);
