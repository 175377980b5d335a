/*
 * Builds, for each conversion, two functions that do the same job on one source picture: ours and
 * libyuv's. A prepare function allocates the frame's buffers, sizes the outputs and returns both
 * functions, so that the timed part holds conversion work and no allocation. The small functions
 * on CFrameBuffers adapt libyuv's calls to one signature, which lets them be template arguments of
 * the two prepare templates. LibyuvPairs ties names, call counts and prepare functions together.
 */
#include "libyuvpairs.h"

#include <libyuv.h>

#include <memory>

#include "fromyuy2.h"
#include "pagebytes.h"
#include "pictureplanes.h"
#include "toyuy2.h"

namespace {

// One frame's buffers: the source picture both sides read, each side's
// output, and the picture between libyuv's two calls, each on a page of its
// own, so that neither side's rows lie otherwise than the other's.
struct CFrameBuffers {
    int width = 0, height = 0;
    CPageBytes source, ours, theirs, between;
};
using CLibyuvCall = void (*)(CFrameBuffers& frame);

// Returns null when the source or the intermediate picture cannot be allocated. The two outputs
// are not checked here, because PrepareFromYuy2 passes 0 bytes and sizes them later; each caller
// checks them itself.
std::shared_ptr<CFrameBuffers> MakeBuffers(int width, int height, size_t sourceBytes, size_t outputBytes) {
    auto frame = std::make_shared<CFrameBuffers>();
    frame->width = width;
    frame->height = height;
    frame->source.Assign(sourceBytes);
    // i * 7 alone repeats every 256 bytes; the second term shifts the pattern by one every 4096
    // bytes. Byte 0 is 0, while byte 4096 is 28672 + 1, which is 1 once cut to eight bits.
    for (size_t i = 0; i < sourceBytes; ++i) frame->source.Data()[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    frame->ours.Assign(outputBytes);
    frame->theirs.Assign(outputBytes);
    // Room for the largest intermediate, a 32-bit picture.
    frame->between.Assign(static_cast<size_t>(width) * height * 4);
    if (!frame->source.Data() || !frame->between.Data()) return nullptr;
    return frame;
}

// The libyuv function holds the shared pointer and so keeps the buffers alive. Our function, as
// both templates build it, has only a plain pointer to them, so it may run only while the libyuv
// function or a copy of it still exists.
CPairWork MakeWork(std::shared_ptr<CFrameBuffers> frame, std::function<void()> ours, CLibyuvCall libyuv) {
    return {std::move(ours), [frame, libyuv] { libyuv(*frame); }};
}

// Out of tight YUY2 rows into format, rows stride bytes apart.
template <CTargetFormat format, int strideTimesTwo, CLibyuvCall libyuv>
CPairWork PrepareFromYuy2(int width, int height) {
    // The output size is 0 for now, since ConvertedBytes has yet to work it out from the stride.
    auto frame = MakeBuffers(width, height, static_cast<size_t>(width) * height * 2, 0);
    if (!frame) return {};
    CFrameBuffers* f = frame.get();
    // The template argument is twice the bytes per pixel of a row. At width 1920, 8 gives 7680
    // bytes, 6 gives 5760 and 2 gives 1920, the luma row of a planar format.
    const LONG stride = width * strideTimesTwo / 2;
    uint64_t bytes = 0;
    // An empty result is how a failure reaches RunLibyuvBench, which tests both functions before
    // it times them.
    if (!ConvertedBytes(format, {f->source.Data(), width, height, width * 2}, stride, bytes)) return {};
    f->ours.Assign(static_cast<size_t>(bytes));
    f->theirs.Assign(static_cast<size_t>(bytes));
    if (!f->ours.Data() || !f->theirs.Data()) return {};
    return MakeWork(frame, [f, stride] {
        const CYuy2Picture picture = {f->source.Data(), f->width, f->height, f->width * 2};
        ConvertYuy2Picture(format, picture, f->ours.Data(), stride, f->ours.Size());
    }, libyuv);
}

// Into tight YUY2 rows out of format in DirectShow's layout, RGB top-down.
template <CPictureFormat format, CLibyuvCall libyuv>
CPairWork PrepareToYuy2(int width, int height) {
    // The negative height asks for top-down RGB rows, so that both sides walk the source in the
    // same direction: libyuv is given positive heights.
    const CPlaneLayout layout = LayOutPlanes(format, width, -height, ConventionalRowAlignment(format));
    auto frame = MakeBuffers(width, height, static_cast<size_t>(layout.size), static_cast<size_t>(width) * height * 2);
    if (!frame || !frame->ours.Data() || !frame->theirs.Data()) return {};
    CFrameBuffers* f = frame.get();
    return MakeWork(frame, [f, layout] {
        ConvertPictureToYuy2(format, LocatePlanes(layout, f->source.Data()), f->width, f->height, f->ours.Data(),
                             f->width * 2);
    }, libyuv);
}

// The planes of a tight planar picture at base: 4:2:2 or 4:2:0 chroma.
struct CPlanes {
    uint8_t *y, *u, *v;
};
// At 1920x1080 with halfHeight, u starts at 2073600 and v another 960 x 540 = 518400 bytes on, at
// 2592000. The halves round down, so width and height are expected to be even. The names follow
// the order in memory, u before v; a format that stores them the other way must swap them, as
// Yv12ToYuy2 does.
CPlanes PlanesAt(uint8_t* base, int width, int height, bool halfHeight) {
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>(width / 2) * (halfHeight ? height / 2 : height);
    return {base, base + luma, base + luma + chroma};
}

// libyuv names ARGB after the 32-bit word, which lies in memory as B, G, R, A on a little-endian
// machine, so this call matches our BGRA32.
void Yuy2ToArgb(CFrameBuffers& f) {
    libyuv::YUY2ToARGB(f.source.Data(), f.width * 2, f.theirs.Data(), f.width * 4, f.width, f.height);
}

// The first of two calls: leaves a planar 4:2:2 picture in the intermediate buffer and returns
// where its planes lie for the second.
CPlanes Yuy2ToI422Between(CFrameBuffers& f) {
    const CPlanes p = PlanesAt(f.between.Data(), f.width, f.height, false);
    libyuv::YUY2ToI422(f.source.Data(), f.width * 2, p.y, f.width, p.u, f.width / 2, p.v, f.width / 2, f.width,
                       f.height);
    return p;
}

// libyuv's RGB24 has its bytes in the order B, G, R, which is why this one is paired with our
// Bgr24.
void Yuy2ToRgb24(CFrameBuffers& f) {
    const CPlanes p = Yuy2ToI422Between(f);
    libyuv::I422ToRGB24(p.y, f.width, p.u, f.width / 2, p.v, f.width / 2, f.theirs.Data(), f.width * 3, f.width,
                        f.height);
}

// RAW is libyuv's name for bytes in the order R, G, B, the counterpart of our Rgb24.
void Yuy2ToRaw(CFrameBuffers& f) {
    const CPlanes p = Yuy2ToI422Between(f);
    libyuv::I422ToRAW(p.y, f.width, p.u, f.width / 2, p.v, f.width / 2, f.theirs.Data(), f.width * 3, f.width,
                      f.height);
}

void Yuy2ToY(CFrameBuffers& f) {
    libyuv::YUY2ToY(f.source.Data(), f.width * 2, f.theirs.Data(), f.width, f.width, f.height);
}

void Yuy2ToNv12(CFrameBuffers& f) {
    uint8_t* const y = f.theirs.Data();
    // The interleaved chroma follows the luma directly, and its rows are as long as the luma rows:
    // half as many pairs of two bytes each.
    libyuv::YUY2ToNV12(f.source.Data(), f.width * 2, y, f.width, y + static_cast<size_t>(f.width) * f.height,
                       f.width, f.width, f.height);
}

void Yuy2ToI420(CFrameBuffers& f) {
    const CPlanes p = PlanesAt(f.theirs.Data(), f.width, f.height, true);
    libyuv::YUY2ToI420(f.source.Data(), f.width * 2, p.y, f.width, p.u, f.width / 2, p.v, f.width / 2, f.width,
                       f.height);
}

void Yuy2ToI422(CFrameBuffers& f) {
    const CPlanes p = PlanesAt(f.theirs.Data(), f.width, f.height, false);
    libyuv::YUY2ToI422(f.source.Data(), f.width * 2, p.y, f.width, p.u, f.width / 2, p.v, f.width / 2, f.width,
                       f.height);
}

void I420PlanesToYuy2(const CPlanes& p, CFrameBuffers& f) {
    libyuv::I420ToYUY2(p.y, f.width, p.u, f.width / 2, p.v, f.width / 2, f.theirs.Data(), f.width * 2, f.width,
                       f.height);
}

void I420ToYuy2(CFrameBuffers& f) { I420PlanesToYuy2(PlanesAt(f.source.Data(), f.width, f.height, true), f); }

void Yv12ToYuy2(CFrameBuffers& f) {
    const CPlanes p = PlanesAt(f.source.Data(), f.width, f.height, true);
    // YV12 stores V before U, so the plane that PlanesAt calls u holds V; the swap hands each to
    // libyuv in its proper place.
    I420PlanesToYuy2({p.y, p.v, p.u}, f);
}

void Nv12ToYuy2(CFrameBuffers& f) {
    const uint8_t* const y = f.source.Data();
    // The intermediate picture is I420, with the chroma pairs split into two planes, so the second
    // step can be the same call that I420 and YV12 use.
    const CPlanes p = PlanesAt(f.between.Data(), f.width, f.height, true);
    libyuv::NV12ToI420(y, f.width, y + static_cast<size_t>(f.width) * f.height, f.width, p.y, f.width, p.u,
                       f.width / 2, p.v, f.width / 2, f.width, f.height);
    I420PlanesToYuy2(p, f);
}

// Packed 4:2:2 as pairs of 32-bit pixels reordered within each pair.
template <const uint8_t* order>
void ReorderToYuy2(CFrameBuffers& f) {
    // One 32-bit unit covers two pixels of packed 4:2:2, so the width passed is half: 960 units
    // for 1920 pixels, while the stride stays at two bytes per pixel.
    libyuv::ARGBShuffle(f.source.Data(), f.width * 2, f.theirs.Data(), f.width * 2, order, f.width / 2, f.height);
}
// ARGBShuffle takes its order for 16 bytes at a time, so each table repeats one four-byte pattern
// with 4, 8 and 12 added.
constexpr uint8_t kUyvyOrder[16] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
constexpr uint8_t kYvyuOrder[16] = {0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13};

void ArgbToYuy2(CFrameBuffers& f) {
    libyuv::ARGBToYUY2(f.source.Data(), f.width * 4, f.theirs.Data(), f.width * 2, f.width, f.height);
}

void Rgb24ToYuy2(CFrameBuffers& f) {
    libyuv::RGB24ToARGB(f.source.Data(), f.width * 3, f.between.Data(), f.width * 4, f.width, f.height);
    libyuv::ARGBToYUY2(f.between.Data(), f.width * 4, f.theirs.Data(), f.width * 2, f.width, f.height);
}

}  // namespace

// The call count picks the goal in RunLibyuvBench, so it has to agree with the calls the adapter
// makes. The number given to PrepareFromYuy2 has to suit the target format's row, as our side's
// stride comes from it. The first name also labels the report rows and is what --case searches.
std::vector<CLibyuvPair> LibyuvPairs() {
    return {
        {"NV12 to YUY2", "NV12ToI420 + I420ToYUY2", 2, PrepareToYuy2<CPictureFormat::Nv12, Nv12ToYuy2>},
        {"I420 to YUY2", "I420ToYUY2", 1, PrepareToYuy2<CPictureFormat::I420, I420ToYuy2>},
        {"YV12 to YUY2", "I420ToYUY2", 1, PrepareToYuy2<CPictureFormat::Yv12, Yv12ToYuy2>},
        {"UYVY to YUY2", "ARGBShuffle", 1, PrepareToYuy2<CPictureFormat::Uyvy, ReorderToYuy2<kUyvyOrder>>},
        {"YVYU to YUY2", "ARGBShuffle", 1, PrepareToYuy2<CPictureFormat::Yvyu, ReorderToYuy2<kYvyuOrder>>},
        {"RGB24 to YUY2", "RGB24ToARGB + ARGBToYUY2", 2, PrepareToYuy2<CPictureFormat::Rgb24, Rgb24ToYuy2>},
        {"RGB32 to YUY2", "ARGBToYUY2", 1, PrepareToYuy2<CPictureFormat::Rgb32, ArgbToYuy2>},
        {"YUY2 to BGRA32", "YUY2ToARGB", 1, PrepareFromYuy2<CTargetFormat::Bgra32, 8, Yuy2ToArgb>},
        {"YUY2 to BGR24", "YUY2ToI422 + I422ToRGB24", 2, PrepareFromYuy2<CTargetFormat::Bgr24, 6, Yuy2ToRgb24>},
        {"YUY2 to RGB24", "YUY2ToI422 + I422ToRAW", 2, PrepareFromYuy2<CTargetFormat::Rgb24, 6, Yuy2ToRaw>},
        {"YUY2 to GRAY8", "YUY2ToY", 1, PrepareFromYuy2<CTargetFormat::Gray8, 2, Yuy2ToY>},
        {"YUY2 to NV12", "YUY2ToNV12", 1, PrepareFromYuy2<CTargetFormat::Nv12, 2, Yuy2ToNv12>},
        {"YUY2 to I420", "YUY2ToI420", 1, PrepareFromYuy2<CTargetFormat::I420, 2, Yuy2ToI420>},
        {"YUY2 to I422", "YUY2ToI422", 1, PrepareFromYuy2<CTargetFormat::I422, 2, Yuy2ToI422>},
    };
}
