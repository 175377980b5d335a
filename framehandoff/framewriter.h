// Lays frames into the shared frame region: keeps the stored format, its
// geometry and the region size, and writes header and rows into a view.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include "framegeometry.h"
#include "frameregion.h"

// Not thread-safe: the owner serialises SetFrameFormat, AttachView, DetachView
// and WriteFrame (the sink uses its receive lock for that).
class CFrameWriter {
public:
    CFrameWriter();

    // S_FALSE for a null pmt. E_INVALIDARG, changing nothing, when pbFormat is
    // null or cbFormat is smaller than a VIDEOINFOHEADER (the block is then not
    // read), or when the region size would not fit 32 bits. Otherwise copies
    // the VIDEOINFOHEADER, derives the geometry (used from the next frame on)
    // and the region size (used by the next mapping): the sample size
    // (lSampleSize when bFixedSizeSamples is set) or, when that is 0,
    // |rowBytes| * height, plus kRegionSizeMargin. S_OK.
    HRESULT SetFrameFormat(const AM_MEDIA_TYPE* pmt);

    // The region that frames go to, viewSize being the bytes that may be
    // written there (the size of the view actually mapped). Not owned.
    void AttachView(BYTE* view, SIZE_T viewSize);
    void DetachView();

    // Lays one frame: the header, then the rows from the stored format's
    // picture start in buffer, bufferSize (IMediaSample::GetSize) bytes long.
    // Only whole leading rows that lie inside both the buffer and the view are
    // copied, so a frame that does not fit (a small or negative bufferSize, a
    // null buffer, a target rectangle outside the picture, a view smaller than
    // the format needs) is cut; header.height tells the rows actually laid,
    // dataLength and width are written as they are. S_FALSE, writing nothing,
    // when no view is attached or the view cannot hold the header; else S_OK.
    // Allocates nothing and makes no system call.
    HRESULT WriteFrame(const BYTE* buffer, LONG dataLength, LONG bufferSize);

    DWORD RegionSize() const { return m_regionSize; }
    const FrameGeometry& Geometry() const { return m_geometry; }
    const VIDEOINFOHEADER& StoredFormat() const { return m_format; }
    BYTE* View() const { return m_view; }
    SIZE_T ViewSize() const { return m_viewSize; }

private:
    void PlanRows();
    LONG RowsInBuffer(const BYTE* buffer, LONG bufferSize) const;

    VIDEOINFOHEADER m_format;
    FrameGeometry m_geometry;
    DWORD m_regionSize;
    BYTE* m_view;
    SIZE_T m_viewSize;

    // Derived by PlanRows from the geometry and the view, so that a frame
    // costs two comparisons before its copy.
    LONGLONG m_sourceOffset;  // picture start in the buffer
    LONGLONG m_rowPitch;      // rowBytes
    LONGLONG m_rowSize;       // |rowBytes|
    LONG m_viewRows;          // rows of the geometry that fit the view
    LONGLONG m_spanBegin;     // buffer range that those rows read
    LONGLONG m_spanEnd;
};
