// Whether the frames of a connection are laid right under the format the
// consumer named: the writer lays every frame as YUY2 rows of the named format.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include "connectedpicture.h"

// A format whose rows hold no bytes (the all-zero format a sink starts with
// until it is named; SetFileName takes no such format) lays no rows, and so
// takes any connection. Otherwise:
// - YUY2 is copied row by row: the same picture width (biWidth), the same row
//   bytes (as ComputeFrameGeometry derives them from biWidth and biBitCount)
//   and no more rows than the named picture's |biHeight|. A picture with
//   fewer rows is laid as a cut frame; one with more would hand over a piece
//   of a picture the consumer did not name. A target rectangle crops it.
// - A converted picture (IsConvertedPicture) is laid whole: its visible
//   width and rows are the named format's width and |biHeight|, whose rows
//   are YUY2 rows of that width, and no target rectangle. A crop is refused rather than cut out of a picture converted in
//   full or converted in part: the consumer names a crop of YUY2 sources only.
bool FitsNamedFormat(const VIDEOINFOHEADER& named, const CConnectedPicture& connected);
