// What a connection's media type says of its pictures: the subtype as a
// picture format, and the BITMAPINFOHEADER of the format block, read with the
// block's own layout.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include "pictureplanes.h"
#include "toyuy2.h"

// Subtypes that mingw-w64's uuids.h does not declare, from their FOURCC.
constexpr GUID kMediaSubtypeI420 = {0x30323449, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kMediaSubtypeP010 = {0x30313050, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kMediaSubtypeP016 = {0x36313050, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The least width and height of a picture that the sink lays.
constexpr LONG kMinimumPictureSide = 20;

struct CConnectedPicture {
    CPictureFormat format;
    // biWidth is the buffer's stride in pixels and |biHeight| its rows.
    BITMAPINFOHEADER bitmap;
    // The visible picture: rcSource where the block sets it (a decoder that
    // pads its rows), else the whole buffer.
    LONG width;
    LONG rows;
    // A 4:2:0 picture of two fields in one sample (VIDEOINFOHEADER2's
    // AMINTERLACE_IsInterlaced without AMINTERLACE_1FieldPerSample).
    bool interlaced;
    // How the rows of the buffer's planes lie, as the type's image size says.
    CRowAlignment alignment;
};

// The picture of a video media type: S_OK with *picture, or E_INVALIDARG when
// the subtype is none the pin takes, the format type is neither
// FORMAT_VideoInfo, FORMAT_VideoInfo2 nor GUID_NULL (read as
// FORMAT_VideoInfo, as a consumer may name it), the block is missing or
// shorter than its format type's header, its rcSource is neither empty nor
// a rectangle from the buffer's top left corner inside the buffer, or its
// image size fits no row layout of the buffer. Reads nothing beyond that
// header.
// The row layout is decided here alone, from biSizeImage: 0, or the size of
// the format's conventional rows (ConventionalRowAlignment), keeps those;
// the size of the other alignment's rows takes that one (a decoder that
// rounds every plane's rows up to 4 bytes says so only through the image
// size); any other size is refused, never read as some layout.
HRESULT ReadConnectedPicture(const AM_MEDIA_TYPE& mt, CConnectedPicture* picture);

// The planes of the picture's buffer in a sample.
CPlaneLayout LayOutPicture(const CConnectedPicture& picture);

// Whether frames of this picture can be laid: a visible picture of at least
// kMinimumPictureSide pixels each way, a negative (top-down) height only for
// RGB, whose positive height is bottom-up (the YUV formats lie top row first); an even width and
// stride for 4:2:2, 4:4:4 and 4:2:0, an even height for 4:2:0 and a multiple
// of 4 for interlaced 4:2:0 (whole YUY2 keeps its odd widths: its rows are
// copied as they are); and, for a converted picture, a buffer of at most
// kMaxRegionSize bytes that a known sample size (0 when unknown) holds.
bool HasLayablePicture(const CConnectedPicture& picture, ULONG sampleSize);

// The bytes every sample of mt holds, as far as mt says: lSampleSize for
// fixed-size samples, else the format block's biSizeImage, which describes the
// whole picture of a variable-size sample; 0 when unknown. The writer still
// checks each sample's data, so a short one is cut, never read past.
ULONG DeclaredSampleSize(const AM_MEDIA_TYPE& mt, const CConnectedPicture& picture);

// Whether the picture is converted into the region's rows rather than copied
// row by row under the named format: every format but YUY2, and YUY2 whose
// visible picture is smaller than its buffer or whose rows are not the
// named format's.
bool IsConvertedPicture(const CConnectedPicture& picture);

// Magnitude of biHeight, in 64 bits so that the most negative one has one.
LONGLONG PictureRows(const BITMAPINFOHEADER& bitmap);
