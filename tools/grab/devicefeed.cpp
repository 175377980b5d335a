/*
 * Turns a capture device's name into a filter in the graph with one chosen output format, and
 * connects it to the sink. Build comes first: it opens the device, adds its filter and picks a
 * format from the pin's capabilities. ConnectSink then relies on what that choice left in m_chosen
 * and m_configured, and Description reads m_chosen. The capabilities are read into one common
 * form, whether they come from IAMStreamConfig or from the pin's media types, so matching,
 * resizing and printing need not know the source. ListFormats opens the device too, but needs no
 * graph and sets no format.
 */
#include "devicefeed.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <oleauto.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "connectedpicture.h"
#include "consoletext.h"
#include "errortext.h"
#include "pictureplanes.h"
#include "sinkconnection.h"
#include "typefidelity.h"

namespace {

// Empty when the property bag cannot be opened or holds no string under that name; OpenDevice then
// treats the device as one whose name did not match.
std::wstring FriendlyName(IMoniker* moniker) {
    CInterfacePtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PPV()))) {
        return std::wstring();
    }
    VARIANT value;
    VariantInit(&value);
    std::wstring name;
    if (SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR) {
        name = value.bstrVal;
    }
    // The string in value belongs to the VARIANT, so name must have its copy before this frees it.
    VariantClear(&value);
    return name;
}

// The order of preference: YUY2, which the sink copies; then the formats it
// converts, the most faithfully laid first; then MJPEG through the runtime's
// decoder. -1 for a format none of these.
int Preference(const AM_MEDIA_TYPE& type) {
    if (type.majortype != MEDIATYPE_Video) return -1;
    // Raw formats give at most kWorstFidelityRank + 1 as long as FidelityRank stays within that
    // bound, so MJPEG wins only when no raw format fits the request.
    if (type.subtype == MEDIASUBTYPE_MJPG) return kWorstFidelityRank + 2;
    const int rank = FidelityRank(type);
    if (rank < 0) return -1;
    // The added 1 keeps 0 for YUY2 alone: a format of rank 0 gives 1 and still loses to it.
    return type.subtype == MEDIASUBTYPE_YUY2 ? 0 : rank + 1;
}

// VIDEOINFOHEADER and VIDEOINFOHEADER2 begin alike up to the frame time; the
// bitmap header lies further on in the latter.
const BITMAPINFOHEADER* BitmapOf(const AM_MEDIA_TYPE& type) {
    // The block's length is checked against the structure its format type names before the cast,
    // so a non-null result also vouches for the fields ahead of the bitmap header. Callers use it
    // as that test.
    if (!type.pbFormat) return nullptr;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    }
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    }
    return nullptr;
}

BITMAPINFOHEADER* BitmapOf(AM_MEDIA_TYPE& type) {
    return const_cast<BITMAPINFOHEADER*>(BitmapOf(static_cast<const AM_MEDIA_TYPE&>(type)));
}

// Null under the same conditions as BitmapOf. One cast serves both structures because
// AvgTimePerFrame lies at the same offset in each.
REFERENCE_TIME* FrameTimeOf(AM_MEDIA_TYPE& type) {
    return BitmapOf(type) ? &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame : nullptr;
}

// Frame times count units of 100 ns, so 400000 gives 25 fps; 0 stands for an unknown rate.
double RateOf(REFERENCE_TIME frameTime) { return frameTime > 0 ? 1e7 / static_cast<double>(frameTime) : 0.0; }

// One capability of the capture pin: its type, the range of its rates and
// that of its sizes, on a granularity (the type's own size alone when the
// range is empty).
struct CCapability {
    CMediaType type;
    // The shortest interval is the highest rate, so minFrameTime belongs to the fastest end. Both
    // stay 0 when the source gave no rate.
    REFERENCE_TIME minFrameTime = 0;
    REFERENCE_TIME maxFrameTime = 0;
    SIZE minSize = {0, 0};
    SIZE maxSize = {0, 0};
    LONG granularityX = 0;
    LONG granularityY = 0;
};

// Equal minimum and maximum count as no range, and so do the zeros of a capability read from plain
// media types; then only the type's own size is offered.
bool HasSizeRange(const CCapability& cap) {
    return cap.minSize.cx > 0 && cap.minSize.cy > 0 && cap.maxSize.cx >= cap.minSize.cx &&
           cap.maxSize.cy >= cap.minSize.cy &&
           (cap.maxSize.cx != cap.minSize.cx || cap.maxSize.cy != cap.minSize.cy);
}

// A side inside [low, high] on the step from low; a step of 0 or less
// counts as 1.
bool OnRange(LONG side, LONG low, LONG high, LONG step) {
    // With low 160 and step 16, a side of 176 passes (16 % 16 is 0) and 170 fails (10 % 16 is 10).
    return side >= low && side <= high && (side - low) % (step > 0 ? step : 1) == 0;
}

