// Converted pictures end to end in real graphs: uncompressed AVIs that ffmpeg
// made play through the runtime's AVI source into the sink, an H.264 file
// through the runtime's decoder, each connected the way a host connects
// (IGraphBuilder::Connect, RenderFile), and formats the splitter does not
// offer come from the test source. Every frame the consumer
// reads must be the reference conversion of one source frame, later than the
// frame read before it.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "buildtreepath.h"
#include "connectedpicture.h"
#include "pictureplanes.h"
#include "sinkgraph.h"
#include "sinktestutil.h"
#include "videotype.h"
#include "yuy2conversion.h"

namespace {

const DWORD kFrameTimeoutMs = 5000;
const DWORD kCaseTimeoutMs = 120000;

// Planes of a picture laid out as DirectShow lays it, width being biWidth
// (the stride) and height biHeight: 8-bit planes as wide as the picture,
// I420/YV12 chroma planes half as wide, P010/P016 as NV12 with 16-bit samples,
// RGB rows aligned to 4 bytes and bottom-up for a positive height.
CPicturePlanes PlanesOf(CPictureFormat format, const BYTE* picture, LONG width, LONG height) {
    CPicturePlanes planes = {};
    const LONG rows = height < 0 ? -height : height;
    const BYTE* chroma = picture + width * rows;
    const LONG quarter = (width / 2) * (rows / 2);
    switch (format) {
    case CPictureFormat::Ayuv:
        planes = {{picture}, {width * 4}};
        break;
    case CPictureFormat::P010:
    case CPictureFormat::P016:
        planes = {{picture, picture + width * 2 * rows}, {width * 2, width * 2}};
        break;
    case CPictureFormat::Yuy2:
    case CPictureFormat::Uyvy:
    case CPictureFormat::Yvyu:
        planes = {{picture}, {width * 2}};
        break;
    case CPictureFormat::Nv12:
        planes = {{picture, chroma}, {width, width}};
        break;
    case CPictureFormat::I420:
        planes = {{picture, chroma, chroma + quarter}, {width, width / 2, width / 2}};
        break;
    case CPictureFormat::Yv12:
        planes = {{picture, chroma + quarter, chroma}, {width, width / 2, width / 2}};
        break;
    case CPictureFormat::Rgb24:
    case CPictureFormat::Rgb32: {
        const LONG stride = ((format == CPictureFormat::Rgb24 ? 3 : 4) * width + 3) & ~3;
        planes = height > 0 ? CPicturePlanes{{picture + (rows - 1) * stride}, {-stride}}
                            : CPicturePlanes{{picture}, {stride}};
        break;
    }
    }
    return planes;
}

// The visible part of a picture: width x rows from the buffer's top left.
struct Visible {
    LONG width;
    LONG rows;
    bool interlaced;
};

// The YUY2 rows the scalar reference makes of each picture, pictureBytes
// apart, in buffers of stride x |height| pixels.
std::vector<std::vector<BYTE>> ReferenceFrames(CPictureFormat format, const std::vector<BYTE>& pictures,
                                               size_t pictureBytes, LONG stride, LONG height, const Visible& visible) {
    std::vector<std::vector<BYTE>> frames;
    for (size_t at = 0; at + pictureBytes <= pictures.size(); at += pictureBytes) {
        std::vector<BYTE> frame(static_cast<size_t>(visible.width) * 2 * visible.rows);
        CPicturePlanes planes = PlanesOf(format, pictures.data() + at, stride, height);
        planes.fieldChroma = visible.interlaced;
        ConvertPictureToYuy2On(CSimdPath::Scalar, format, planes, visible.width, visible.rows, frame.data(),
                               visible.width * 2);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// Reads frames until the last source frame or the stream's end (a request no
// frame answers) and
// matches each against the references, which must come in order. The first
// frame was asked for before the graph ran, so that it is the stream's first.
struct MatchedFrames {
    std::vector<size_t> sources;
    std::string error;
};

// Whether every byte of frame lies within tolerance of the reference's.
bool IsCloseTo(const BYTE* frame, const std::vector<BYTE>& reference, int tolerance) {
    if (tolerance == 0) return memcmp(frame, reference.data(), reference.size()) == 0;
    for (size_t at = 0; at < reference.size(); ++at) {
        if (std::abs(frame[at] - reference[at]) > tolerance) return false;
    }
    return true;
}

MatchedFrames ReadAndMatchFrames(const CConsumerEvents& events, const CRegionView& view, LONG width, LONG height,
                                 const std::vector<std::vector<BYTE>>& references, int tolerance = 0) {
    MatchedFrames result;
    if (WaitForSingleObject(events.Ready(), kFrameTimeoutMs) != WAIT_OBJECT_0) {
        result.error = "no first frame";
        return result;
    }
    size_t next = 0;  // the earliest source frame the next frame may be
    do {
        const FrameHeader& header = view.Header();
        if (header.width != width || header.height != height || header.dataLength != width * 2 * height) {
            result.error = "frame " + std::to_string(result.sources.size()) + " is " +
                           std::to_string(header.dataLength) + " bytes " + std::to_string(header.width) + "x" +
                           std::to_string(header.height);
            return result;
        }
        size_t source = next;
        while (source < references.size() && !IsCloseTo(view.Rows(), references[source], tolerance)) ++source;
        if (source == references.size()) {
            result.error = "frame " + std::to_string(result.sources.size()) +
                           " is no conversion of a source frame after " + std::to_string(next);
            return result;
        }
        result.sources.push_back(source);
        next = source + 1;
    } while (next < references.size() && events.RequestFrame(kFrameTimeoutMs));
    return result;
}

std::vector<BYTE> ReadWholeFile(const std::wstring& path) {
    std::vector<BYTE> bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return bytes;
    BYTE chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

// The YUY2 format the consumer names for a width x |height| picture.
CMediaType NamedFormat(LONG width, LONG height) { return MakeYuy2Type(width, height < 0 ? -height : height); }

// The runtime's GStreamer parser that decodes what it reads
// ({F9D8D64E-A144-47DC-8EE0-F53498372C29}, not in mingw-w64's uuids.h).
const CLSID kDecodingParser = {0xf9d8d64e, 0xa144, 0x47dc, {0x8e, 0xe0, 0xf5, 0x34, 0x98, 0x37, 0x2c, 0x29}};

// A file that ffmpeg made at build time, of its test pattern at 64 x 48, and
// the same frames raw (decoded, for a compressed file), top row first as
// ffmpeg lays them; the runtime's parser plays it.
struct FileCase {
    const char* name;       // the files' name in the build tree
    const char* extension;  // of the played file
    const CLSID* parser;
    CPictureFormat format;
    const GUID* subtype;  // what the parser offers first
    LONG rawHeight;       // the raw frames' height, negative when top-down RGB
    int tolerance;        // of each byte laid from ffmpeg's: 0 where the decoder is exact
};

const LONG kFileWidth = 64;
const LONG kFileHeight = 48;

const FileCase kFileCases[] = {
    {"i420", ".avi", &CLSID_AviSplitter, CPictureFormat::I420, &kMediaSubtypeI420, kFileHeight, 0},
    {"uyvy", ".avi", &CLSID_AviSplitter, CPictureFormat::Uyvy, &MEDIASUBTYPE_UYVY, kFileHeight, 0},
    {"rgb24", ".avi", &CLSID_AviSplitter, CPictureFormat::Rgb24, &MEDIASUBTYPE_RGB24, -kFileHeight, 0},
    {"rgb32", ".avi", &CLSID_AviSplitter, CPictureFormat::Rgb32, &MEDIASUBTYPE_RGB32, -kFileHeight, 0},
    // Compressed files, decoded by the runtime's decoding parser, which offers
    // the decoder's own format first and a dozen others after it: H.264 in MP4
    // and MKV and MPEG-4 Part 2 in AVI byte for byte as ffmpeg decodes them.
    {"h264", ".mp4", &kDecodingParser, CPictureFormat::I420, &kMediaSubtypeI420, kFileHeight, 0},
    {"h264mkv", ".mkv", &kDecodingParser, CPictureFormat::I420, &kMediaSubtypeI420, kFileHeight, 0},
    {"mpeg4", ".avi", &kDecodingParser, CPictureFormat::I420, &kMediaSubtypeI420, kFileHeight, 0},
    // The runtime decodes JPEG with another IDCT than ffmpeg: each byte lies
    // within 4 of ffmpeg's here.
    {"mjpeg", ".avi", &kDecodingParser, CPictureFormat::I420, &kMediaSubtypeI420, kFileHeight, 6},
};

std::wstring MediaPath(const char* name, const char* extension) {
    return BuildTreePath((std::string(TAVRIN_CONVERSION_MEDIA) + "/" + name + extension).c_str());
}

// How the graph reaches the sink: IGraphBuilder::Connect from the parser's
// video pin, or IGraphBuilder::RenderFile with the sink already in the graph.
enum class FileRoute { Connect, RenderFile };

class FileConversion : public ::testing::TestWithParam<std::tuple<FileCase, FileRoute>> {};

// The parser's pin that offers video, connected to the file's source.
HRESULT AddParser(IGraphBuilder* graph, const FileCase& file, IPin** video) {
    CInterfacePtr<IBaseFilter> source, parser;
    HRESULT hr = graph->AddSourceFilter(MediaPath(file.name, file.extension).c_str(), L"File source", &source);
    if (SUCCEEDED(hr)) hr = CoCreateInstance(*file.parser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.PPV());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(parser.Get(), L"Parser");
    if (FAILED(hr)) return hr;
    CInterfacePtr<IPin> sourceOut(FirstPin(source.Get())), parserIn(FirstPin(parser.Get()));
    if (!sourceOut || !parserIn) return E_UNEXPECTED;
    hr = graph->ConnectDirect(sourceOut.Get(), parserIn.Get(), nullptr);
    if (FAILED(hr)) return hr;
    *video = FindVideoOutput(parser.Get());
    return *video ? S_OK : VFW_E_NO_ACCEPTABLE_TYPES;
}

TEST_P(FileConversion, EveryFrameReadIsTheReferenceConversionOfASourceFrame) {
    const FileCase& file = std::get<0>(GetParam());
    const FileRoute route = std::get<1>(GetParam());
    CWatchdog watchdog(kCaseTimeoutMs, "a file played into the sink");
    const std::vector<BYTE> raw = ReadWholeFile(MediaPath(file.name, ".raw"));
    const size_t pictureBytes = static_cast<size_t>(PictureSize(file.format, kFileWidth, file.rawHeight));
    ASSERT_FALSE(raw.empty()) << "no raw frames from ffmpeg";
    ASSERT_EQ(raw.size() % pictureBytes, 0u);
    const std::vector<std::vector<BYTE>> references =
        ReferenceFrames(file.format, raw, pictureBytes, kFileWidth, file.rawHeight, {kFileWidth, kFileHeight, false});

    CSinkGraph graph;
    ASSERT_EQ(graph.BuildSink(), S_OK);
    const std::wstring name = UniqueChannelName(L"file");
    CConsumerEvents events(name);
    ASSERT_TRUE(events.Valid());
    CMediaType named = NamedFormat(kFileWidth, kFileHeight);
    ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &named), S_OK);

    if (route == FileRoute::Connect) {
        CInterfacePtr<IPin> video;
        ASSERT_EQ(AddParser(graph.Graph(), file, &video), S_OK) << "the parser offers no video";
        CMediaType offered;
        {
            CInterfacePtr<IEnumMediaTypes> types;
            ASSERT_EQ(video->EnumMediaTypes(&types), S_OK);
            AM_MEDIA_TYPE* first = nullptr;
            ASSERT_EQ(types->Next(1, &first, nullptr), S_OK);
            offered = *first;
            DeleteMediaType(first);
        }
        EXPECT_EQ(offered.subtype, *file.subtype) << "the parser's first type";
        // The runtime's parsers propose raw video with variable-size samples.
        EXPECT_FALSE(offered.bFixedSizeSamples);
        ASSERT_EQ(graph.Graph()->Connect(video.Get(), graph.SinkPin()), S_OK);
    } else {
        const HRESULT hr = graph.Graph()->RenderFile(MediaPath(file.name, file.extension).c_str(), nullptr);
        ASSERT_EQ(hr, S_OK);
    }
    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(graph.SinkPin()->ConnectionMediaType(&connected), S_OK);
    EXPECT_EQ(connected.subtype, *file.subtype);
    FreeMediaType(connected);

    CInterfacePtr<IMediaFilter> timing;
    ASSERT_EQ(graph.Graph()->QueryInterface(IID_IMediaFilter, timing.PPV()), S_OK);
    timing->SetSyncSource(nullptr);
    SetEvent(events.Start());
    ASSERT_TRUE(SUCCEEDED(graph.Control()->Run()));
    CRegionView view;
    ASSERT_TRUE(view.Open(name));
    const MatchedFrames frames = ReadAndMatchFrames(events, view, kFileWidth, kFileHeight, references, file.tolerance);
    EXPECT_EQ(frames.error, "");
    ASSERT_FALSE(frames.sources.empty());
    EXPECT_EQ(frames.sources[0], 0u) << "the first frame";
    std::printf("%s: %u frames read, each a source frame\n", file.name, static_cast<unsigned>(frames.sources.size()));
}

INSTANTIATE_TEST_SUITE_P(Formats, FileConversion,
                         ::testing::Combine(::testing::ValuesIn(kFileCases),
                                            ::testing::Values(FileRoute::Connect, FileRoute::RenderFile)),
                         [](const ::testing::TestParamInfo<std::tuple<FileCase, FileRoute>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == FileRoute::Connect ? "Connect" : "RenderFile");
                         });

// Formats the splitter has no type for, and the row orders and paddings it
// does not make, from the test source: each frame a picture of its own. A
// padded picture lies in a buffer of stride x bufferRows pixels, as a decoder
// that pads its rows gives it (biWidth the stride, rcSource the picture).
struct SourceCase {
    const char* name;
    CPictureFormat format;
    const GUID* subtype;
    const GUID* formatType;
    LONG width;
    LONG height;
    LONG stride = 0;      // 0: the width
    LONG bufferRows = 0;  // 0: |height|
    bool interlaced = false;
};

const SourceCase kSourceCases[] = {
    {"Nv12", CPictureFormat::Nv12, &MEDIASUBTYPE_NV12, &FORMAT_VideoInfo, 64, 48},
    {"Nv12VideoInfo2", CPictureFormat::Nv12, &MEDIASUBTYPE_NV12, &FORMAT_VideoInfo2, 22, 20},
    {"Yvyu", CPictureFormat::Yvyu, &MEDIASUBTYPE_YVYU, &FORMAT_VideoInfo, 64, 48},
    {"Yv12", CPictureFormat::Yv12, &MEDIASUBTYPE_YV12, &FORMAT_VideoInfo2, 22, 20},
    {"Rgb24BottomUpPaddedRows", CPictureFormat::Rgb24, &MEDIASUBTYPE_RGB24, &FORMAT_VideoInfo, 22, 21},
    {"Rgb32BottomUp", CPictureFormat::Rgb32, &MEDIASUBTYPE_RGB32, &FORMAT_VideoInfo2, 32, 24},
    {"Ayuv", CPictureFormat::Ayuv, &MEDIASUBTYPE_AYUV, &FORMAT_VideoInfo2, 64, 48},
    {"P010", CPictureFormat::P010, &kMediaSubtypeP010, &FORMAT_VideoInfo2, 64, 48},
    {"P016", CPictureFormat::P016, &kMediaSubtypeP016, &FORMAT_VideoInfo, 22, 20},
    {"Yuy2Padded", CPictureFormat::Yuy2, &MEDIASUBTYPE_YUY2, &FORMAT_VideoInfo, 64, 48, 80, 50},
    {"UyvyPadded", CPictureFormat::Uyvy, &MEDIASUBTYPE_UYVY, &FORMAT_VideoInfo2, 64, 48, 72, 48},
    {"YvyuPadded", CPictureFormat::Yvyu, &MEDIASUBTYPE_YVYU, &FORMAT_VideoInfo, 22, 20, 32, 22},
    {"Nv12Padded", CPictureFormat::Nv12, &MEDIASUBTYPE_NV12, &FORMAT_VideoInfo2, 64, 48, 80, 52},
    {"I420Padded", CPictureFormat::I420, &kMediaSubtypeI420, &FORMAT_VideoInfo, 64, 48, 72, 50},
    {"Yv12Padded", CPictureFormat::Yv12, &MEDIASUBTYPE_YV12, &FORMAT_VideoInfo2, 22, 20, 28, 24},
    {"Rgb24BottomUpPadded", CPictureFormat::Rgb24, &MEDIASUBTYPE_RGB24, &FORMAT_VideoInfo, 22, 20, 30, 23},
    {"Rgb32TopDownPadded", CPictureFormat::Rgb32, &MEDIASUBTYPE_RGB32, &FORMAT_VideoInfo2, 32, -24, 40, 26},
    {"AyuvPadded", CPictureFormat::Ayuv, &MEDIASUBTYPE_AYUV, &FORMAT_VideoInfo2, 64, 48, 72, 50},
    {"P010Padded", CPictureFormat::P010, &kMediaSubtypeP010, &FORMAT_VideoInfo2, 64, 48, 80, 52},
    {"P016Padded", CPictureFormat::P016, &kMediaSubtypeP016, &FORMAT_VideoInfo, 64, 48, 72, 50},
    {"Nv12Interlaced", CPictureFormat::Nv12, &MEDIASUBTYPE_NV12, &FORMAT_VideoInfo2, 64, 48, 0, 0, true},
    {"I420InterlacedPadded", CPictureFormat::I420, &kMediaSubtypeI420, &FORMAT_VideoInfo2, 64, 48, 72, 52, true},
    {"P010Interlaced", CPictureFormat::P010, &kMediaSubtypeP010, &FORMAT_VideoInfo2, 64, 48, 0, 0, true},
};

// AMINTERLACE_IsInterlaced of VIDEOINFOHEADER2's dwInterlaceFlags.
constexpr DWORD kIsInterlaced = 0x1;

const LONG kSourceFrames = 40;

BYTE PictureByte(LONG frame, size_t at) { return static_cast<BYTE>(frame * 37 + at * 11 + at / 7); }

class SourceConversion : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceConversion, EveryFrameReadIsTheReferenceConversionOfASourceFrame) {
    const SourceCase& test = GetParam();
    CWatchdog watchdog(kCaseTimeoutMs, "the test source played into the sink");
    const LONG rows = test.height < 0 ? -test.height : test.height;
    const LONG stride = test.stride ? test.stride : test.width;
    const LONG bufferRows = test.bufferRows ? test.bufferRows : rows;
    const LONG bufferHeight = test.height < 0 ? -bufferRows : bufferRows;
    CMediaType type = MakeVideoType(*test.subtype, stride, bufferHeight, *test.formatType);
    // Both headers begin with rcSource and rcTarget.
    if (stride != test.width || bufferRows != rows) {
        RECT* rectangles = reinterpret_cast<RECT*>(type.Format());
        rectangles[0] = RECT{0, 0, test.width, rows};
        rectangles[1] = rectangles[0];
    }
    if (test.interlaced) reinterpret_cast<VIDEOINFOHEADER2*>(type.Format())->dwInterlaceFlags = kIsInterlaced;
    const size_t pictureBytes = type.lSampleSize;
    std::vector<BYTE> pictures(pictureBytes * kSourceFrames);
    for (size_t at = 0; at < pictures.size(); ++at) pictures[at] = PictureByte(static_cast<LONG>(at / pictureBytes), at);
    const std::vector<std::vector<BYTE>> references =
        ReferenceFrames(test.format, pictures, pictureBytes, stride, bufferHeight, {test.width, rows, test.interlaced});

