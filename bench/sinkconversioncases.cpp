#include "sinkconversioncases.h"

#include <memory>

#include "pagebytes.h"
#include "pictureplanes.h"
#include "toyuy2.h"

namespace {

// The 4:2:0 and 4:2:2 formats may cost little more than the copy they
// replace; the RGB formats carry the matrix, measured against libyuv's.
constexpr double kYuvGoal = 1.15;
// AYUV reads twice the bytes of the YUY2 frame it makes, P010 and P016 one
// and a half times.
constexpr double kAyuvGoal = 2.5;
constexpr double kWideGoal = 1.75;

// A picture of format in tight planes as the sink lays them out, RGB
// bottom-up as a positive biHeight lays it, and the YUY2 rows it is laid
// into, each buffer on a page as the memcpy's are.
template <CPictureFormat format>
ConversionWork PrepareSinkConversion(const FrameSize& size) {
    struct Buffers {
        CPageBytes picture, yuy2;
        CPicturePlanes planes = {};
    };
    auto buffers = std::make_shared<Buffers>();
    const CPlaneLayout layout = LayOutPlanes(format, size.width, size.height, ConventionalRowAlignment(format));
    const size_t bytes = static_cast<size_t>(layout.size);
    buffers->picture.Assign(bytes);
    buffers->yuy2.Assign(static_cast<size_t>(size.width) * size.height * 2);
    if (!buffers->picture.Data() || !buffers->yuy2.Data()) return {};
    for (size_t i = 0; i < bytes; ++i) buffers->picture.Data()[i] = static_cast<BYTE>(i * 7 + (i >> 12));
    buffers->planes = LocatePlanes(layout, buffers->picture.Data());
    return [buffers, size] {
        ConvertPictureToYuy2(format, buffers->planes, size.width, size.height, buffers->yuy2.Data(),
                             size.width * 2);
    };
}

}  // namespace

std::vector<ConversionCase> SinkConversionCases() {
    return {
        {"NV12 to YUY2", kYuvGoal, PrepareSinkConversion<CPictureFormat::Nv12>},
        {"I420 to YUY2", kYuvGoal, PrepareSinkConversion<CPictureFormat::I420>},
        {"YV12 to YUY2", kYuvGoal, PrepareSinkConversion<CPictureFormat::Yv12>},
        {"UYVY to YUY2", kYuvGoal, PrepareSinkConversion<CPictureFormat::Uyvy>},
        {"YVYU to YUY2", kYuvGoal, PrepareSinkConversion<CPictureFormat::Yvyu>},
        {"RGB24 to YUY2", kNoMemcpyGoal, PrepareSinkConversion<CPictureFormat::Rgb24>},
        {"RGB32 to YUY2", kNoMemcpyGoal, PrepareSinkConversion<CPictureFormat::Rgb32>},
        {"AYUV to YUY2", kAyuvGoal, PrepareSinkConversion<CPictureFormat::Ayuv>},
        {"P010 to YUY2", kWideGoal, PrepareSinkConversion<CPictureFormat::P010>},
        {"P016 to YUY2", kWideGoal, PrepareSinkConversion<CPictureFormat::P016>},
    };
}
