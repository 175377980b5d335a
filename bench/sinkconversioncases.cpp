#include "sinkconversioncases.h"

#include <memory>

#include "yuy2conversion.h"

namespace {

// The 4:2:0 and 4:2:2 formats may cost little more than the copy they
// replace; the RGB formats carry the matrix, measured against libyuv's.
constexpr double kYuvGoal = 1.15;

// A picture of format in tight planes, RGB bottom-up as a positive biHeight
// lays it, and the YUY2 rows it is laid into.
template <CPictureFormat format>
ConversionWork PrepareSinkConversion(const FrameSize& size) {
    struct Buffers {
        std::vector<BYTE> picture, yuy2;
        CPicturePlanes planes = {};
    };
    auto buffers = std::make_shared<Buffers>();
    const size_t w = static_cast<size_t>(size.width), h = static_cast<size_t>(size.height);
    size_t bytes = 0;
    switch (format) {
    case CPictureFormat::Nv12:
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: bytes = w * h * 3 / 2; break;
    case CPictureFormat::Rgb24: bytes = w * h * 3; break;
    case CPictureFormat::Rgb32: bytes = w * h * 4; break;
    default: bytes = w * h * 2; break;
    }
    buffers->picture.resize(bytes);
    for (size_t i = 0; i < bytes; ++i) buffers->picture[i] = static_cast<BYTE>(i * 7 + (i >> 12));
    buffers->yuy2.resize(w * h * 2);
    BYTE* const base = buffers->picture.data();
    CPicturePlanes& planes = buffers->planes;
    switch (format) {
    case CPictureFormat::Nv12:
        planes = {{base, base + w * h, nullptr}, {size.width, size.width, 0}};
        break;
    case CPictureFormat::I420:
        planes = {{base, base + w * h, base + w * h * 5 / 4}, {size.width, size.width / 2, size.width / 2}};
        break;
    case CPictureFormat::Yv12:
        planes = {{base, base + w * h * 5 / 4, base + w * h}, {size.width, size.width / 2, size.width / 2}};
        break;
    case CPictureFormat::Rgb24:
    case CPictureFormat::Rgb32: {
        const LONG pitch = static_cast<LONG>(bytes / h);
        planes = {{base + bytes - static_cast<size_t>(pitch), nullptr, nullptr}, {-pitch, 0, 0}};
        break;
    }
    default: planes = {{base, nullptr, nullptr}, {size.width * 2, 0, 0}}; break;
    }
    return [buffers, size] {
        ConvertPictureToYuy2(format, buffers->planes, size.width, size.height, buffers->yuy2.data(),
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
    };
}
