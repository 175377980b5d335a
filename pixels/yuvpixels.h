// The YUY2 to RGB arithmetic of the consumer's vector rows (bt601limited.h),
// the same steps at every vector width, and their row loop; the GRAY8 and
// planar rows (CPlanarRows, at the end) likewise. Lanes supplies
// the vector type and its operations (sse2lanes.h, ssse3lanes.h,
// avx2lanes.h); each row file instantiates these in its own anonymous
// namespace, as rgbpixels.h's kernels are.
//
// Each channel splits its factors into a whole part, a multiple of 256
// added after the shift, and a rest that the shift rounds down:
//   R = Y - 16 + 2 e + (42 (Y - 16) - 103 e + 128) >> 8      (409 = 512 - 103)
//   G = Y - 16 - e + (42 (Y - 16) - 100 d + 48 e + 128) >> 8 (-208 = -256 + 48)
//   B = Y - 16 + 2 d + (42 (Y - 16) + 4 d + 128) >> 8        (516 = 512 + 4)
// which are the reference's values exactly, as multiples of 256 pass through
// a rounded-down shift unchanged. The rests' factors fit signed bytes, so
// one multiply-add of each pixel's Y, U or Y, V bytes gives a rest's terms;
// the offsets of Y, U and V move into one constant per channel. Every rest
// lies within 16 bits: R's and B's signed, G's (with 112 * 256 of its whole
// part in it) unsigned.
#pragma once

#include <cstdint>
#include <utility>

#include "bt601limited.h"
#include "fromyuy2rows.h"
#include "sse2lanes.h"

namespace yuvpixels {

using namespace bt601limited;

constexpr int kLumaRest = kLumaFactor - 256;
constexpr int kRedRest = kRedFromV - 512;
constexpr int kGreenRest = 256 - kGreenFromV;
constexpr int kBlueRest = kBlueFromU - 512;
static_assert(kLumaRest == 42 && kRedRest == -103 && kGreenRest == 48 && kGreenFromU == 100 && kBlueRest == 4,
              "the ranges below hold for these factors only");
// The rests' constants: the offsets of Y (16), U and V (128) and the
// rounding; R and B keep 16 of Y's offset out of their whole part, G adds
// its whole part's 112 in.
constexpr int kRedBias = -16 * kLumaRest - 128 * kRedRest + kMatrixRounding - 16 * 256;
constexpr int kGreenBias = -16 * kLumaRest + 128 * kGreenFromU - 128 * kGreenRest + kMatrixRounding + 112 * 256;
constexpr int kBlueBias = -16 * kLumaRest - 128 * kBlueRest + kMatrixRounding - 16 * 256;
static_assert(42 * 0 - 103 * 255 + kRedBias >= -32768 && 42 * 255 + kRedBias <= 32767, "R's rest is signed 16-bit");
static_assert(-100 * 255 + kGreenBias >= 0 && 42 * 255 + 48 * 255 + kGreenBias <= 65535,
              "G's rest is unsigned 16-bit");
static_assert(kBlueBias >= -32768 && 42 * 255 + 4 * 255 + kBlueBias <= 32767, "B's rest is signed 16-bit");

// The matrix's factors and constants, set up once a process (Instance): as
// values read from memory they stay in registers or on the stack, where
// immediates would be rebuilt inside the loop whenever registers run short,
// and a row does not pay for building them.
template <typename Lanes>
class CYuvMatrix {
public:
    using Vector = typename Lanes::Vector;
    using Factor = typename Lanes::PairFactor;

    CYuvMatrix()
        : m_redRest(PairFactor(kLumaRest, kRedRest)),
          m_greenRestU(PairFactor(kLumaRest, -kGreenFromU)),
          m_greenRestV(PairFactor(0, kGreenRest)),
          m_blueRest(PairFactor(kLumaRest, kBlueRest)),
          m_twiceChroma(PairFactor(1, 2)),
          m_lessChroma(PairFactor(1, -1)),
          m_redBias(Words(kRedBias)),
          m_greenBias(Words(kGreenBias)),
          m_blueBias(Words(kBlueBias)),
          m_lessWhole(Words(-256)),
          m_opaque(Words(255)) {}

