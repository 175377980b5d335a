/*
 * Plans ahead which rows a frame can lay, so that a frame itself costs a few comparisons and then
 * a copy or a conversion. A new format, view or connected picture each ends in PlanRows, which
 * derives the row and span fields afresh and then calls PlanPlanes for a converted picture.
 * WriteFrame reads those derived fields, so a change to the format, geometry, view or picture must
 * be followed by PlanRows before the next frame.
 */
#include "framewriter.h"

#include <cstring>

#include "regionsize.h"

namespace {

constexpr LONGLONG kHeaderSize = sizeof(FrameHeader);

// Widened before the negation, since the most negative LONG has no positive counterpart in 32
// bits.
LONGLONG Magnitude(LONG value) { return value < 0 ? -static_cast<LONGLONG>(value) : value; }

bool HasFormatBlock(const AM_MEDIA_TYPE& mt) { return mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER); }

// Call only after HasFormatBlock has held. The copy also spares any assumption about the alignment
// of pbFormat.
VIDEOINFOHEADER ReadFormatBlock(const AM_MEDIA_TYPE& mt) {
    VIDEOINFOHEADER format;
    memcpy(&format, mt.pbFormat, sizeof format);
    return format;
}

}  // namespace

LONG SampleDataLength(LONG actualLength, LONG bufferSize) {
    if (actualLength < 0 || bufferSize < 0) return 0;
    return actualLength < bufferSize ? actualLength : bufferSize;
}

CFrameWriter::CFrameWriter()
    : m_format(),
      m_geometry(),
      m_regionSize(kInitialRegionSize),
      m_view(nullptr),
      m_viewSize(0),
      m_sourceOffset(0),
      m_rowPitch(0),
      m_rowSize(0),
      m_pictureBytes(0),
      m_viewRows(0),
      m_spanBegin(0),
      m_spanEnd(0),
      m_rowPlane(),
      m_converted(false),
      m_picture(),
      m_planes(),
      m_convertedRows(0),
      m_convertedSpanBegin(0),
      m_convertedSpanEnd(0) {}

HRESULT CFrameWriter::CheckFrameFormat(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return S_FALSE;
    if (!HasFormatBlock(*pmt)) return E_INVALIDARG;
    const VIDEOINFOHEADER format = ReadFormatBlock(*pmt);
    if (!IsSanePicture(format)) return E_INVALIDARG;
    const LONGLONG regionSize = RegionSizeFor(*pmt, ComputeFrameGeometry(format));
    return regionSize <= kMaxRegionSize ? S_OK : E_INVALIDARG;
}

HRESULT CFrameWriter::SetFrameFormat(const AM_MEDIA_TYPE* pmt) {
    const HRESULT checked = CheckFrameFormat(pmt);
    // Compared with S_OK rather than tested by FAILED(): the S_FALSE of a null pmt counts as
    // success there and would lead to the dereference below.
    if (checked != S_OK) return checked;
    m_format = ReadFormatBlock(*pmt);
    m_geometry = ComputeFrameGeometry(m_format);
    m_regionSize = static_cast<DWORD>(RegionSizeFor(*pmt, m_geometry));
    PlanRows();
    return S_OK;
}

void CFrameWriter::AttachView(BYTE* view, SIZE_T writableSize) {
    m_view = view;
    // A null view counts as zero bytes whatever size came with it, so no rows are planned for it.
    m_viewSize = view ? writableSize : 0;
    PlanRows();
}

void CFrameWriter::DetachView() { AttachView(nullptr, 0); }

void CFrameWriter::SetConnectedPicture(const CConnectedPicture* picture) {
    m_converted = picture && IsConvertedPicture(*picture);
    // Kept by value, so the caller's picture need not outlive the call. When nothing is converted
    // the old copy stays, but PlanPlanes returns before using it.
    if (m_converted) m_picture = *picture;
    PlanRows();
}

