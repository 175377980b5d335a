#include "zeroframe.h"

#include <cstddef>

#include "errortext.h"

namespace {

// Of each this many bytes of a frame of nothing, at most one is not zero.
constexpr unsigned long long kStrayBytesPer = 256;

}  // namespace

HRESULT CheckFrameHasPicture(const TavrinFrame& frame, unsigned long number, std::string& error) {
    const size_t pictureBytes = static_cast<size_t>(frame.width) * 2;
    const unsigned long long total = static_cast<unsigned long long>(pictureBytes) * frame.height;
    // A picture shows within its first rows; only a frame of nothing is read whole.
    const unsigned long long stray = total / kStrayBytesPer;
    unsigned long long nonZero = 0;
    for (int32_t row = 0; row < frame.height && nonZero <= stray; ++row) {
        const uint8_t* bytes = frame.pixels + static_cast<ptrdiff_t>(row) * frame.rowBytes;
        for (size_t i = 0; i < pictureBytes; ++i) nonZero += bytes[i] != 0;
    }
    if (total == 0 || nonZero > stray) return S_OK;
    error = FormatText("frame %lu came as zero bytes, which is no picture: the source gave none (the runtime "
                       "here does so for uncompressed I420 AVI at widths that are not a multiple of 8)",
                       number);
    return E_FAIL;
}
