#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "framewriter.h"
#include "guardedbuffer.h"
#include "pictureplanes.h"
#include "testvideotype.h"
#include "toyuy2.h"

namespace {

// Differs from 0, so that a row tail the writer has zeroed can be told from bytes it never
// touched.
constexpr BYTE kUntouched = 0xCD;

bool AllBytesAre(const BYTE* bytes, size_t count, BYTE value) {
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != value) return false;
    return true;
}

// The region is 16 bytes larger than the frame. A 21-pixel YUY2 row takes 42 bytes, rounded up to
// 44, so 20 rows give 880 + 16 = 896.
TEST(FrameWriter, RegionSizeFollowsSampleSizeOrGeometry) {
    struct Case {
        const char* what;
        LONG width, height;
        BOOL fixedSize;
        ULONG sampleSize;
        HRESULT result;
        DWORD regionSize;  // for S_OK
    };
    // The wrapping cases would pass a check made in 32 bits: 0xFFFFFFF0 + 16 becomes 0, and so
    // does 65536 * 2 * 65536. INT_MIN has no positive counterpart in a LONG, so negating it to get
    // a row count would overflow.
    const Case cases[] = {
        {"YUY2 21 x 20, no fixed size", 21, 20, FALSE, 0, S_OK, 896},
        {"fixed size 900", 21, 20, TRUE, 900, S_OK, 916},
        {"fixed size 0: the geometry decides", 21, 20, TRUE, 0, S_OK, 896},
        {"sample size without fixed size is not used", 21, 20, FALSE, 900, S_OK, 896},
        {"largest sample size", 21, 20, TRUE, kMaxRegionSize - 16, S_OK, kMaxRegionSize},
        {"sample size over the largest region", 21, 20, TRUE, kMaxRegionSize - 15, E_INVALIDARG, 0},
        {"largest geometry", 8192, 16383, FALSE, 0, S_OK, 16384u * 16383 + 16},
        {"geometry over the largest region", 8192, 16384, FALSE, 0, E_INVALIDARG, 0},
        {"sample size that wraps", 21, 20, TRUE, 0xFFFFFFF0u, E_INVALIDARG, 0},
        {"geometry that wraps", 65536, 65536, FALSE, 0, E_INVALIDARG, 0},
        {"most negative height", 21, INT_MIN, FALSE, 0, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        CFrameWriter writer;
        // A format accepted beforehand shows whether a refused one changes anything: 40 x 30 gives
        // 40 * 2 * 30 + 16 = 2416 bytes, which must still stand after E_INVALIDARG.
        CTestVideoType previous(16, 40, 30);
        ASSERT_EQ(writer.SetFrameFormat(previous.Type()), S_OK);
        CTestVideoType type(16, c.width, c.height);
        // Non-zero values ahead of the bitmap header let the memcmp below show that the whole
        // block is stored, not the size fields alone.
        type.format.rcSource = RECT{1, 2, 3, 4};
        type.type.bFixedSizeSamples = c.fixedSize;
        type.type.lSampleSize = c.sampleSize;
        EXPECT_EQ(writer.SetFrameFormat(type.Type()), c.result) << c.what;
        if (c.result == S_OK) {
            EXPECT_EQ(writer.RegionSize(), c.regionSize) << c.what;
            EXPECT_EQ(std::memcmp(&writer.StoredFormat(), &type.format, sizeof type.format), 0) << c.what;
        } else {
            EXPECT_EQ(writer.RegionSize(), 40u * 2 * 30 + 16) << c.what;
            EXPECT_EQ(writer.Geometry().width, 40) << c.what;
            EXPECT_EQ(writer.StoredFormat().bmiHeader.biWidth, 40) << c.what;
        }
    }
}

TEST(FrameWriter, RefusesAbsentOrShortFormatBlocksWithoutReadingThem) {
    CFrameWriter writer;
    // A writer without a format already has a region size, and neither a null type (S_FALSE, not
    // an error) nor a refused one may alter it.
    EXPECT_EQ(writer.RegionSize(), 2000000u);
    EXPECT_EQ(writer.SetFrameFormat(nullptr), S_FALSE);
    EXPECT_EQ(writer.RegionSize(), 2000000u);

    CTestVideoType type(16, 21, 20);
    // A shallow copy: cbFormat still claims a full block, so the null pointer alone is the reason
    // for the refusal.
    AM_MEDIA_TYPE noBlock = *type.Type();
    noBlock.pbFormat = nullptr;
    EXPECT_EQ(writer.SetFrameFormat(&noBlock), E_INVALIDARG);

    // A 60-byte block that ends at a guard page: reading 88 bytes would fault.
    CGuardedBuffer shortBlock(60);
    std::memcpy(shortBlock.Data(), &type.format, 60);
    AM_MEDIA_TYPE shortType = *type.Type();
    shortType.pbFormat = shortBlock.Data();
    shortType.cbFormat = 60;
    EXPECT_EQ(writer.SetFrameFormat(&shortType), E_INVALIDARG);
    // 87 bytes claimed, one short of the structure, while 60 are readable: the length has to be
    // checked before the block is touched.
    shortType.cbFormat = sizeof(VIDEOINFOHEADER) - 1;
    EXPECT_EQ(writer.SetFrameFormat(&shortType), E_INVALIDARG);

    EXPECT_EQ(writer.RegionSize(), 2000000u);
    EXPECT_EQ(writer.Geometry().rowBytes, 0);
}

// Formats whose frames the writer could only cut or read backwards: it
// takes none of them, and lays the former format's frames.
TEST(FrameWriter, RefusesAPictureThatIsNotSaneAndKeepsTheFormerFormat) {
    const struct {
        const char* what;
        LONG width, height;
        RECT target;
    } cases[] = {
        {"target below the picture", 21, 20, {0, 30, 21, 40}},
        {"target reaching past the bottom", 21, 20, {0, 10, 21, 30}},
        {"target left of the picture", 21, 20, {-4, 0, 17, 20}},
        {"target right of the picture", 21, 20, {4, 0, 25, 20}},
        {"height 0", 21, 0, {0, 0, 0, 0}},
        {"negative width, rows read backwards", -21, 20, {0, -5, 10, 15}},
        {"negative width", -21, 20, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CFrameWriter writer;
        CTestVideoType former(16, 40, 30);
        ASSERT_EQ(writer.SetFrameFormat(former.Type()), S_OK);
        CTestVideoType type(16, c.width, c.height);
        type.format.rcTarget = c.target;
        EXPECT_EQ(CFrameWriter::CheckFrameFormat(type.Type()), E_INVALIDARG) << c.what;
        EXPECT_EQ(writer.SetFrameFormat(type.Type()), E_INVALIDARG) << c.what;
        EXPECT_EQ(std::memcmp(&writer.StoredFormat(), &former.format, sizeof former.format), 0) << c.what;
        EXPECT_EQ(writer.Geometry().width, 40) << c.what;
        EXPECT_EQ(writer.RegionSize(), 40u * 2 * 30 + 16) << c.what;
    }
}

TEST(FrameWriter, WritesNothingWithoutAView) {
    CFrameWriter writer;
    CTestVideoType type(16, 21, 20);
    ASSERT_EQ(writer.SetFrameFormat(type.Type()), S_OK);
    CGuardedBuffer source(880);
    EXPECT_EQ(writer.WriteFrame(source.Data(), 880), S_FALSE);

    CGuardedBuffer view(1000);
    std::memset(view.Data(), kUntouched, view.Size());
    writer.AttachView(view.Data(), view.Size());
    writer.DetachView();
    EXPECT_EQ(writer.WriteFrame(source.Data(), 880), S_FALSE);
    EXPECT_TRUE(AllBytesAre(view.Data(), view.Size(), kUntouched));
}

// Every source buffer and every view ends at an inaccessible page, so that a
// read or write outside its bounds crashes the test.
TEST(FrameWriter, LaysTheRowsWhosePictureLiesInsideTheSampleDataAndView) {
    struct Case {
        const char* what;
        WORD bits;
        LONG width, height;
        RECT target;
        LONG dataLength;     // as IMediaSample::GetActualDataLength reports it
        size_t bufferBytes;  // accessible source bytes
        LONG bufferSize;     // as IMediaSample::GetSize reports it
        CGuardedBuffer::Placement placement;
        bool nullBuffer;
        size_t viewSize;
        HRESULT result;
        LONG rows;
        LONG headerWidth;
    };
    const RECT whole = {0, 0, 0, 0};
    const auto end = CGuardedBuffer::kFlushEnd;
    const Case cases[] = {
        {"whole frame, buffer ends with the last row", 16, 21, 20, whole, 880, 880, 880, end, false, 2000, S_OK, 20, 21},
        {"data shorter than the buffer: the rows inside the data", 16, 21, 20, whole, 840, 880, 880, end, false, 2000, S_OK, 19, 21},
        {"data of half the picture in a whole buffer", 16, 21, 20, whole, 440, 880, 880, end, false, 2000, S_OK, 10, 21},
        {"no data in a whole buffer: no row", 16, 21, 20, whole, 0, 880, 880, end, false, 2000, S_OK, 0, 21},
        {"negative data length", 16, 21, 20, whole, -1, 880, 880, end, false, 2000, S_OK, 0, 21},
        {"top-down height lays the same rows", 16, 21, -20, whole, 880, 880, 880, end, false, 2000, S_OK, 20, 21},
        {"sample shorter than the frame: whole rows only", 16, 21, 20, whole, 840, 840, 840, end, false, 2000, S_OK, 19, 21},
        {"buffer size bounds the read", 16, 21, 20, whole, 880, 880, 500, end, false, 2000, S_OK, 11, 21},
        {"empty buffer", 16, 21, 20, whole, 0, 0, 0, end, false, 2000, S_OK, 0, 21},
        {"negative buffer size", 16, 21, 20, whole, 0, 0, -1, end, false, 2000, S_OK, 0, 21},
        {"null buffer", 16, 21, 20, whole, 880, 0, 880, end, true, 2000, S_OK, 0, 21},
        {"target narrower than the buffer", 16, 32, 16, {4, 2, 20, 12}, 1024, 1024, 1024, end, false, 2000, S_OK, 10, 16},
        {"target ending at the picture's edge: last row cut at the buffer", 16, 21, 20, {4, 0, 21, 20}, 880, 880, 880, end, false, 2000, S_OK, 20, 17},
        {"picture of the last row runs past the buffer", 16, 21, 20, {4, 0, 21, 20}, 880, 877, 877, end, false, 2000, S_OK, 19, 17},
        {"view smaller than the frame", 16, 21, 20, whole, 880, 880, 880, end, false, 12 + 3 * 44 + 20, S_OK, 3, 21},
        {"view holding the header alone", 16, 21, 20, whole, 880, 880, 880, end, false, 12, S_OK, 0, 21},
        {"view too small for the header", 16, 21, 20, whole, 880, 880, 880, end, false, 11, S_FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        CTestVideoType type(c.bits, c.width, c.height);
        type.format.rcTarget = c.target;
        CFrameWriter writer;
        ASSERT_EQ(writer.SetFrameFormat(type.Type()), S_OK) << c.what;
        CGuardedBuffer source(c.bufferBytes, c.placement);
        source.FillPattern(0x40);
        CGuardedBuffer view(c.viewSize);
        std::memset(view.Data(), kUntouched, view.Size());
        writer.AttachView(view.Data(), view.Size());

        const BYTE* buffer = c.nullBuffer ? nullptr : source.Data();
        const LONG data = SampleDataLength(c.dataLength, c.bufferSize);
        ASSERT_EQ(writer.WriteFrame(buffer, data), c.result) << c.what;
        if (c.result != S_OK) {
            EXPECT_TRUE(AllBytesAre(view.Data(), view.Size(), kUntouched)) << c.what;
            continue;
        }
        FrameHeader header;
        std::memcpy(&header, view.Data(), sizeof header);
        EXPECT_EQ(header.dataLength, data) << c.what;
        EXPECT_EQ(header.width, c.headerWidth) << c.what;
        EXPECT_EQ(header.height, c.rows) << c.what;

        const LONGLONG pitch = writer.Geometry().rowBytes;
        const size_t rowSize = static_cast<size_t>(pitch < 0 ? -pitch : pitch);
        const LONGLONG first = SourceStartOffset(type.format);
        for (LONG row = 0; row < c.rows; ++row) {
            // A row is copied up to the data's end and zero after it.
            const LONGLONG start = first + row * pitch;
            const LONGLONG inside = static_cast<LONGLONG>(data) - start;
            const size_t copied = inside < static_cast<LONGLONG>(rowSize) ? static_cast<size_t>(inside) : rowSize;
            const BYTE* laidRow = view.Data() + 12 + row * rowSize;
            EXPECT_EQ(std::memcmp(laidRow, source.Data() + start, copied), 0) << c.what << ", row " << row;
            EXPECT_TRUE(AllBytesAre(laidRow + copied, rowSize - copied, 0)) << c.what << ", row " << row;
        }
        const size_t laid = 12 + c.rows * rowSize;
        EXPECT_TRUE(AllBytesAre(view.Data() + laid, view.Size() - laid, kUntouched)) << c.what;
    }
}

TEST(FrameWriter, FormatChangedWhileMappedStaysInsideTheView) {
    CFrameWriter writer;
    CTestVideoType small(16, 21, 20);
    ASSERT_EQ(writer.SetFrameFormat(small.Type()), S_OK);
    CGuardedBuffer view(writer.RegionSize());
    writer.AttachView(view.Data(), view.Size());

    CTestVideoType large(16, 64, 64);
    ASSERT_EQ(writer.SetFrameFormat(large.Type()), S_OK);
    CGuardedBuffer source(128 * 64);
    source.FillPattern(1);
    ASSERT_EQ(writer.WriteFrame(source.Data(), 128 * 64), S_OK);
    FrameHeader header;
    std::memcpy(&header, view.Data(), sizeof header);
    EXPECT_EQ(header.width, 64);
    EXPECT_EQ(header.height, (896 - 12) / 128);
    EXPECT_EQ(std::memcmp(view.Data() + 12, source.Data(), header.height * 128), 0);
}

TEST(FrameWriter, RowsEndInsideTheWritableSizeNotInsideTheMemoryBehindIt) {
    // A 640 x 480 format laid into the section of a 320 x 240 one: the view
    // is mapped in whole pages, the section ends before them.
    CFrameWriter writer;
    CTestVideoType large(16, 640, 480);
    ASSERT_EQ(writer.SetFrameFormat(large.Type()), S_OK);
    const size_t sectionSize = 320 * 2 * 240 + 16;
    const size_t pages = (sectionSize + 4095) / 4096 * 4096;
    CGuardedBuffer view(pages);
    std::memset(view.Data(), kUntouched, pages);
    writer.AttachView(view.Data(), sectionSize);

    CGuardedBuffer source(1280 * 480);
    source.FillPattern(4);
    ASSERT_EQ(writer.WriteFrame(source.Data(), 1280 * 480), S_OK);
    FrameHeader header;
    std::memcpy(&header, view.Data(), sizeof header);
    EXPECT_EQ(header.height, static_cast<LONG>((sectionSize - 12) / 1280));
    EXPECT_LE(12 + static_cast<size_t>(header.height) * 1280, sectionSize) << "every row claimed lies in the section";
    EXPECT_EQ(std::memcmp(view.Data() + 12, source.Data(), header.height * 1280), 0);
    EXPECT_TRUE(AllBytesAre(view.Data() + sectionSize, pages - sectionSize, kUntouched));
}

// A converted picture is cut by the region and by a sample shorter than its
// picture, to the top rows whose bytes the data holds; its rows are the
// reference conversion, top row first.
TEST(FrameWriter, CutsAConvertedPictureToTheRowsItsDataHolds) {
    const LONG width = 22;
    struct Case {
        const char* what;
        CPictureFormat format;
        LONG height;         // of the connected picture; the named one is |height|
        LONGLONG shortBy;    // bytes missing at the buffer's end
        size_t viewRows;     // rows the view holds beyond the header
        LONG rows;           // header.height
    };
    const Case cases[] = {
        {"NV12 whole", CPictureFormat::Nv12, 20, 0, 20, 20},
        {"NV12 a byte short of its last chroma row", CPictureFormat::Nv12, 20, 1, 20, 18},
        {"I420 cut by the region", CPictureFormat::I420, 20, 0, 7, 7},
        {"I420 cut by the region reads only the rows laid", CPictureFormat::I420, 20, 50, 7, 7},
        {"YV12 a byte short: its U plane lies last", CPictureFormat::Yv12, 20, 1, 20, 18},
        {"UYVY whole", CPictureFormat::Uyvy, 21, 0, 21, 21},
        {"RGB24 bottom-up, top row first", CPictureFormat::Rgb24, 20, 0, 20, 20},
        {"RGB24 bottom-up cut: the bottom rows of the buffer are not read", CPictureFormat::Rgb24, 20, 0, 5, 5},
        {"RGB32 top-down a byte short", CPictureFormat::Rgb32, -20, 1, 20, 19},
        {"RGB32 bottom-up a byte short of its top row", CPictureFormat::Rgb32, 20, 1, 20, 0},
    };
    // A sample whose data ends before its buffer: the bytes behind it are an
    // earlier sample's.
    {
        CFrameWriter writer;
        CTestVideoType named(16, width, 20);
        ASSERT_EQ(writer.SetFrameFormat(named.Type()), S_OK);
        CConnectedPicture picture = {CPictureFormat::Nv12, named.format.bmiHeader, width, 20, false,
                                     CRowAlignment::Packed};
        writer.SetConnectedPicture(&picture);
        CGuardedBuffer view(2000), source(660);
        writer.AttachView(view.Data(), view.Size());
        EXPECT_EQ(writer.WriteFrame(source.Data(), SampleDataLength(659, 660)), S_OK);
        FrameHeader header;
        std::memcpy(&header, view.Data(), sizeof header);
        EXPECT_EQ(header.height, 18);
        EXPECT_EQ(writer.WriteFrame(source.Data(), 660), S_OK);
        std::memcpy(&header, view.Data(), sizeof header);
        EXPECT_EQ(header.height, 20);
    }
    // An interlaced picture's second row takes the second chroma row: a
    // region of two rows over a sample that ends after the first chroma row
    // lays the first row alone rather than read past it.
    {
        CFrameWriter writer;
        CTestVideoType named(16, width, 20);
        ASSERT_EQ(writer.SetFrameFormat(named.Type()), S_OK);
        CConnectedPicture picture = {CPictureFormat::Nv12, named.format.bmiHeader, width, 20, true,
                                     CRowAlignment::Packed};
        writer.SetConnectedPicture(&picture);
        CGuardedBuffer view(12 + 2 * width * 2), source(width * 20 + width);
        writer.AttachView(view.Data(), view.Size());
        const LONG size = static_cast<LONG>(source.Size());
        EXPECT_EQ(writer.WriteFrame(source.Data(), size), S_OK);
        FrameHeader header;
        std::memcpy(&header, view.Data(), sizeof header);
        EXPECT_EQ(header.height, 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LONG rows = c.height < 0 ? -c.height : c.height;
        CFrameWriter writer;
        CTestVideoType named(16, width, rows);
        ASSERT_EQ(writer.SetFrameFormat(named.Type()), S_OK);
        CConnectedPicture picture = {c.format, named.format.bmiHeader, width, rows, false,
                                     ConventionalRowAlignment(c.format)};
        picture.bitmap.biHeight = c.height;
        writer.SetConnectedPicture(&picture);
        const CPlaneLayout layout = LayOutPlanes(c.format, width, c.height, ConventionalRowAlignment(c.format));

        CGuardedBuffer full(static_cast<size_t>(layout.size));
        full.FillPattern(7);
        const size_t viewSize = 12 + c.viewRows * width * 2;
        CGuardedBuffer view(viewSize);
        std::memset(view.Data(), kUntouched, viewSize);
        writer.AttachView(view.Data(), viewSize);
        if (c.format == CPictureFormat::Rgb24 && c.height > 0 && c.rows < rows) {
            // The bottom-up picture's first bytes are its bottom rows, which a
            // cut frame does not read: they lie before the buffer, behind a
            // guard page.
            const LONGLONG unread = (rows - c.rows) * -layout.pitch[0];
            CGuardedBuffer tail(static_cast<size_t>(layout.size - unread), CGuardedBuffer::kFlushStart);
            std::memcpy(tail.Data(), full.Data() + unread, tail.Size());
            EXPECT_EQ(writer.WriteFrame(tail.Data() - unread, static_cast<LONG>(layout.size)), S_OK);
        } else {
            const size_t kept = static_cast<size_t>(layout.size - c.shortBy);
            CGuardedBuffer source(kept);
            std::memcpy(source.Data(), full.Data(), kept);
            EXPECT_EQ(writer.WriteFrame(source.Data(), static_cast<LONG>(kept)), S_OK);
        }

        FrameHeader header;
        std::memcpy(&header, view.Data(), sizeof header);
        EXPECT_EQ(header.dataLength, c.rows * width * 2) << "the YUY2 bytes laid";
        EXPECT_EQ(header.width, width);
        EXPECT_EQ(header.height, c.rows);
        std::vector<BYTE> expected(static_cast<size_t>(width) * 2 * rows);
        ConvertPictureToYuy2On(CSimdPath::Scalar, c.format, LocatePlanes(layout, full.Data()), width, rows,
                               expected.data(), width * 2);
        EXPECT_EQ(std::memcmp(view.Data() + 12, expected.data(), static_cast<size_t>(c.rows) * width * 2), 0);
        if (c.rows == 0) {
            EXPECT_TRUE(AllBytesAre(view.Data() + 12, viewSize - 12, kUntouched));
        }
    }
}

}  // namespace

namespace {

// The rows a sample of length bytes gives, counted row by row from what each
// picture row reads: its row of the first plane and the chroma row of every
// other plane (the row of its field's pair for an interlaced picture).
LONG RowsReadableFrom(const CPlaneLayout& layout, LONG rows, LONGLONG length) {
    for (LONG row = 0; row < rows; ++row) {
        for (int plane = 0; plane < layout.planes; ++plane) {
            const LONGLONG planeRow =
                plane == 0 ? row : (layout.fieldChroma ? (row / 4) * 2 + row % 2 : row / 2);
            const LONGLONG first = layout.offset[plane] + planeRow * layout.pitch[plane];
            if (first < 0 || first + layout.rowBytes[plane] > length) return row;
        }
    }
    return rows;
}

}  // namespace

// Every converted format, from a sample of no data up to one a byte short of
// its picture: the top rows whose every byte lies in the data are laid, the
// header tells them, and nothing behind the data is read (a guard page lies
// right after it).
TEST(FrameWriter, CutsEveryConvertedFormatAtItsSampleData) {
    const LONG width = 22;
    const LONG rows = 12;
    struct Case {
        const char* what;
        CPictureFormat format;
        LONG height;  // biHeight of the connected picture
        bool interlaced;
    };
    const Case cases[] = {
        {"UYVY", CPictureFormat::Uyvy, rows, false},
        {"YVYU", CPictureFormat::Yvyu, rows, false},
        {"AYUV", CPictureFormat::Ayuv, rows, false},
        {"NV12", CPictureFormat::Nv12, rows, false},
        {"NV12 interlaced", CPictureFormat::Nv12, rows, true},
        {"I420", CPictureFormat::I420, rows, false},
        {"I420 interlaced", CPictureFormat::I420, rows, true},
        {"YV12", CPictureFormat::Yv12, rows, false},
        {"P010", CPictureFormat::P010, rows, false},
        {"P016", CPictureFormat::P016, rows, false},
        {"RGB24 top-down", CPictureFormat::Rgb24, -rows, false},
        {"RGB24 bottom-up", CPictureFormat::Rgb24, rows, false},
        {"RGB32 top-down", CPictureFormat::Rgb32, -rows, false},
    };
    for (const Case& c : cases) {
        CPlaneLayout layout = LayOutPlanes(c.format, width, c.height, ConventionalRowAlignment(c.format));
        layout.fieldChroma = c.interlaced;
        const LONGLONG size = layout.size;
        const LONGLONG lengths[] = {0, 1, layout.offset[layout.planes - 1], size / 2, size - layout.rowBytes[0] / 2,
                                    size - 1};
        CGuardedBuffer full(static_cast<size_t>(size));
        full.FillPattern(3);
        std::vector<BYTE> expected(static_cast<size_t>(width) * 2 * rows);
        ConvertPictureToYuy2On(CSimdPath::Scalar, c.format, LocatePlanes(layout, full.Data()), width, rows,
                               expected.data(), width * 2);
        for (const LONGLONG length : lengths) {
            SCOPED_TRACE(std::string(c.what) + ", data of " + std::to_string(length) + " of " +
                         std::to_string(size) + " bytes");
            CFrameWriter writer;
            CTestVideoType named(16, width, rows);
            ASSERT_EQ(writer.SetFrameFormat(named.Type()), S_OK);
            CConnectedPicture picture = {c.format, named.format.bmiHeader, width, rows, c.interlaced,
                                         ConventionalRowAlignment(c.format)};
            picture.bitmap.biHeight = c.height;
            writer.SetConnectedPicture(&picture);
            const size_t viewSize = 12 + static_cast<size_t>(rows) * width * 2;
            CGuardedBuffer view(viewSize);
            std::memset(view.Data(), kUntouched, viewSize);
            writer.AttachView(view.Data(), viewSize);
            // The data flush against the guard page; its buffer is the whole
            // picture, whose bytes past the data are out of reach.
            CGuardedBuffer data(static_cast<size_t>(length));
            std::memcpy(data.Data(), full.Data(), static_cast<size_t>(length));
            EXPECT_EQ(writer.WriteFrame(data.Data(), SampleDataLength(static_cast<LONG>(length),
                                                                      static_cast<LONG>(size))),
                      S_OK);

            const LONG laid = RowsReadableFrom(layout, rows, length);
            FrameHeader header;
            std::memcpy(&header, view.Data(), sizeof header);
            EXPECT_EQ(header.height, laid);
            EXPECT_EQ(header.width, width);
            EXPECT_EQ(header.dataLength, laid * width * 2);
            const size_t laidBytes = static_cast<size_t>(laid) * width * 2;
            EXPECT_EQ(std::memcmp(view.Data() + 12, expected.data(), laidBytes), 0);
            EXPECT_TRUE(AllBytesAre(view.Data() + 12 + laidBytes, viewSize - 12 - laidBytes, kUntouched));
        }
    }
}

// A 4:2:0 picture of an odd height has a chroma row for its last row alone:
// each chroma plane holds (rows + 1) / 2 rows. A sample of exactly the
// picture's bytes, with nothing readable behind it, gives every row, each
// from the planes where a source lays them, in either row alignment.
TEST(FrameWriter, LaysEveryRowOfAnOddHeight420PictureFromItsPlanes) {
    const LONG width = 22;
    const LONG rows = 21;
    const LONG chromaRows = 11;
    const CPictureFormat formats[] = {CPictureFormat::I420, CPictureFormat::Yv12, CPictureFormat::Nv12,
                                      CPictureFormat::P010};
    const CRowAlignment alignments[] = {CRowAlignment::Packed, CRowAlignment::Dword};
    for (const CPictureFormat format : formats) {
        for (const CRowAlignment alignment : alignments) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + ", alignment " +
                         std::to_string(static_cast<int>(alignment)));
            const auto pitchOf = [alignment](LONG bytes) {
                return alignment == CRowAlignment::Dword ? (bytes + 3) / 4 * 4 : bytes;
            };
            const bool threePlanes = format == CPictureFormat::I420 || format == CPictureFormat::Yv12;
            const LONG lumaBytes = format == CPictureFormat::P010 ? width * 2 : width;
            const LONG lumaPitch = pitchOf(lumaBytes);
            const LONG chromaPitch = threePlanes ? pitchOf(width / 2) : lumaPitch;
            const size_t lumaSize = static_cast<size_t>(lumaPitch) * rows;
            const size_t chromaSize = static_cast<size_t>(chromaPitch) * chromaRows;
            const size_t size = lumaSize + (threePlanes ? 2 : 1) * chromaSize;
            EXPECT_EQ(LayOutPlanes(format, width, rows, alignment).size, static_cast<LONGLONG>(size));

            CGuardedBuffer data(size);
            data.FillPattern(5);
            CPicturePlanes planes = {};
            planes.rows[0] = data.Data();
            planes.pitch[0] = lumaPitch;
            planes.rows[1] = data.Data() + lumaSize + (format == CPictureFormat::Yv12 ? chromaSize : 0);
            planes.pitch[1] = chromaPitch;
            if (threePlanes) {
                planes.rows[2] = data.Data() + lumaSize + (format == CPictureFormat::Yv12 ? 0 : chromaSize);
                planes.pitch[2] = chromaPitch;
            }
            std::vector<BYTE> expected(static_cast<size_t>(width) * 2 * rows);
            ConvertPictureToYuy2On(CSimdPath::Scalar, format, planes, width, rows, expected.data(), width * 2);

            CFrameWriter writer;
            CTestVideoType named(16, width, rows);
            ASSERT_EQ(writer.SetFrameFormat(named.Type()), S_OK);
            CConnectedPicture picture = {format, named.format.bmiHeader, width, rows, false, alignment};
            writer.SetConnectedPicture(&picture);
            const size_t viewSize = 12 + expected.size();
            CGuardedBuffer view(viewSize);
            writer.AttachView(view.Data(), viewSize);
            EXPECT_EQ(writer.WriteFrame(data.Data(), static_cast<LONG>(size)), S_OK);
            FrameHeader header;
            std::memcpy(&header, view.Data(), sizeof header);
            EXPECT_EQ(header.height, rows);
            EXPECT_EQ(std::memcmp(view.Data() + 12, expected.data(), expected.size()), 0);
        }
    }
}
