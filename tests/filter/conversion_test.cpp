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

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "buildtreepath.h"
#include "comptr.h"
#include "connectedpicture.h"
#include "consumerchannel.h"
#include "filterpins.h"
#include "frameregion.h"
#include "grapheventqueue.h"
#include "sinkgraph.h"
#include "testfolder.h"
#include "testprocess.h"
#include "toyuy2.h"
#include "videotype.h"

namespace {

const DWORD kFrameTimeoutMs = 5000;
const DWORD kCaseTimeoutMs = 120000;

// The rows of a picture's planes in memory order, as DirectShow lays them out
// (width being biWidth, the stride): 8-bit planes as wide as the picture,
// I420/YV12 chroma planes half as wide with a row for two picture rows,
// P010/P016 as NV12 with 16-bit samples.
struct PlaneShape {
    LONG rowBytes;
    LONG rows;
};

std::vector<PlaneShape> ShapesOf(CPictureFormat format, LONG width, LONG rows) {
    const LONG chromaRows = (rows + 1) / 2;
    switch (format) {
    case CPictureFormat::Nv12: return {{width, rows}, {width, chromaRows}};
    case CPictureFormat::P010:
    case CPictureFormat::P016: return {{width * 2, rows}, {width * 2, chromaRows}};
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: return {{width, rows}, {width / 2, chromaRows}, {width / 2, chromaRows}};
    case CPictureFormat::Rgb24: return {{width * 3, rows}};
    case CPictureFormat::Rgb32:
    case CPictureFormat::Ayuv: return {{width * 4, rows}};
    default: return {{width * 2, rows}};
    }
}

// The alignment of each plane's rows where the type says nothing else: RGB
// rows as DIB rows, to 4 bytes; the YUV formats' end to end.
LONG ConventionalAlignment(CPictureFormat format) {
    return format == CPictureFormat::Rgb24 || format == CPictureFormat::Rgb32 ? 4 : 1;
}

LONG Padded(LONG bytes, LONG alignment) { return (bytes + alignment - 1) / alignment * alignment; }

// Bytes of a picture whose planes' rows are each padded to alignment bytes.
size_t PictureBytes(CPictureFormat format, LONG width, LONG height, LONG alignment) {
    size_t bytes = 0;
    for (const PlaneShape& plane : ShapesOf(format, width, height < 0 ? -height : height)) {
        bytes += static_cast<size_t>(Padded(plane.rowBytes, alignment)) * plane.rows;
    }
    return bytes;
}

// The planes of such a picture, one behind the other (YV12: V before U), RGB
// bottom-up for a positive height.
CPicturePlanes PlanesOf(CPictureFormat format, const BYTE* picture, LONG width, LONG height, LONG alignment) {
    CPicturePlanes planes = {};
    const LONG rows = height < 0 ? -height : height;
    const std::vector<PlaneShape> shapes = ShapesOf(format, width, rows);
    const BYTE* at = picture;
    for (size_t plane = 0; plane < shapes.size(); ++plane) {
        const size_t slot = format == CPictureFormat::Yv12 && plane > 0 ? 3 - plane : plane;
        planes.rows[slot] = at;
        planes.pitch[slot] = Padded(shapes[plane].rowBytes, alignment);
        at += static_cast<size_t>(planes.pitch[slot]) * shapes[plane].rows;
    }
    if ((format == CPictureFormat::Rgb24 || format == CPictureFormat::Rgb32) && height > 0) {
        planes.rows[0] += static_cast<size_t>(rows - 1) * planes.pitch[0];
        planes.pitch[0] = -planes.pitch[0];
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
// apart, in buffers of stride x |height| pixels whose planes' rows are padded
// to alignment bytes.
std::vector<std::vector<BYTE>> ReferenceFrames(CPictureFormat format, const std::vector<BYTE>& pictures,
                                               size_t pictureBytes, LONG stride, LONG height, const Visible& visible,
                                               LONG alignment) {
    std::vector<std::vector<BYTE>> frames;
    for (size_t at = 0; at + pictureBytes <= pictures.size(); at += pictureBytes) {
        std::vector<BYTE> frame(static_cast<size_t>(visible.width) * 2 * visible.rows);
        CPicturePlanes planes = PlanesOf(format, pictures.data() + at, stride, height, alignment);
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

// Names the channel, connects the test source's type and runs the graph, with
// the consumer's first request made before, so that it is the stream's first
// frame.
void NameConnectAndRun(CSinkGraph& graph, const CMediaType& type, const CMediaType& named,
                       const std::wstring& name, const CConsumerEvents& events) {
    ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &named), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);
    SetEvent(events.Start());
    ASSERT_TRUE(SUCCEEDED(graph.Control()->Run()));
}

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
    const size_t pictureBytes =
        PictureBytes(file.format, kFileWidth, file.rawHeight, ConventionalAlignment(file.format));
    ASSERT_FALSE(raw.empty()) << "no raw frames from ffmpeg";
    ASSERT_EQ(raw.size() % pictureBytes, 0u);
    const std::vector<std::vector<BYTE>> references =
        ReferenceFrames(file.format, raw, pictureBytes, kFileWidth, file.rawHeight, {kFileWidth, kFileHeight, false},
                        ConventionalAlignment(file.format));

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

// count pictures of pictureBytes each, every one unlike the others.
std::vector<BYTE> MakePictures(size_t pictureBytes, LONG count) {
    std::vector<BYTE> pictures(pictureBytes * count);
    for (size_t at = 0; at < pictures.size(); ++at) pictures[at] = PictureByte(static_cast<LONG>(at / pictureBytes), at);
    return pictures;
}

// A test source that delivers the pictures in order, one every 10 ms, and
// then ends the stream; with a frame limit raised, it goes round them again.
TestSourceConfig PictureSource(const std::vector<BYTE>& pictures, size_t pictureBytes) {
    const LONG count = static_cast<LONG>(pictures.size() / pictureBytes);
    TestSourceConfig config;
    config.frameLimit = count;
    config.frameIntervalMs = 10;
    config.filler = [&pictures, pictureBytes, count](IMediaSample* sample, LONG frame) {
        BYTE* buffer = nullptr;
        if (FAILED(sample->GetPointer(&buffer)) || sample->GetSize() < static_cast<LONG>(pictureBytes)) return E_FAIL;
        memcpy(buffer, pictures.data() + (frame % count) * pictureBytes, pictureBytes);
        return sample->SetActualDataLength(static_cast<LONG>(pictureBytes));
    };
    return config;
}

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
    const std::vector<BYTE> pictures = MakePictures(pictureBytes, kSourceFrames);
    const std::vector<std::vector<BYTE>> references =
        ReferenceFrames(test.format, pictures, pictureBytes, stride, bufferHeight, {test.width, rows, test.interlaced},
                        ConventionalAlignment(test.format));

    const TestSourceConfig config = PictureSource(pictures, pictureBytes);
    CSinkGraph graph;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    const std::wstring name = UniqueChannelName(L"source");
    CConsumerEvents events(name);
    ASSERT_TRUE(events.Valid());
    ASSERT_NO_FATAL_FAILURE(NameConnectAndRun(graph, type, NamedFormat(test.width, test.height), name, events));
    CRegionView view;
    ASSERT_TRUE(view.Open(name));

    const MatchedFrames frames = ReadAndMatchFrames(events, view, test.width, rows, references);
    EXPECT_EQ(frames.error, "");
    EXPECT_GE(frames.sources.size(), 2u) << "frames apart";
}

INSTANTIATE_TEST_SUITE_P(Formats, SourceConversion, ::testing::ValuesIn(kSourceCases),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// The row layouts a type can name of its buffer, in every format: each
// plane's rows end to end, or each rounded up to 4 bytes (which a decoder
// that pads them says only through biSizeImage), both as variable-size
// samples, as the runtime proposes raw video; a stride (biWidth) wider than
// the picture that rcSource names, with no image size; and an image size of
// none of these, which is refused, never read as some layout.
enum class RowLayout { Packed, Rounded, StrideWithSource, NoLayout };

struct LayoutFormat {
    const char* name;
    CPictureFormat format;
    const GUID* subtype;
};

const LayoutFormat kLayoutFormats[] = {
    {"Yuy2", CPictureFormat::Yuy2, &MEDIASUBTYPE_YUY2}, {"Uyvy", CPictureFormat::Uyvy, &MEDIASUBTYPE_UYVY},
    {"Yvyu", CPictureFormat::Yvyu, &MEDIASUBTYPE_YVYU}, {"Nv12", CPictureFormat::Nv12, &MEDIASUBTYPE_NV12},
    {"I420", CPictureFormat::I420, &kMediaSubtypeI420}, {"Yv12", CPictureFormat::Yv12, &MEDIASUBTYPE_YV12},
    {"Rgb24", CPictureFormat::Rgb24, &MEDIASUBTYPE_RGB24}, {"Rgb32", CPictureFormat::Rgb32, &MEDIASUBTYPE_RGB32},
    {"Ayuv", CPictureFormat::Ayuv, &MEDIASUBTYPE_AYUV},  {"P010", CPictureFormat::P010, &kMediaSubtypeP010},
    {"P016", CPictureFormat::P016, &kMediaSubtypeP016},
};

// 22 pixels: rows that rounding to 4 bytes pads in I420, YV12, NV12 and RGB24.
const LONG kLayoutWidth = 22;
const LONG kLayoutRows = 20;
const LONG kLayoutStride = 30;
const LONG kLayoutBufferRows = 22;
const LONG kLayoutFrames = 12;

// rcSource and rcTarget of the type's block, with which both headers begin.
RECT* RectanglesOf(CMediaType& type) { return reinterpret_cast<RECT*>(type.Format()); }

class SampleLayout : public ::testing::TestWithParam<std::tuple<LayoutFormat, RowLayout>> {};

TEST_P(SampleLayout, FramesAreReadInTheRowsTheTypeNames) {
    const LayoutFormat& format = std::get<0>(GetParam());
    const RowLayout layout = std::get<1>(GetParam());
    CWatchdog watchdog(kCaseTimeoutMs, "the test source played into the sink");
    const bool strided = layout == RowLayout::StrideWithSource;
    const LONG stride = strided ? kLayoutStride : kLayoutWidth;
    const LONG bufferRows = strided ? kLayoutBufferRows : kLayoutRows;
    const LONG alignment = layout == RowLayout::Rounded   ? 4
                           : layout == RowLayout::Packed  ? 1
                                                          : ConventionalAlignment(format.format);
    const size_t pictureBytes = PictureBytes(format.format, stride, bufferRows, alignment);
    CMediaType type = MakeVideoType(*format.subtype, stride, bufferRows, FORMAT_VideoInfo);
    if (strided) {
        RectanglesOf(type)[0] = RECT{0, 0, kLayoutWidth, kLayoutRows};
        RectanglesOf(type)[1] = RectanglesOf(type)[0];
        type.SetSampleSize(static_cast<ULONG>(pictureBytes));
        BitmapOf(type).biSizeImage = 0;
    } else {
        type.SetVariableSize();
        BitmapOf(type).biSizeImage = static_cast<DWORD>(pictureBytes);
    }

    const std::vector<BYTE> pictures = MakePictures(pictureBytes, kLayoutFrames);
    const std::vector<std::vector<BYTE>> references = ReferenceFrames(
        format.format, pictures, pictureBytes, stride, bufferRows, {kLayoutWidth, kLayoutRows, false}, alignment);
    const TestSourceConfig config = PictureSource(pictures, pictureBytes);
    CMediaType named = NamedFormat(kLayoutWidth, kLayoutRows);

    if (layout == RowLayout::NoLayout) {
        // Two bytes more than the conventional rows: no layout of the buffer.
        CMediaType refused = type;
        BitmapOf(refused).biSizeImage += 2;
        CSinkGraph graph;
        ASSERT_EQ(graph.Build(refused, config), S_OK);
        EXPECT_EQ(graph.SinkPin()->QueryAccept(&refused), S_FALSE);
        EXPECT_EQ(graph.Connect(&refused), VFW_E_TYPE_NOT_ACCEPTED);
        // Nor does it come in as a sample's new type: the stream ends.
        auto attached = std::make_shared<std::atomic<bool>>(false);
        TestSourceConfig changing = config;
        changing.frameLimit = -1;
        changing.filler = [&, attached](IMediaSample* sample, LONG frame) {
            const HRESULT hr = config.filler(sample, frame);
            if (FAILED(hr) || attached->exchange(true)) return hr;
            return sample->SetMediaType(&refused);
        };
        ASSERT_EQ(graph.ReplaceSource(type, changing), S_OK);
        const std::wstring name = UniqueChannelName(L"nolayout");
        CConsumerEvents events(name);
        ASSERT_TRUE(events.Valid());
        ASSERT_NO_FATAL_FAILURE(NameConnectAndRun(graph, type, named, name, events));
        LONG_PTR reason = 0;
        EXPECT_TRUE(WaitForGraphEvent(graph.Events(), EC_ERRORABORT, kFrameTimeoutMs, &reason)) << "the graph is told";
        EXPECT_EQ(reason, VFW_E_TYPE_NOT_ACCEPTED);
        ASSERT_TRUE(graph.Source()->WaitForStreamEnd(kFrameTimeoutMs));
        EXPECT_EQ(graph.Source()->LastDeliverResult(), VFW_E_INVALIDMEDIATYPE);
        EXPECT_EQ(WaitForSingleObject(events.Ready(), 0), WAIT_TIMEOUT) << "no frame laid";
        return;
    }

    CSinkGraph graph;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    const std::wstring name = UniqueChannelName(L"layout");
    CConsumerEvents events(name);
    ASSERT_TRUE(events.Valid());
    ASSERT_NO_FATAL_FAILURE(NameConnectAndRun(graph, type, named, name, events));
    CRegionView view;
    ASSERT_TRUE(view.Open(name));
    const MatchedFrames frames = ReadAndMatchFrames(events, view, kLayoutWidth, kLayoutRows, references);
    EXPECT_EQ(frames.error, "");
    EXPECT_GE(frames.sources.size(), 2u) << "frames apart";
}

const char* const kRowLayoutNames[] = {"PackedRows", "RoundedRows", "StrideWithSource", "NoLayoutRefused"};

INSTANTIATE_TEST_SUITE_P(
    Formats, SampleLayout,
    ::testing::Combine(::testing::ValuesIn(kLayoutFormats),
                       ::testing::Values(RowLayout::Packed, RowLayout::Rounded, RowLayout::StrideWithSource,
                                         RowLayout::NoLayout)),
    [](const ::testing::TestParamInfo<std::tuple<LayoutFormat, RowLayout>>& info) {
        return std::string(std::get<0>(info.param).name) + kRowLayoutNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