void CFrameWriter::PlanRows() {
    m_sourceOffset = SourceStartOffset(m_format);
    m_rowPitch = m_geometry.rowBytes;
    m_rowSize = Magnitude(m_geometry.rowBytes);
    // The picture's own bytes of a row, rounded up to whole bytes; a format
    // whose pixel size is unknown (no bit count) counts the whole row.
    const LONGLONG bits = m_format.bmiHeader.biBitCount;
    const LONGLONG width = m_geometry.width > 0 ? m_geometry.width : 0;
    // For example, 3 pixels of 16 bits give (48 + 7) / 8 = 6 picture bytes, in a row that padding
    // may make 8.
    m_pictureBytes = bits > 0 ? (width * bits + 7) / 8 : m_rowSize;
    if (m_pictureBytes > m_rowSize) m_pictureBytes = m_rowSize;

    LONGLONG rows = m_geometry.height > 0 ? m_geometry.height : 0;
    // Signed, so that a view smaller than the header gives a negative space instead of a huge one.
    // With 2000000 bytes and rows of 1280, 1999988 / 1280 leaves room for 1562 whole rows.
    const LONGLONG rowSpace = static_cast<LONGLONG>(m_viewSize) - kHeaderSize;
    if (rowSpace < 0) {
        rows = 0;
    } else if (m_rowSize > 0 && rows > rowSpace / m_rowSize) {
        rows = rowSpace / m_rowSize;
    }
    m_viewRows = static_cast<LONG>(rows);

    // The rows as one plane whose rows are their picture bytes, by which a
    // sample short of the frame is cut as a converted one is.
    m_rowPlane = {};
    m_rowPlane.planes = 1;
    m_rowPlane.offset[0] = m_sourceOffset;
    m_rowPlane.pitch[0] = m_rowPitch;
    m_rowPlane.rowBytes[0] = m_pictureBytes;

    m_spanBegin = 0;
    m_spanEnd = 0;
    if (rows > 0 && m_rowSize > 0) {
        // With a negative pitch the last row lies lowest in the buffer: 3 rows of 8 bytes from
        // offset 16 at pitch -8 end with the row at 0, and the span is 0 to 24.
        const LONGLONG lastRow = m_sourceOffset + (rows - 1) * m_rowPitch;
        m_spanBegin = m_rowPitch > 0 ? m_sourceOffset : lastRow;
        m_spanEnd = (m_rowPitch > 0 ? lastRow : m_sourceOffset) + m_rowSize;
    }
    // Must come last: it limits the converted rows by m_viewRows and m_rowSize.
    PlanPlanes();
}

void CFrameWriter::PlanPlanes() {
    m_convertedRows = 0;
    m_convertedSpanBegin = 0;
    m_convertedSpanEnd = 0;
    if (!m_converted) return;
    m_planes = LayOutPicture(m_picture);
    LONGLONG rows = m_picture.rows;
    if (rows > m_viewRows) rows = m_viewRows;
    // Each converted row fills a YUY2 row of the visible width, which the
    // stored format's rows must hold.
    if (m_rowSize < 2LL * m_picture.width) rows = 0;
    m_convertedRows = static_cast<LONG>(rows);
    if (m_convertedRows > 0) {
        MeasureReadSpan(m_planes, m_convertedRows, &m_convertedSpanBegin, &m_convertedSpanEnd);
    }
}

void CFrameWriter::WriteConvertedFrame(const BYTE* buffer, LONG dataLength) {
    LONG rows = buffer ? m_convertedRows : 0;
    // The span test settles a complete sample at once; only a short one needs its rows counted.
    if (rows > 0 && !(m_convertedSpanBegin >= 0 && m_convertedSpanEnd <= dataLength)) {
        rows = RowsWithinData(m_planes, rows, dataLength);
    }
    // Counts the visible YUY2 bytes, not the row stride: 640 x 480 gives 614400 even where
    // m_rowSize is larger.
    const LONG laidBytes = static_cast<LONG>(2LL * m_picture.width * rows);
    const FrameHeader header = {laidBytes, m_geometry.width, rows};
    memcpy(m_view, &header, sizeof header);
    if (rows == 0) return;
    ConvertPictureToYuy2(m_picture.format, LocatePlanes(m_planes, buffer), m_picture.width, rows,
                         m_view + sizeof header, static_cast<LONG>(m_rowSize));
}

HRESULT CFrameWriter::WriteFrame(const BYTE* buffer, LONG dataLength) {
    if (!CanWrite()) return S_FALSE;
    if (m_converted) {
        WriteConvertedFrame(buffer, dataLength);
        return S_OK;
    }

    LONG rows = m_viewRows;
    // Where rows hold no bytes nothing is copied, yet the header still gets the planned row count.
    const bool copies = rows > 0 && m_rowSize > 0;
    const bool whole = buffer && m_spanBegin >= 0 && m_spanEnd <= dataLength;
    if (copies && !whole) rows = buffer ? RowsWithinData(m_rowPlane, rows, dataLength) : 0;

    const FrameHeader header = {dataLength, m_geometry.width, rows};
    memcpy(m_view, &header, sizeof header);
    if (!copies || rows == 0) return S_OK;

    const BYTE* source = buffer + m_sourceOffset;
    BYTE* dest = m_view + sizeof header;
    const size_t rowSize = static_cast<size_t>(m_rowSize);
    if (whole && m_rowPitch > 0) {
        // Rows lie back to back in the buffer as in the region: one copy.
        memcpy(dest, source, rowSize * static_cast<size_t>(rows));
        return S_OK;
    }
    // Of a row whose picture lies in the data, the bytes behind the data's
    // end (its padding, no picture) are zero.
    for (LONG row = 0; row < rows; ++row, dest += rowSize, source += m_rowPitch) {
        // Not negative, as RowsWithinData kept only rows whose picture bytes lie in the data. With
        // rows of 8 bytes and 7 left in the data, 7 are copied and 1 is zeroed.
        const LONGLONG inData = dataLength - (m_sourceOffset + row * m_rowPitch);
        const size_t copied = inData < m_rowSize ? static_cast<size_t>(inData) : rowSize;
        memcpy(dest, source, copied);
        if (copied < rowSize) memset(dest + copied, 0, rowSize - copied);
    }
    return S_OK;
}