// Whether the capability gives pictures of width x height: its type's own
// size, or one of its range.
bool OffersSize(const CCapability& cap, LONG width, LONG height) {
    const BITMAPINFOHEADER* bitmap = BitmapOf(cap.type);
    if (!bitmap) return false;
    // A negative biHeight marks top-down rows, so only its magnitude is compared. The type's own
    // size counts even if the stated range leaves it out.
    if (bitmap->biWidth == width && std::labs(bitmap->biHeight) == height) return true;
    return HasSizeRange(cap) && OnRange(width, cap.minSize.cx, cap.maxSize.cx, cap.granularityX) &&
           OnRange(height, cap.minSize.cy, cap.maxSize.cy, cap.granularityY);
}

// The type resized to width x height within its range: the bitmap's sides
// (the row order kept) and its image size, the fixed sample size with it,
// and no rectangles, which named the old size.
void ResizeType(CMediaType& type, LONG width, LONG height) {
    // The rectangles lie alike in VIDEOINFOHEADER and VIDEOINFOHEADER2.
    auto* format = reinterpret_cast<VIDEOINFOHEADER*>(type.Format());
    // Needs a type that BitmapOf accepts. ChooseFormat keeps to this by resizing only a capability
    // that OffersSize has accepted, which fails without a bitmap header.
    BITMAPINFOHEADER& bitmap = *BitmapOf(type);
    // An unchanged size keeps the device's own image size and rectangles exactly as given.
    if (bitmap.biWidth == width && std::labs(bitmap.biHeight) == height) return;
    bitmap.biWidth = width;
    bitmap.biHeight = bitmap.biHeight < 0 ? -height : height;
    // The old image size named the old size's rows; none asks for the new
    // size's conventional ones.
    bitmap.biSizeImage = 0;
    CConnectedPicture picture;
    const bool raw = SUCCEEDED(ReadConnectedPicture(type, &picture));
    // A picture that cannot be read as raw, such as a compressed one, gets its size from the bit
    // count: 1920x1080 at 24 bits gives 6220800 bytes. Widening the first factor makes the whole
    // product 64-bit.
    const LONGLONG size = raw ? LayOutPicture(picture).size
                              : static_cast<LONGLONG>(width) * height * bitmap.biBitCount / 8;
    bitmap.biSizeImage = static_cast<DWORD>(size);
    format->rcSource = RECT{0, 0, 0, 0};
    format->rcTarget = RECT{0, 0, 0, 0};
    if (type.IsFixedSize()) type.SetSampleSize(bitmap.biSizeImage);
}

std::string DescribeCapability(const CCapability& cap) {
    std::string text = DescribeSubtype(cap.type.subtype);
    // A real range is printed in place of the type's own size, which is shown only when there is
    // no range.
    if (HasSizeRange(cap)) {
        text += FormatText(" %ldx%ld-%ldx%ld", static_cast<long>(cap.minSize.cx), static_cast<long>(cap.minSize.cy),
                           static_cast<long>(cap.maxSize.cx), static_cast<long>(cap.maxSize.cy));
    } else if (const BITMAPINFOHEADER* bitmap = BitmapOf(cap.type)) {
        text += FormatText(" %ldx%ld", static_cast<long>(bitmap->biWidth), static_cast<long>(bitmap->biHeight));
    }
    const double fastest = RateOf(cap.minFrameTime), slowest = RateOf(cap.maxFrameTime);
    // Rates closer than 0.005 fps print as one: 333333 and 333334 differ by about 0.0001 fps and
    // both read as 30.
    if (fastest > 0.0 && slowest > 0.0 && std::fabs(fastest - slowest) > 0.005) {
        text += FormatText(" %.4g-%.4g fps", slowest, fastest);
    } else if (fastest > 0.0 || slowest > 0.0) {
        text += FormatText(" %.4g fps", fastest > 0.0 ? fastest : slowest);
    }
    return text;
}

