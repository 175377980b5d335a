#include "framegeometry.h"

#include <cstdint>
#include <limits>

namespace {

// Two's complement reading of a 32-bit word; unsigned arithmetic keeps
// overflowing products and differences defined.
LONG Signed32(uint32_t value) { return static_cast<LONG>(value); }

LONG RowBytes(const BITMAPINFOHEADER& bitmap) {
    const uint32_t bits = bitmap.biBitCount;
    const uint32_t width = static_cast<uint32_t>(bitmap.biWidth);
    if (bits == 0 || bits % 8 != 0) return bitmap.biWidth;
    // Adding 3 and clearing the low two bits rounds up to a multiple of four: 24 bits at width 5
    // give 15, then 16.
    return Signed32(((bits / 8) * width + 3) & ~3u);
}

}  // namespace

bool IsTargetEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool IsSanePicture(const VIDEOINFOHEADER& format) {
    // In 64 bits, where none of these values can wrap.
    constexpr LONGLONG kLargest = std::numeric_limits<LONG>::max();
    const BITMAPINFOHEADER& bitmap = format.bmiHeader;
    const LONGLONG width = bitmap.biWidth;
    const LONGLONG height = bitmap.biHeight < 0 ? -static_cast<LONGLONG>(bitmap.biHeight) : bitmap.biHeight;
    if (width <= 0 || height <= 0 || height > kLargest) return false;
    const LONGLONG bits = bitmap.biBitCount;
    const LONGLONG rowBytes = bits == 0 || bits % 8 != 0 ? width : ((bits / 8) * width + 3) & ~3LL;
    if (rowBytes > kLargest) return false;
    const RECT& target = format.rcTarget;
    if (target.left < 0 || target.top < 0 || target.right < target.left || target.bottom < target.top ||
        target.right > width || target.bottom > height) {
        return false;
    }
    if (IsTargetEmpty(target)) return true;
    return bits * target.left <= kLargest && target.top * rowBytes <= kLargest;
}

FrameGeometry ComputeFrameGeometry(const VIDEOINFOHEADER& format) {
    const BITMAPINFOHEADER& bitmap = format.bmiHeader;
    const RECT& target = format.rcTarget;
    FrameGeometry geometry = {0, 0, 0};
    geometry.rowBytes = RowBytes(bitmap);
    if (IsTargetEmpty(target)) {
        const uint32_t height = static_cast<uint32_t>(bitmap.biHeight);
        geometry.width = bitmap.biWidth;
        // A height of -480 becomes 480; negating the unsigned value avoids signed overflow for
        // INT_MIN.
        geometry.height = Signed32(bitmap.biHeight < 0 ? 0u - height : height);
    } else {
        geometry.width = Signed32(static_cast<uint32_t>(target.right) - static_cast<uint32_t>(target.left));
        geometry.height = Signed32(static_cast<uint32_t>(target.bottom) - static_cast<uint32_t>(target.top));
    }
    return geometry;
}

LONGLONG SourceStartOffset(const VIDEOINFOHEADER& format) {
    const RECT& target = format.rcTarget;
    if (IsTargetEmpty(target)) return 0;
    const uint32_t bits = format.bmiHeader.biBitCount;
    const LONG leftBits = Signed32(bits * static_cast<uint32_t>(target.left));
    const LONG topBytes =
        Signed32(static_cast<uint32_t>(target.top) * static_cast<uint32_t>(RowBytes(format.bmiHeader)));
    // For 16 bits, width 640, left 10 and top 2: 160 / 8 + 2 * 1280 = 2580.
    return static_cast<LONGLONG>(leftBits / 8) + topBytes;
}

const BYTE* LocateSourceStart(const VIDEOINFOHEADER& format, const BYTE* buffer) {
    // Address arithmetic on the integer, so that a start outside the buffer
    // is a plain (wrapping) value rather than undefined pointer arithmetic.
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(SourceStartOffset(format));
    return reinterpret_cast<const BYTE*>(start);
}
