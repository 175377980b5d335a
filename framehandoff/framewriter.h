// Lays frames into the shared frame region: keeps the stored format, its
// geometry and the region size, and writes header and rows into a view.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include "connectedpicture.h"
#include "framegeometry.h"
#include "frameregion.h"
#include "pictureplanes.h"

// The bytes of a sample that are its picture data, for every format: its
// actual length (IMediaSample::GetActualDataLength) inside its buffer
// (IMediaSample::GetSize); 0 for a negative one. Bytes behind them are an
// earlier sample's, never a frame's.
LONG SampleDataLength(LONG actualLength, LONG bufferSize);

// Not thread-safe: the owner serialises SetFrameFormat, AttachView, DetachView
// and WriteFrame (the sink uses its receive lock for that).
class CFrameWriter {
public:
    CFrameWriter();

    // Whether pmt is a format SetFrameFormat takes, without reading more than
    // its block: S_FALSE for a null pmt; E_INVALIDARG when pbFormat is null,
    // cbFormat is smaller than a VIDEOINFOHEADER, its picture is not sane
    // (IsSanePicture), or the region it asks for (RegionSizeFor) is above
    // kMaxRegionSize; else S_OK.
    static HRESULT CheckFrameFormat(const AM_MEDIA_TYPE* pmt);

    // CheckFrameFormat's result when that is not S_OK, changing nothing.
    // Otherwise copies the VIDEOINFOHEADER, derives the geometry (used from the
    // next frame on) and the region size (used by the next mapping,
    // RegionSizeFor). S_OK.
    HRESULT SetFrameFormat(const AM_MEDIA_TYPE* pmt);

    // The region that frames go to: the channel's view (framechannel.h),
    // which the writer borrows and the owner takes back (DetachView) before
    // it may be unmapped. writableSize is the number of bytes from view on
    // that may be written: the region, which the caller found the view to
    // hold.
    void AttachView(BYTE* view, SIZE_T writableSize);
    // The picture the connected pin receives, from the next frame on; null
    // while unconnected. YUY2 (and no picture) is laid as rows of the stored
    // format; any other format is converted into them (see WriteFrame).
    void SetConnectedPicture(const CConnectedPicture* picture);
    void DetachView();
    // A view is attached that holds at least the header: a frame can be laid.
    bool CanWrite() const { return m_view && m_viewSize >= sizeof(FrameHeader); }

    // Lays one frame: the header, then the picture's leading rows whose
    // picture bytes lie in the sample's data (buffer, dataLength bytes:
    // SampleDataLength) and that fit the writable size; header.height tells
    // them, a null buffer gives none. No byte outside the data is read (a
    // row's bytes past its end are laid as zero), none outside the writable
    // size written. YUY2 rows are copied as the stored format lays them, and
    // header.dataLength is dataLength; a converted picture
    // (SetConnectedPicture) is converted top row first, and
    // header.dataLength is the YUY2 bytes laid. S_FALSE, writing nothing,
    // when !CanWrite(); else S_OK. Allocates nothing and makes no system
    // call.
    HRESULT WriteFrame(const BYTE* buffer, LONG dataLength);

    DWORD RegionSize() const { return m_regionSize; }
    const FrameGeometry& Geometry() const { return m_geometry; }
    const VIDEOINFOHEADER& StoredFormat() const { return m_format; }

private:
    void PlanRows();
    void PlanPlanes();
    void WriteConvertedFrame(const BYTE* buffer, LONG dataLength);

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
    LONGLONG m_pictureBytes;  // bytes of a row inside the picture's width
    LONG m_viewRows;          // rows of the geometry that fit the writable size
    LONGLONG m_spanBegin;     // buffer range that those rows read
    LONGLONG m_spanEnd;
    CPlaneLayout m_rowPlane;  // those rows' picture bytes, for RowsWithinData

    // The connected picture when it is converted, and what PlanPlanes derives
    // from it: its planes, the rows laid and the buffer range they read.
    bool m_converted;
    CConnectedPicture m_picture;
    CPlaneLayout m_planes;
    LONG m_convertedRows;
    LONGLONG m_convertedSpanBegin;
    LONGLONG m_convertedSpanEnd;
};