    static const CYuvMatrix& Instance() {
        static const CYuvMatrix matrix;
        return matrix;
    }

    // The B, G and R words of the pixels in a register of YUY2, unlimited.
    // Y - V + 112 is G's whole part; R's and B's are Y + 2 V - 272 and
    // Y + 2 U - 272, 16 of which their rests' constants hold.
    void RgbWordsOf(Vector yuy2, Vector& b, Vector& g, Vector& r) const {
        const typename Lanes::YuvPixels p = Lanes::SplitYuy2(yuy2);
        r = Lanes::Add(Lanes::ShiftRightSignedWords(Lanes::Add(Lanes::DotV(p, m_redRest), m_redBias), 8),
                       Lanes::Add(Lanes::DotV(p, m_twiceChroma), m_lessWhole));
        const Vector greenRest = Lanes::Add(Lanes::DotU(p, m_greenRestU), Lanes::DotV(p, m_greenRestV));
        g = Lanes::Add(Lanes::ShiftRightWords(Lanes::Add(greenRest, m_greenBias), 8), Lanes::DotV(p, m_lessChroma));
        b = Lanes::Add(Lanes::ShiftRightSignedWords(Lanes::Add(Lanes::DotU(p, m_blueRest), m_blueBias), 8),
                       Lanes::Add(Lanes::DotU(p, m_twiceChroma), m_lessWhole));
    }

    // The words of first, second and third limited to bytes and laid as
    // four-byte pixels first, second, third, 255, in pixel order over two
    // registers.
    void InterleavePixels(Vector first, Vector second, Vector third, Vector* out) const {
        const Vector pairs = Lanes::PackBytes(first, second);
        const Vector rest = Lanes::PackBytes(third, m_opaque);
        const Vector low = Lanes::UnpackLowBytes(pairs, rest);    // first, third
        const Vector high = Lanes::UnpackHighBytes(pairs, rest);  // second, 255
        out[0] = Lanes::UnpackLowBytes(low, high);
        out[1] = Lanes::UnpackHighBytes(low, high);
    }

private:
    static Factor PairFactor(int luma, int chroma) { return Lanes::PairFactorOf(luma, chroma); }
    static Vector Words(int value) { return Lanes::Words(value); }

    const Factor m_redRest, m_greenRestU, m_greenRestV, m_blueRest, m_twiceChroma, m_lessChroma;
    const Vector m_redBias, m_greenBias, m_blueBias, m_lessWhole, m_opaque;
};

// How each target lays the four-byte pixels of four registers; streamed
// BGRA32 (Lanes::Stream) wants out on a whole register's bytes.
template <typename Lanes, bool stream = false>
struct CBgra32Pixels {
    static constexpr int kPixelBytes = 4;
    static constexpr bool kBlueFirst = true;
    static void Store(BYTE* out, const typename Lanes::Vector (&pixels)[4]) {
        for (int i = 0; i < 4; ++i) {
            if (stream) {
                Lanes::Stream(out + i * sizeof(typename Lanes::Vector), pixels[i]);
            } else {
                Lanes::Store(out + i * sizeof(typename Lanes::Vector), pixels[i]);
            }
        }
    }
};

template <typename Lanes, bool blueFirst>
struct CThreeBytePixels {
    static constexpr int kPixelBytes = 3;
    static constexpr bool kBlueFirst = blueFirst;
    static void Store(BYTE* out, const typename Lanes::Vector (&pixels)[4]) {
        __m128i chunks[4 * Lanes::kChunks];
        for (int i = 0; i < 4; ++i) Lanes::SplitChunks(pixels[i], chunks + i * Lanes::kChunks);
        for (__m128i& chunk : chunks) chunk = Lanes::CompactPixels(chunk);
        for (int i = 0; i < Lanes::kChunks; ++i) StoreTwelveByteChunks(out + 48 * i, chunks + 4 * i);
    }
};

// The matrix over a row, two registers of YUY2 a step; the row's end goes
// to rest.
template <typename Lanes, typename Target>
void ConvertPixelRow(const BYTE* yuy2, LONG width, BYTE* out, CPixelRow rest) {
    constexpr LONG kRegisterPixels = sizeof(typename Lanes::Vector) / 2;
    constexpr LONG kStep = 2 * kRegisterPixels;
    const CYuvMatrix<Lanes>& matrix = CYuvMatrix<Lanes>::Instance();
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        typename Lanes::Vector pixels[4];
        for (int h = 0; h < 2; ++h) {
            typename Lanes::Vector b, g, r;
            matrix.RgbWordsOf(Lanes::ArrangeYuy2(Lanes::Load(yuy2 + 2 * (x + h * kRegisterPixels))), b, g, r);
            if (!Target::kBlueFirst) std::swap(b, r);
            matrix.InterleavePixels(b, g, r, pixels + 2 * h);
        }
        Target::Store(out + Target::kPixelBytes * x, pixels);
    }
    if (x < width) rest(yuy2 + 2 * x, width - x, out + Target::kPixelBytes * x);
}

// A path's three RGB rows on Lanes; narrower() gives the rows that end each
// row where a whole step no longer fits.
template <typename Lanes, const CFromYuy2Rows& (*narrower)()>
struct CRgbRows {
    static void Bgra32(const BYTE* yuy2, LONG width, BYTE* out) {
        ConvertPixelRow<Lanes, CBgra32Pixels<Lanes>>(yuy2, width, out, narrower().bgra32);
    }
    // The pixel pairs before out's first register boundary go to narrower();
    // a row whose pairs lie off 8 bytes cannot reach one and is stored as
    // Bgra32 stores it.
    static void StreamedBgra32(const BYTE* yuy2, LONG width, BYTE* out) {
        constexpr std::uintptr_t kAlignment = sizeof(typename Lanes::Vector);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(out);
        if (address % 8) {
            Bgra32(yuy2, width, out);
            return;
        }
        const LONG lead = static_cast<LONG>((0 - address) % kAlignment / 4);
        const LONG head = lead < width ? lead : width;
        if (head) narrower().bgra32(yuy2, head, out);
        ConvertPixelRow<Lanes, CBgra32Pixels<Lanes, true>>(yuy2 + 2 * head, width - head, out + 4 * head,
                                                            narrower().bgra32);
    }
    static void Bgr24(const BYTE* yuy2, LONG width, BYTE* out) {
        ConvertPixelRow<Lanes, CThreeBytePixels<Lanes, true>>(yuy2, width, out, narrower().bgr24);
    }
    static void Rgb24(const BYTE* yuy2, LONG width, BYTE* out) {
        ConvertPixelRow<Lanes, CThreeBytePixels<Lanes, false>>(yuy2, width, out, narrower().rgb24);
    }
};

// A path's GRAY8 and planar rows on Lanes, a step of two YUY2 registers at a
// time; narrower() as for CRgbRows. The planar rows of two YUY2 rows store
// the upper row's luma on a pass of its own, then the lower row's luma and
// both rows' chroma from one load of each register: three rows stored side by
// side cost more than the second read of the upper row, which the first pass
// has just brought into the cache. One row (oneRow: upper and lower are the
// same row, 4:2:2 or 4:2:0's odd last row) stores its luma and its chroma in
// one pass.
template <typename Lanes, const CFromYuy2Rows& (*narrower)()>
struct CPlanarRows {
    using Vector = typename Lanes::Vector;
    static constexpr LONG kStep = sizeof(Vector);  // pixels a step

    // The bytes of two registers of words, in the order they lie.
    static Vector PackInOrder(Vector first, Vector second) {
        return Lanes::ArrangeYuy2(Lanes::PackBytes(first, second));
    }
    // The Y bytes of a step's pixels: two registers of YUY2.
    static Vector LumaOf(Vector first, Vector second) {
        const Vector low = Lanes::Words(0x00FF);
        return PackInOrder(Lanes::And(first, low), Lanes::And(second, low));
    }

    static void Gray8(const BYTE* yuy2, LONG width, BYTE* out) {
        LONG x = 0;
        for (; x + kStep <= width; x += kStep) {
            const BYTE* in = yuy2 + 2 * x;
            Lanes::Store(out + x, LumaOf(Lanes::Load(in), Lanes::Load(in + kStep)));
        }
        if (x < width) narrower().gray8(yuy2 + 2 * x, width - x, out + x);
    }

    // The luma row the chroma pass stores: the lower row's, or the one row's;
    // two rows' upper luma is stored first.
    template <bool oneRow>
    static BYTE* StoreUpperLuma(const BYTE* upper, LONG width, BYTE* upperY, BYTE* lowerY) {
        if (oneRow) return upperY;
        if (upperY) Gray8(upper, width, upperY);
        return lowerY;
    }

    // The U V words of a step's pairs, averaged over the two rows (one row's
    // are its own), after storing the luma of the lower row (of the one row)
    // at luma where it is wanted.
    template <bool oneRow>
    static void StoreLumaAndAverageChroma(const BYTE* upper, const BYTE* lower, BYTE* luma, Vector& first,
                                          Vector& second) {
        const Vector upper0 = Lanes::Load(upper), upper1 = Lanes::Load(upper + kStep);
        const Vector lower0 = oneRow ? upper0 : Lanes::Load(lower);
        const Vector lower1 = oneRow ? upper1 : Lanes::Load(lower + kStep);
        if (luma) Lanes::Store(luma, LumaOf(lower0, lower1));
        first = Lanes::ShiftRightWords(oneRow ? upper0 : Lanes::AverageBytes(upper0, lower0), 8);
        second = Lanes::ShiftRightWords(oneRow ? upper1 : Lanes::AverageBytes(upper1, lower1), 8);
    }

    // Where a luma row wants pixel x, or null.
    static BYTE* LumaAt(BYTE* row, LONG x) { return row ? row + x : nullptr; }
    // The luma rows the narrower rows finish from x on: what the chroma pass
    // stores is the one row's own or the lower row's.
    template <bool oneRow>
    static BYTE* UpperLumaAt(BYTE* luma, LONG x) { return oneRow ? LumaAt(luma, x) : nullptr; }
    template <bool oneRow>
    static BYTE* LowerLumaAt(BYTE* luma, LONG x) { return oneRow ? nullptr : LumaAt(luma, x); }

    template <bool oneRow>
    static void Nv12RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* uv) {
        BYTE* const luma = StoreUpperLuma<oneRow>(upper, width, upperY, lowerY);
        LONG x = 0;
        for (; x + kStep <= width; x += kStep) {
            Vector first, second;
            StoreLumaAndAverageChroma<oneRow>(upper + 2 * x, lower + 2 * x, LumaAt(luma, x), first, second);
            Lanes::Store(uv + x, PackInOrder(first, second));
        }
        if (x < width)
            narrower().nv12(upper + 2 * x, lower + 2 * x, width - x, UpperLumaAt<oneRow>(luma, x),
                            LowerLumaAt<oneRow>(luma, x), uv + x);
    }
    static void Nv12Rows(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* uv) {
        (upper == lower ? Nv12RowsOf<true> : Nv12RowsOf<false>)(upper, lower, width, upperY, lowerY, uv);
    }

    // I420 on a path's packing of a step's U V words into its two planes:
    // storeChroma(first, second, u, v).
    template <bool oneRow, typename StoreChroma>
    static void I420RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u,
                           BYTE* v, StoreChroma storeChroma) {
        BYTE* const luma = StoreUpperLuma<oneRow>(upper, width, upperY, lowerY);
        LONG x = 0;
        for (; x + kStep <= width; x += kStep) {
            Vector first, second;
            StoreLumaAndAverageChroma<oneRow>(upper + 2 * x, lower + 2 * x, LumaAt(luma, x), first, second);
            storeChroma(first, second, u + x / 2, v + x / 2);
        }
        if (x < width)
            narrower().i420(upper + 2 * x, lower + 2 * x, width - x, UpperLumaAt<oneRow>(luma, x),
                            LowerLumaAt<oneRow>(luma, x), u + x / 2, v + x / 2);
    }
};

}  // namespace yuvpixels
