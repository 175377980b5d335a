/*
 * Reduces the geometry computed from a video format to the three values of a CFrameLayout.
 */
#include "videoframe.h"

#include "framegeometry.h"

CFrameLayout FrameLayoutOf(const VIDEOINFOHEADER& format) {
    const FrameGeometry geometry = ComputeFrameGeometry(format);
    CFrameLayout layout;
    layout.width = geometry.width;
    layout.height = geometry.height;
    layout.rowBytes = geometry.rowBytes;
    return layout;
}
