/*
 * Turns grabbed YUY2 frames into records of one size and hands them to a single output, with or
 * without YUV4MPEG2 framing. Open comes first, then Begin, which stores the layout that Write pads
 * to and the header's length. Write notes the record size, and Keep multiplies it by a frame count
 * to find where a stopped run's output should end. That sum holds because cut frames are filled up
 * to the layout's height.
 */
#include "framestream.h"

#include <cstring>

#include "errortext.h"

namespace {

const char kFrameMarker[] = "FRAME\n";
// The marker goes out without its terminating null: 6 bytes, not 7.
constexpr size_t kFrameMarkerBytes = sizeof(kFrameMarker) - 1;

// Black in limited-range YUY2: Y 16, U and V 128.
const BYTE kBlackPair[4] = {16, 128, 16, 128};

// A row's whole pixel pairs, without alignment bytes.
size_t PairBytes(LONG width) { return (size_t(width) + 1) / 2 * sizeof(kBlackPair); }

}  // namespace

HRESULT CFrameStream::Open(const std::wstring& path, bool overwrite, std::string& error) {
    return m_output.Open(path, overwrite, error);
}

HRESULT CFrameStream::Begin(const TavrinLayout& layout, const CFrameRate& rate, std::string& error) {
    m_layout = layout;
    // A raw stream keeps 0 here, so that Keep counts from the very first byte.
    m_headerBytes = 0;
    if (m_kind == CStreamKind::Raw) return S_OK;
    // Progressive, square pixels, 4:2:2 of limited range: what the sink lays.
    const std::string header =
        FormatText("YUV4MPEG2 W%ld H%ld F%llu:%llu Ip A1:1 C422 XCOLORRANGE=LIMITED\n",
                   static_cast<long>(layout.width), static_cast<long>(layout.height),
                   static_cast<unsigned long long>(rate.numerator),
                   static_cast<unsigned long long>(rate.denominator));
    m_headerBytes = header.size();
    return m_output.Write(header.data(), header.size(), error);
}

TavrinFrame CFrameStream::Tight(const TavrinFrame& frame) {
    // An odd width still takes a whole pair: 5 pixels make 3 pairs, 12 bytes.
    const size_t rowBytes = PairBytes(m_layout.width);
    m_tight.resize(rowBytes * size_t(m_layout.height));
    for (LONG row = 0; row < frame.height; ++row) {
        std::memcpy(&m_tight[row * rowBytes], frame.pixels + size_t(row) * size_t(frame.rowBytes), rowBytes);
    }
    // Rows are whole pairs, so steps of 4 bytes from the first missing row end exactly at the
    // buffer's end.
    for (size_t at = size_t(frame.height) * rowBytes; at < m_tight.size(); at += sizeof(kBlackPair)) {
        std::memcpy(&m_tight[at], kBlackPair, sizeof(kBlackPair));
    }
    TavrinFrame tight = frame;
    tight.height = m_layout.height;
    tight.rowBytes = static_cast<int32_t>(rowBytes);
    tight.dataLength = static_cast<int32_t>(m_tight.size());
    // The result borrows m_tight and holds only until the next call of Tight.
    tight.pixels = m_tight.data();
    return tight;
}

HRESULT CFrameStream::Write(const TavrinFrame& frame, std::string& error) {
    const bool cut = frame.height < m_layout.height;
    if (m_kind == CStreamKind::Raw) {
        // Rows without their alignment bytes, as rawvideo reads them.
        const TavrinFrame tight = cut || size_t(frame.rowBytes) != PairBytes(frame.width) ? Tight(frame) : frame;
        m_frameBytes = size_t(tight.rowBytes) * size_t(tight.height);
        return m_output.Write(tight.pixels, static_cast<size_t>(m_frameBytes), error);
    }
    const TavrinFrame whole = cut ? Tight(frame) : frame;
    uint64_t planeBytes = 0;
    if (TavrinGetConvertedBytes(&whole, TAVRIN_FORMAT_I422, whole.width, &planeBytes) != TAVRIN_OK) {
        error = "frame " + std::to_string(whole.frameCounter) + " cannot be converted to planar 4:2:2";
        return E_FAIL;
    }
    m_buffer.resize(kFrameMarkerBytes + static_cast<size_t>(planeBytes));
    std::memcpy(m_buffer.data(), kFrameMarker, kFrameMarkerBytes);
    TavrinConvertFrame(&whole, TAVRIN_FORMAT_I422, m_buffer.data() + kFrameMarkerBytes, whole.width, planeBytes);
    m_frameBytes = m_buffer.size();
    return m_output.Write(m_buffer.data(), m_buffer.size(), error);
}

void CFrameStream::Keep(unsigned long frames) {
    // With a 60-byte header, 1000-byte records and 3 frames, the length passed on is 3060.
    m_output.Keep(frames == 0 ? 0 : m_headerBytes + frames * m_frameBytes);
}
