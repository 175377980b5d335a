#include "framewriter.h"

#include <cstring>

namespace {

constexpr LONGLONG kHeaderSize = sizeof(FrameHeader);
constexpr LONGLONG kMaxRegionSize = 0xFFFFFFFFLL;

LONGLONG Magnitude(LONG value) { return value < 0 ? -static_cast<LONGLONG>(value) : value; }

}  // namespace

CFrameWriter::CFrameWriter()
    : m_format(),
      m_geometry(),
      m_regionSize(kInitialRegionSize),
      m_view(nullptr),
      m_viewSize(0),
      m_sourceOffset(0),
      m_rowPitch(0),
      m_rowSize(0),
      m_viewRows(0),
      m_spanBegin(0),
      m_spanEnd(0) {}

HRESULT CFrameWriter::SetFrameFormat(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return S_FALSE;
    if (!pmt->pbFormat || pmt->cbFormat < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
    VIDEOINFOHEADER format;
    memcpy(&format, pmt->pbFormat, sizeof format);
    const FrameGeometry geometry = ComputeFrameGeometry(format);

    const LONGLONG sampleSize = pmt->bFixedSizeSamples ? static_cast<LONGLONG>(pmt->lSampleSize) : 0;
    const LONGLONG dataSize = sampleSize != 0 ? sampleSize : Magnitude(geometry.rowBytes) * geometry.height;
    // A size that wraps in 32 bits would map a region far smaller than the
    // format says; refuse it instead.
    if (dataSize < 0 || dataSize > kMaxRegionSize - kRegionSizeMargin) return E_INVALIDARG;

    m_format = format;
    m_geometry = geometry;
    m_regionSize = static_cast<DWORD>(dataSize + kRegionSizeMargin);
    PlanRows();
    return S_OK;
}

void CFrameWriter::AttachView(BYTE* view, SIZE_T viewSize) {
    m_view = view;
    m_viewSize = view ? viewSize : 0;
    PlanRows();
}

void CFrameWriter::DetachView() { AttachView(nullptr, 0); }

void CFrameWriter::PlanRows() {
    m_sourceOffset = SourceStartOffset(m_format);
    m_rowPitch = m_geometry.rowBytes;
    m_rowSize = Magnitude(m_geometry.rowBytes);

    LONGLONG rows = m_geometry.height > 0 ? m_geometry.height : 0;
    const LONGLONG rowSpace = static_cast<LONGLONG>(m_viewSize) - kHeaderSize;
    if (rowSpace < 0) {
        rows = 0;
    } else if (m_rowSize > 0 && rows > rowSpace / m_rowSize) {
        rows = rowSpace / m_rowSize;
    }
    m_viewRows = static_cast<LONG>(rows);

    m_spanBegin = 0;
    m_spanEnd = 0;
    if (rows > 0 && m_rowSize > 0) {
        const LONGLONG lastRow = m_sourceOffset + (rows - 1) * m_rowPitch;
        m_spanBegin = m_rowPitch > 0 ? m_sourceOffset : lastRow;
        m_spanEnd = (m_rowPitch > 0 ? lastRow : m_sourceOffset) + m_rowSize;
    }
}

LONG CFrameWriter::RowsInBuffer(const BYTE* buffer, LONG bufferSize) const {
    if (!buffer || m_sourceOffset < 0 || m_sourceOffset + m_rowSize > bufferSize) return 0;
    // Row i starts at m_sourceOffset + i * m_rowPitch; count the leading rows
    // that end inside the buffer (pitch > 0) or start inside it (pitch < 0).
    const LONGLONG fit = m_rowPitch > 0 ? (bufferSize - m_sourceOffset - m_rowSize) / m_rowPitch + 1
                                        : m_sourceOffset / m_rowSize + 1;
    return fit < m_viewRows ? static_cast<LONG>(fit) : m_viewRows;
}

HRESULT CFrameWriter::WriteFrame(const BYTE* buffer, LONG dataLength, LONG bufferSize) {
    if (!m_view || m_viewSize < sizeof(FrameHeader)) return S_FALSE;

    LONG rows = m_viewRows;
    const bool copies = rows > 0 && m_rowSize > 0;
    if (copies && !(buffer && m_spanBegin >= 0 && m_spanEnd <= bufferSize)) rows = RowsInBuffer(buffer, bufferSize);

    const FrameHeader header = {dataLength, m_geometry.width, rows};
    memcpy(m_view, &header, sizeof header);
    if (!copies || rows == 0) return S_OK;

    const BYTE* source = buffer + m_sourceOffset;
    BYTE* dest = m_view + sizeof header;
    const size_t rowSize = static_cast<size_t>(m_rowSize);
    if (m_rowPitch > 0) {
        // Rows lie back to back in the buffer as in the region: one copy.
        memcpy(dest, source, rowSize * static_cast<size_t>(rows));
    } else {
        for (LONG row = 0; row < rows; ++row, dest += rowSize, source += m_rowPitch) memcpy(dest, source, rowSize);
    }
    return S_OK;
}