    TestSourceConfig config;
    config.frameLimit = kSourceFrames;
    config.frameIntervalMs = 10;
    config.filler = [&](IMediaSample* sample, LONG frame) {
        BYTE* buffer = nullptr;
        if (FAILED(sample->GetPointer(&buffer)) || sample->GetSize() < static_cast<LONG>(pictureBytes)) return E_FAIL;
        memcpy(buffer, pictures.data() + frame * pictureBytes, pictureBytes);
        return sample->SetActualDataLength(static_cast<LONG>(pictureBytes));
    };
    CSinkGraph graph;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    const std::wstring name = UniqueChannelName(L"source");
    CConsumerEvents events(name);
    ASSERT_TRUE(events.Valid());
    CMediaType named = NamedFormat(test.width, test.height);
    ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &named), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);
    SetEvent(events.Start());
    ASSERT_TRUE(SUCCEEDED(graph.Control()->Run()));
    CRegionView view;
    ASSERT_TRUE(view.Open(name));

    const MatchedFrames frames = ReadAndMatchFrames(events, view, test.width, rows, references);
    EXPECT_EQ(frames.error, "");
    EXPECT_GE(frames.sources.size(), 2u) << "frames apart";
}

INSTANTIATE_TEST_SUITE_P(Formats, SourceConversion, ::testing::ValuesIn(kSourceCases),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace
