/*
 * Acts as a capture device for the tests: a source filter with one output pin whose formats come
 * from a fixed table chosen by the offer at creation. Type enumeration, type checks and
 * IAMStreamConfig all answer from that table, until SetFormat narrows the pin to a single type.
 * The type agreed on connection then sets the size, layout and pace of the pictures. The streaming
 * thread calls FillBuffer for each sample, which waits one frame time, stamps the sample and draws
 * a picture from the frame number. The filter's state lock guards the chosen format.
 */
#include "standincamera.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <new>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// One row of an offer. Rows that stop after the frame times keep the defaults below and so
// describe a single size.
struct CCapability {
    const GUID* subtype;
    LONG width;  // the type's own size, the smallest of a range
    LONG height;
    REFERENCE_TIME minFrameTime;  // the fastest rate, the format's own
    REFERENCE_TIME maxFrameTime;
    // A range of sizes up to these, on the granularity; none when 0.
    LONG maxWidth = 0;
    LONG maxHeight = 0;
    // Steps counted from the smallest size: from 320 in steps of 16 come 320, 336, 352 and so on.
    // FindCapability divides by them for a range, so they must not be 0.
    LONG granularityX = 1;
    LONG granularityY = 1;
};

// FOURCC subtypes that mingw-w64's uuids.h lacks.
const GUID kSubtypeH264 = {0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Frame times in units of 100 ns: 10000000 / 30 gives 333333, and 2000000 is 5 frames a second. A
// longer time is a slower rate.
constexpr REFERENCE_TIME k30 = 333333, k15 = 666667, k10 = 1000000, k5 = 2000000;

const CCapability kNv12[] = {{&MEDIASUBTYPE_NV12, 320, 240, k30, k30}};
const CCapability kMjpeg[] = {{&MEDIASUBTYPE_MJPG, 320, 240, k30, k30}};
// YUY2 at its two sizes comes after other formats of the same sizes, so
// that the order of preference, not the device's, decides. The range of NV12
// sizes comes last, so that the sizes of its own capabilities are taken
// first.
const CCapability kSizes[] = {
    {&MEDIASUBTYPE_MJPG, 640, 480, k30, k30},   {&MEDIASUBTYPE_NV12, 640, 480, k30, k10},
    {&MEDIASUBTYPE_YUY2, 320, 240, k15, k15},   {&MEDIASUBTYPE_YUY2, 640, 480, k30, k5},
    {&MEDIASUBTYPE_NV12, 1280, 720, k30, k30},  {&MEDIASUBTYPE_NV12, 320, 240, k30, k10, 1280, 720, 16, 8},
};
// NV12 first, of another size, so that a connection that takes the pin's
// first type rather than the preferred one shows.
const CCapability kUnconfigurable[] = {{&MEDIASUBTYPE_NV12, 640, 480, k30, k30}, {&MEDIASUBTYPE_YUY2, 320, 240, k30, k30}};
const CCapability kUnusable[] = {{&MEDIASUBTYPE_RGB8, 320, 240, k30, k30}, {&kSubtypeH264, 640, 480, k30, k30}};

// Points into the static arrays above and owns nothing, so it can be copied freely.
struct COfferTable {
    const CCapability* caps;
    int count;
};

// The return after the switch serves Unusable and any value that is not listed. The result
// therefore has at least one row, which GetFormat relies on when it takes row 0.
COfferTable TableOf(CStandInOffer offer) {
    switch (offer) {
    case CStandInOffer::Nv12: return {kNv12, ARRAYSIZE(kNv12)};
    case CStandInOffer::Mjpeg: return {kMjpeg, ARRAYSIZE(kMjpeg)};
    case CStandInOffer::Sizes: return {kSizes, ARRAYSIZE(kSizes)};
    case CStandInOffer::Unconfigurable: return {kUnconfigurable, ARRAYSIZE(kUnconfigurable)};
    case CStandInOffer::Unusable: break;
    }
    return {kUnusable, ARRAYSIZE(kUnusable)};
}

bool IsCompressed(const GUID& subtype) { return subtype == MEDIASUBTYPE_MJPG || subtype == kSubtypeH264; }

// Average bits a pixel. NV12 has 8 for luma and 4 for its share of the halved chroma. The
// compressed subtypes get 24, which only serves to size their buffers.
WORD BitsOf(const GUID& subtype) {
    if (subtype == MEDIASUBTYPE_YUY2) return 16;
    if (subtype == MEDIASUBTYPE_NV12) return 12;
    if (subtype == MEDIASUBTYPE_RGB8) return 8;
    return 24;
}

// Builds the full media type of a row at its own size and fastest rate. FindCapability recomputes
// the image size by the same formula, so the two must change together.
HRESULT MakeType(const CCapability& cap, CMediaType* mt) {
    VIDEOINFOHEADER format = {};
    format.AvgTimePerFrame = cap.minFrameTime;
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = cap.width;
    format.bmiHeader.biHeight = cap.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = BitsOf(*cap.subtype);
    // A FOURCC subtype carries its code in the first field of its GUID. RGB8 is not such a subtype
    // and needs BI_RGB.
    format.bmiHeader.biCompression = *cap.subtype == MEDIASUBTYPE_RGB8 ? BI_RGB : cap.subtype->Data1;
    // 320x240 in NV12 gives 320 * 240 * 12 / 8 = 115200 bytes. For MJPEG the 24 bits give 230400,
    // the room that one compressed picture may take.
    format.bmiHeader.biSizeImage = static_cast<DWORD>(cap.width * cap.height * format.bmiHeader.biBitCount / 8);
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(cap.subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetTemporalCompression(FALSE);
    if (IsCompressed(*cap.subtype)) {
        mt->SetVariableSize();
    } else {
        mt->SetSampleSize(format.bmiHeader.biSizeImage);
    }
    // SetFormat copies the local structure into the type's own block and returns null when it
    // cannot allocate one.
    return mt->SetFormat(reinterpret_cast<BYTE*>(&format), sizeof format) ? S_OK : E_OUTOFMEMORY;
}

// The result points into the type's format block and lasts only as long as that block. It is null
// for other format types and for blocks too short to hold the structure.
const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE& mt) {
    return mt.formattype == FORMAT_VideoInfo && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)
               ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)
               : nullptr;
}

// The JPEG writer hands over its output in several pieces, so each is added to the end of the
// vector passed as context.
void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<BYTE>*>(context);
    bytes->insert(bytes->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
}

}  // namespace

class CStandInCameraPin : public CSourceStream, public IAMStreamConfig {
public:
    CStandInCameraPin(HRESULT* phr, CSource* pSource, CStandInOffer offer)
        : CSourceStream(TEXT("stand-in capture pin"), phr, pSource, L"Capture"),
          m_table(TableOf(offer)),
          m_configurable(offer != CStandInOffer::Unconfigurable) {}

    // IAMStreamConfig brings IUnknown methods of its own. The macro forwards them to the owner, so
    // both interfaces share one identity and one reference count.
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // The unconfigurable camera hides the interface here, so the query falls through to the
        // base class and a client has to connect without choosing a format.
        if (riid == IID_IAMStreamConfig && m_configurable) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    // Once a format is set the pin offers only that one.
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override {
        CAutoLock lock(m_pFilter->pStateLock());
        if (iPosition < 0) return E_INVALIDARG;
        if (m_formatSet) return iPosition == 0 ? pmt->Set(m_format) : VFW_S_NO_MORE_ITEMS;
        if (iPosition >= m_table.count) return VFW_S_NO_MORE_ITEMS;
        return MakeType(m_table.caps[iPosition], pmt);
    }

    HRESULT CheckMediaType(const CMediaType* pmt) override {
        CAutoLock lock(m_pFilter->pStateLock());
        // The comparison covers the format block too, so after SetFormat a type that differs only
        // in its frame rate is refused.
        if (m_formatSet) return *pmt == m_format ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        return FindCapability(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT SetMediaType(const CMediaType* pmt) override {
        const HRESULT hr = CSourceStream::SetMediaType(pmt);
        // The base classes check a type before they set it, and both ways through CheckMediaType
        // require a video format block, so the pointer is not null here.
        if (SUCCEEDED(hr)) m_frameTime = VideoInfoOf(*pmt)->AvgTimePerFrame;
        return hr;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        // One buffer holds a whole picture: for YUY2 at 320x240 that is 153600 bytes.
        return SetMinimumBuffers(pAlloc, pRequest, 2, static_cast<long>(VideoInfoOf(m_mt)->bmiHeader.biSizeImage));
    }

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt) return E_POINTER;
        CAutoLock lock(m_pFilter->pStateLock());
        // A connected pin already streams by the agreed type, so the choice has to come before the
        // connection.
        if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
        if (!FindCapability(*pmt)) return VFW_E_INVALIDMEDIATYPE;
        // Copies the type with its format block; the caller still owns and frees what it passed.
        m_format = *pmt;
        m_formatSet = true;
        return S_OK;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt) return E_POINTER;
        CAutoLock lock(m_pFilter->pStateLock());
        CMediaType type;
        // The comma expression copies the chosen format and yields S_OK. Before any choice, the
        // first row of the table stands for the current format.
        const HRESULT hr = m_formatSet ? (type = m_format, S_OK) : MakeType(m_table.caps[0], &type);
        if (FAILED(hr)) return hr;
        *ppmt = CreateMediaType(&type);
        // The type is allocated for the caller, who frees it with DeleteMediaType.
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override {
        if (!piCount || !piSize) return E_POINTER;
        *piCount = m_table.count;
        *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override {
        if (!ppmt || !pSCC) return E_POINTER;
        // An index outside the table gives S_FALSE, which is a success code: a caller that tests
        // only SUCCEEDED would go on to read a type that was not set.
        if (iIndex < 0 || iIndex >= m_table.count) return S_FALSE;
        const CCapability& cap = m_table.caps[iIndex];
        CMediaType type;
        const HRESULT hr = MakeType(cap, &type);
        if (FAILED(hr)) return hr;
        *ppmt = CreateMediaType(&type);
        if (!*ppmt) return E_OUTOFMEMORY;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        caps.guid = FORMAT_VideoInfo;
        // For a single size all the limits are equal. A range raises only the largest output size
        // further down, for instance from 320x240 to 1280x720.
        caps.InputSize = caps.MinCroppingSize = caps.MaxCroppingSize = caps.MinOutputSize = caps.MaxOutputSize =
            SIZE{cap.width, cap.height};
        caps.CropGranularityX = caps.CropGranularityY = 1;
        caps.OutputGranularityX = cap.granularityX;
        caps.OutputGranularityY = cap.granularityY;
        if (cap.maxWidth != 0) caps.MaxOutputSize = SIZE{cap.maxWidth, cap.maxHeight};
        caps.MinFrameInterval = cap.minFrameTime;
        caps.MaxFrameInterval = cap.maxFrameTime;
        // The rate is rounded down to whole frames: NV12 at 320x240 gives 320 * 240 * 12 * 30 =
        // 27648000 bits a second. The frame time is 64 bits wide, so the last product is too,
        // before the cast.
        caps.MinBitsPerSecond = caps.MaxBitsPerSecond =
            static_cast<LONG>(cap.width * cap.height * BitsOf(*cap.subtype) * (10000000 / cap.minFrameTime));
        CopyMemory(pSCC, &caps, sizeof caps);
        return S_OK;
    }

protected:
    // Runs as the streaming thread starts, so every start of the graph begins again at frame 0 and
    // time 0.
    HRESULT OnThreadCreate() override {
        m_frame = 0;
        return S_OK;
    }

    HRESULT FillBuffer(IMediaSample* pSample) override {
        // Paces the stream like a live device: 333333 / 10000 waits 33 ms. The remainder is
        // dropped here but not in the time stamps.
        Sleep(static_cast<DWORD>(m_frameTime / 10000));
        // Times follow from the frame number, not from a clock: at 333333 a frame, frame 2 runs
        // from 666666 to 999999.
        REFERENCE_TIME start = m_frame * m_frameTime, stop = start + m_frameTime;
        pSample->SetTime(&start, &stop);
        // Each picture is complete in itself, so decoding can begin at any sample.
        pSample->SetSyncPoint(TRUE);
        BYTE* data = nullptr;
        HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        const BITMAPINFOHEADER& bitmap = VideoInfoOf(m_mt)->bmiHeader;
        const long length = FillPicture(data, pSample->GetSize(), bitmap);
        // FillPicture gives 0 when the picture does not fit or cannot be encoded. The sample then
        // fails rather than going out with stale bytes.
        if (length <= 0) return E_UNEXPECTED;
        hr = pSample->SetActualDataLength(length);
        ++m_frame;
        return hr;
    }

private:
    // Tells whether some row allows the type. Subtype, size, image size and frame time must all
    // match the same row; matches spread over several rows do not count.
    bool FindCapability(const AM_MEDIA_TYPE& mt) const {
        const VIDEOINFOHEADER* format = VideoInfoOf(mt);
        if (!format || mt.majortype != MEDIATYPE_Video) return false;
        for (int i = 0; i < m_table.count; ++i) {
            const CCapability& cap = m_table.caps[i];
            const LONG width = format->bmiHeader.biWidth, height = format->bmiHeader.biHeight;
            // With the range from 320x240 in steps of 16 and 8, 336x248 passes, while 330x240
            // fails because 10 is not a multiple of 16. A negative height matches no row.
            const bool sized = cap.maxWidth == 0
                                   ? width == cap.width && height == cap.height
                                   : width >= cap.width && width <= cap.maxWidth && height >= cap.height &&
                                         height <= cap.maxHeight && (width - cap.width) % cap.granularityX == 0 &&
                                         (height - cap.height) % cap.granularityY == 0;
            // A size of the range must come with its own image size.
            const bool imaged =
                format->bmiHeader.biSizeImage == static_cast<DWORD>(width * height * BitsOf(*cap.subtype) / 8);
            // Both ends of the frame time count as allowed: a row from k30 to k10 takes 333333 and
            // 1000000 but not 333332.
            if (mt.subtype == *cap.subtype && sized && imaged && format->AvgTimePerFrame >= cap.minFrameTime &&
                format->AvgTimePerFrame <= cap.maxFrameTime) {
                return true;
            }
        }
        return false;
    }

    // The frame's bytes for the connected subtype; 0 when they do not fit.
    long FillPicture(BYTE* data, long size, const BITMAPINFOHEADER& bitmap) {
        const LONG width = bitmap.biWidth, height = bitmap.biHeight, n = m_frame;
        if (m_mt.subtype == MEDIASUBTYPE_MJPG) {
            std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3), jpeg;
            // i / 3 % width is the pixel's column. All three channels get the same luma, which
            // makes grey, and row 0 is used throughout, so the rows are identical.
            for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = StandInLuma(static_cast<LONG>(i / 3 % width), 0, n);
            // The compressed size is known only after encoding, so the picture goes to a vector
            // first and is copied only if the sample can hold it.
            if (!stbi_write_jpg_to_func(AppendBytes, &jpeg, width, height, 3, rgb.data(), 90) ||
                jpeg.size() > static_cast<size_t>(size)) {
                return 0;
            }
            CopyMemory(data, jpeg.data(), jpeg.size());
            return static_cast<long>(jpeg.size());
        }
        const long needed = static_cast<long>(bitmap.biSizeImage);
        if (needed > size) return 0;
        if (m_mt.subtype == MEDIASUBTYPE_YUY2) {
            for (LONG y = 0; y < height; ++y) {
                BYTE* row = data + static_cast<size_t>(y) * width * 2;
                // Two neighbouring pixels share four bytes in the order Y, U, Y, V, so x moves by
                // two and the width has to be even.
                for (LONG x = 0; x < width; x += 2) {
                    row[2 * x] = StandInLuma(x, y, n);
                    row[2 * x + 1] = kStandInU;
                    row[2 * x + 2] = StandInLuma(x + 1, y, n);
                    row[2 * x + 3] = kStandInV;
                }
            }
        } else {
            // The NV12 layout: a full plane of luma, one byte a pixel, with no padding between
            // rows.
            for (LONG y = 0; y < height; ++y) {
                for (LONG x = 0; x < width; ++x) data[static_cast<size_t>(y) * width + x] = StandInLuma(x, y, n);
            }
            BYTE* chroma = data + static_cast<size_t>(width) * height;
            // U and V alternate in a plane half the size of the luma: 38400 bytes after 76800 at
            // 320x240, together the 115200 of biSizeImage.
            for (size_t i = 0; i < static_cast<size_t>(width) * height / 2; i += 2) {
                chroma[i] = kStandInU;
                chroma[i + 1] = kStandInV;
            }
        }
        return needed;
    }

    const COfferTable m_table;
    const bool m_configurable;
    // Meaningful only once m_formatSet is true; both are read and written under the filter's state
    // lock.
    CMediaType m_format;
    bool m_formatSet = false;
    REFERENCE_TIME m_frameTime = 333333;
    // Number of the next picture. It advances only after a picture was drawn, and it drives both
    // the time stamps and the moving luma.
    LONG m_frame = 0;
};

CStandInCamera::CStandInCamera(LPUNKNOWN pUnkOuter, CStandInOffer offer, HRESULT* phr)
    : CSource(TEXT("stand-in camera"), pUnkOuter, StandInCameraClsid(offer)) {
    // The pin adds itself to the filter, which deletes it.
    if (!new (std::nothrow) CStandInCameraPin(phr, this, offer)) *phr = E_OUTOFMEMORY;
}

// A failure inside the constructors comes back through phr although the pointer is not null, so
// the caller has to check both.
CUnknown* CStandInCamera::Create(LPUNKNOWN pUnkOuter, CStandInOffer offer, HRESULT* phr) {
    auto* camera = new (std::nothrow) CStandInCamera(pUnkOuter, offer, phr);
    if (!camera) *phr = E_OUTOFMEMORY;
    return camera;
}

// A class table entry holds a plain function without an offer parameter, so each offer needs a
// small creator of its own.
CUnknown* WINAPI CStandInCamera::CreateNv12(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    return Create(pUnkOuter, CStandInOffer::Nv12, phr);
}
CUnknown* WINAPI CStandInCamera::CreateMjpeg(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    return Create(pUnkOuter, CStandInOffer::Mjpeg, phr);
}
CUnknown* WINAPI CStandInCamera::CreateSizes(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    return Create(pUnkOuter, CStandInOffer::Sizes, phr);
}
CUnknown* WINAPI CStandInCamera::CreateUnusable(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    return Create(pUnkOuter, CStandInOffer::Unusable, phr);
}
CUnknown* WINAPI CStandInCamera::CreateUnconfigurable(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    return Create(pUnkOuter, CStandInOffer::Unconfigurable, phr);
}