// The capture pin's capabilities through IAMStreamConfig; else its media
// types, each at its own rate. config is null without the interface.
std::vector<CCapability> ReadCapabilities(IPin* pin, CInterfacePtr<IAMStreamConfig>& config) {
    std::vector<CCapability> caps;
    int count = 0, size = 0;
    if (SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, config.PPV())) &&
        SUCCEEDED(config->GetNumberOfCapabilities(&count, &size))) {
        // The buffer is larger than VIDEO_STREAM_CONFIG_CAPS whatever size the pin reports, so
        // reading it as that structure below stays inside it even if the reported size is too
        // small or 0.
        std::vector<BYTE> scc(static_cast<size_t>(size > 0 ? size : 1) + sizeof(VIDEO_STREAM_CONFIG_CAPS));
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* type = nullptr;
            // One capability that cannot be read is passed over, and the rest still count.
            if (FAILED(config->GetStreamCaps(i, &type, scc.data())) || !type) continue;
            CCapability cap;
            cap.type = *type;
            // GetStreamCaps hands the type over to the caller. It can go now because cap.type
            // holds its own copy.
            DeleteMediaType(type);
            // The buffer holds video capabilities only for these format types. For others the
            // limits stay 0, which matches no requested rate and gives no size range.
            if (cap.type.formattype == FORMAT_VideoInfo || cap.type.formattype == FORMAT_VideoInfo2) {
                const auto* video = reinterpret_cast<const VIDEO_STREAM_CONFIG_CAPS*>(scc.data());
                cap.minFrameTime = video->MinFrameInterval;
                cap.maxFrameTime = video->MaxFrameInterval;
                cap.minSize = video->MinOutputSize;
                cap.maxSize = video->MaxOutputSize;
                cap.granularityX = video->OutputGranularityX;
                cap.granularityY = video->OutputGranularityY;
            }
            caps.push_back(cap);
        }
        // An empty list is returned as it is: once the interface has answered, the media types are
        // not consulted.
        return caps;
    }
    // Also reached when the interface exists but its count fails. A null config tells ChooseFormat
    // to skip SetFormat, which leaves the type to be given at the connection.
    config.Release();
    CInterfacePtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(&types))) return caps;
    for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK;) {
        CCapability cap;
        cap.type = *type;
        DeleteMediaType(type);
        // A plain media type names a single rate, so both ends of the range take it.
        if (REFERENCE_TIME* frameTime = FrameTimeOf(cap.type)) cap.minFrameTime = cap.maxFrameTime = *frameTime;
        caps.push_back(cap);
    }
    return caps;
}

}  // namespace

HRESULT CDeviceFeed::OpenDevice(std::string& error) {
    const std::string shown = NarrowText(m_request.name.c_str());
    CInterfacePtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, devices.PPV());
    if (FAILED(hr)) {
        error = "cannot make the system device enumerator: " + DescribeHResult(hr);
        return hr;
    }
    CInterfacePtr<IEnumMoniker> monikers;
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    // An empty category yields S_FALSE, which is a success code, so the test is against S_OK and
    // the error returned is a fixed one.
    if (hr != S_OK || !monikers) {
        error = "no video capture device found on this system";
        return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    }
    std::string seen;
    for (CInterfacePtr<IMoniker> moniker; monikers->Next(1, &moniker, nullptr) == S_OK;) {
        const std::wstring name = FriendlyName(moniker.Get());
        // The whole name must match, ignoring case. The first match ends the search, so of two
        // devices with the same name the earlier one is taken.
        if (_wcsicmp(name.c_str(), m_request.name.c_str()) != 0) {
            // Names passed over are kept for the error message, so the user can see what could
            // have been asked for.
            seen += (seen.empty() ? "" : ", ") + NarrowText(name.c_str());
            continue;
        }
        hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, m_device.PPV());
        if (FAILED(hr)) {
            error = "cannot open the capture device " + shown + ": " + DescribeHResult(hr);
            return hr;
        }
        break;
    }
    if (!m_device) {
        error = "no video capture device named " + shown +
                (seen.empty() ? std::string() : " (found: " + seen + ")");
        return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    }
    // Formats are read from, and set on, this one pin; other output pins are not looked at.
    FindFirstPin(m_device.Get(), PINDIR_OUTPUT, &m_output);
    if (!m_output) {
        error = "the capture device " + shown + " has no output pin";
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT CDeviceFeed::Build(IGraphBuilder* graph, std::string& error) {
    HRESULT hr = OpenDevice(error);
    if (FAILED(hr)) return hr;
    hr = graph->AddFilter(m_device.Get(), m_request.name.c_str());
    if (FAILED(hr)) {
        error = "cannot add the capture device to the graph: " + DescribeHResult(hr);
        return hr;
    }
    hr = ChooseFormat(error);
    // ChooseFormat words its errors as the rest of a sentence, such as "offers no format", and the
    // device's name is put in front here.
    if (FAILED(hr)) error = "the capture device " + NarrowText(m_request.name.c_str()) + " " + error;
    return hr;
}

HRESULT CDeviceFeed::ChooseFormat(std::string& error) {
    CInterfacePtr<IAMStreamConfig> config;
    std::vector<CCapability> caps = ReadCapabilities(m_output.Get(), config);
    // A wanted time of 0 means that any rate will do.
    const REFERENCE_TIME wantedTime =
        m_request.fps > 0.0 ? static_cast<REFERENCE_TIME>(std::llround(1e7 / m_request.fps)) : 0;
    // A rate matches within a tenth of a percent: 30 fps is 333333 units,
    // which a device may give as 333334.
    const auto offersRate = [wantedTime](const CCapability& cap) {
        // For 30 fps the slack is 333333 / 1000 = 333 units, so a fixed 333334 matches, while
        // 400000 (25 fps) does not.
        const REFERENCE_TIME slack = wantedTime / 1000;
        return wantedTime == 0 || (wantedTime >= cap.minFrameTime - slack && wantedTime <= cap.maxFrameTime + slack);
    };
    std::string offered;
    CCapability* best = nullptr;
    int bestPreference = -1;
    for (CCapability& cap : caps) {
        if (cap.type.majortype != MEDIATYPE_Video) continue;
        // Gathered before the tests below, so the error can list the video formats that were
        // turned down as well.
        offered += (offered.empty() ? "" : "; ") + DescribeCapability(cap);
        const bool sized = m_request.width == 0 || OffersSize(cap, m_request.width, m_request.height);
        const int preference = Preference(cap.type);
        // The strict comparison keeps the earlier of two equally preferred capabilities, so the
        // device's own order decides ties.
        if (preference >= 0 && sized && offersRate(cap) && (!best || preference < bestPreference)) {
            best = &cap;
            bestPreference = preference;
        }
    }
    if (!best) {
        std::string wanted;
        if (m_request.width != 0) wanted = FormatText(" of %ldx%ld", static_cast<long>(m_request.width), static_cast<long>(m_request.height));
        if (m_request.fps > 0.0) wanted += FormatText(" at %.4g fps", m_request.fps);
        error = "offers no format" + wanted + " that tavrin-grab takes (YUY2, UYVY, YVYU, NV12, I420, YV12, RGB24, "
                "RGB32, AYUV, P010, P016 or MJPEG); it offers " + (offered.empty() ? std::string("no video format") : offered);
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The requested time replaces the type's own, which may be another rate of the range or differ
    // within the slack.
    if (wantedTime != 0) *FrameTimeOf(best->type) = wantedTime;
    if (m_request.width != 0) ResizeType(best->type, m_request.width, m_request.height);
    if (config) {
        // Set before the pin is connected, so that the connection negotiates from this format.
        const HRESULT hr = config->SetFormat(&best->type);
        if (FAILED(hr)) {
            error = "refuses its own format " + DescribeCapability(*best) + ": " + DescribeHResult(hr);
            return hr;
        }
        m_configured = true;
    }
    // Copies, because best points into caps, which ends with this call.
    m_chosen = best->type;
    m_type = best->type;
    return S_OK;
}

HRESULT CDeviceFeed::ConnectSink(IGraphBuilder* graph, IBaseFilter* sink, std::string& error) {
    // The type is passed along only when SetFormat has not already fixed it on the pin. MJPEG is
    // left out because a decoder has to stand between the device and the sink, so the device's
    // type is not the one the sink receives.
    const bool direct = !m_configured && m_chosen.subtype != MEDIASUBTYPE_MJPG;
    const HRESULT hr = ConnectThroughGraph(graph, sink, direct ? &m_chosen : nullptr);
    if (FAILED(hr)) {
        error = "the capture device " + NarrowText(m_request.name.c_str()) + "'s format " +
                DescribeMediaType(m_chosen) +
                (m_chosen.subtype == MEDIASUBTYPE_MJPG ? " finds no MJPEG decoder in the runtime: "
                                                       : " cannot be connected to the sink: ") +
                DescribeHResult(hr);
    }
    return hr;
}

HRESULT CDeviceFeed::ListFormats(FILE* out, std::string& error) {
    const HRESULT hr = OpenDevice(error);
    if (FAILED(hr)) return hr;
    CInterfacePtr<IAMStreamConfig> config;
    // Capabilities are printed in the device's order and without ChooseFormat's filter, so formats
    // it would refuse appear too. An empty list prints nothing and still succeeds.
    for (const CCapability& cap : ReadCapabilities(m_output.Get(), config)) {
        WriteText(out, DescribeCapability(cap) + "\n");
    }
    return S_OK;
}

std::string CDeviceFeed::Description() const {
    std::string text = "device " + NarrowText(m_request.name.c_str());
    const BITMAPINFOHEADER* bitmap = BitmapOf(m_chosen);
    // Without a usable video format, as before one is chosen, the name alone is the description.
    // The check also covers the cast below.
    if (!bitmap) return text;
    const double rate = RateOf(reinterpret_cast<const VIDEOINFOHEADER*>(m_chosen.Format())->AvgTimePerFrame);
    return text + FormatText(", %s %ldx%ld at %.4g fps", DescribeSubtype(m_chosen.subtype).c_str(),
                             static_cast<long>(bitmap->biWidth), static_cast<long>(bitmap->biHeight), rate);
}
