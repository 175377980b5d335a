#include "consumerstate.h"

#include <vfwmsgs.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "channeltype.h"
#include "comptr.h"
#include "errortext.h"
#include "sinkconnection.h"
#include "win32result.h"

// The frame's layout is the same in both bitnesses; see the header.
static_assert(offsetof(TavrinFrame, width) == 4 && offsetof(TavrinFrame, dataLength) == 16 &&
                  offsetof(TavrinFrame, latencyUs) == 20 &&
                  offsetof(TavrinFrame, frameCounter) == 24 && offsetof(TavrinFrame, pixels) == 32 &&
                  offsetof(TavrinFrame, flags) == TAVRIN_FRAME_SIZE_1_0 && sizeof(TavrinFrame) == 48,
              "TavrinFrame keeps its offsets");
// Four 4-byte fields with no padding: rowBytes starts at 12 and the struct ends at 16. Callers in
// other languages rely on these numbers.
static_assert(sizeof(TavrinLayout) == 16 && offsetof(TavrinLayout, rowBytes) == 12,
              "TavrinLayout keeps its offsets");
static_assert(sizeof(TavrinVideoFormat) == 12 && offsetof(TavrinVideoFormat, height) == 8,
              "TavrinVideoFormat keeps its offsets");

namespace {

using CStatusCase = std::pair<HRESULT, TavrinStatus>;

// The status of a failed call: one of the call's own cases, else the ones all
// calls share, else otherwise.
TavrinStatus StatusOf(HRESULT hr, TavrinStatus otherwise, std::initializer_list<CStatusCase> cases = {}) {
    // The call's own cases come first so that they can override a shared one: Name turns
    // E_UNEXPECTED into TAVRIN_E_NAME_REFUSED, where the switch below would give TAVRIN_E_STATE.
    for (const CStatusCase& c : cases) {
        if (c.first == hr) return c.second;
    }
    switch (hr) {
    case E_OUTOFMEMORY: return TAVRIN_E_MEMORY;
    case E_UNEXPECTED: return TAVRIN_E_STATE;
    case E_INVALIDARG:
    case E_POINTER: return TAVRIN_E_ARGUMENT;
    case kFrameTimedOut: return TAVRIN_E_TIMEOUT;
    case kFrameHeaderMismatch: return TAVRIN_E_HEADER;
    default: return otherwise;
    }
}

constexpr HRESULT kNotFound = HResultFromWin32Code(ERROR_FILE_NOT_FOUND);

// The sink's refusals of a channel, at SetFileName and at Pause and Run.
const CStatusCase kBusy = {kChannelBusyResult, TAVRIN_E_IN_USE};
const CStatusCase kMappingTaken = {kMappingTakenResult, TAVRIN_E_MAPPING_TAKEN};
const CStatusCase kRegionTooSmall = {kRegionTooSmallResult, TAVRIN_E_NAME_REFUSED};
// Events the sink cannot open: missing, from a running sink's SetFileName and
// at Pause and Run; denied at Pause and Run, where a denial of the backing
// file, which SetFileName made, is rare.
const CStatusCase kEventsMissing = {kEventsMissingRefusal, TAVRIN_E_NO_CHANNEL};
const CStatusCase kEventsDenied = {kEventsDeniedRefusal, TAVRIN_E_NO_CHANNEL};
// Names that open no channel, posted at Pause and Run; SetFileName gave
// kInvalidNameResult or kNameTooLongResult.
const CStatusCase kNameUnusable = {kInvalidNameRefusal, TAVRIN_E_NAME_REFUSED};
const CStatusCase kNameTooLong = {kNameTooLongRefusal, TAVRIN_E_NAME_REFUSED};
// A name with characters the ANSI code page lacks, posted by the sink, or a
// base name of such characters handed to attach.
const CStatusCase kNameNotInCodePage = {kLostCharactersResult, TAVRIN_E_NAME_REFUSED};

}  // namespace

TavrinStatus CConsumerState::CreateSink(const char* modulePath, IUnknown** sink) {
    *sink = nullptr;
    // With a path, an earlier module is unloaded first. If that module still has live objects,
    // Load fails with E_UNEXPECTED and the caller gets TAVRIN_E_STATE.
    if (modulePath) {
        const HRESULT hr = m_module.Load(WidenText(modulePath).c_str());
        if (FAILED(hr)) return StatusOf(hr, TAVRIN_E_MODULE);
    }
    CInterfacePtr<IBaseFilter> filter;
    HRESULT hr = m_module.CreateFilter(&filter);
    if (FAILED(hr)) {
        // The same unknown failure is blamed on the module when the caller named one, and on the
        // system otherwise.
        return StatusOf(hr, modulePath ? TAVRIN_E_MODULE : TAVRIN_E_SYSTEM,
                        {{REGDB_E_CLASSNOTREG, TAVRIN_E_NOT_REGISTERED}});
    }
    // QueryInterface adds the reference that the caller receives and must release; it is separate
    // from the one held by filter.
    hr = filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(sink));
    if (FAILED(hr)) {
        return m_error.Fail(TAVRIN_E_SINK, "the sink has no IUnknown: " + DescribeHResult(hr));
    }
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::Create() {
    Close();
    const HRESULT hr = m_client.Create();
    if (FAILED(hr)) {
        return StatusOf(hr, TAVRIN_E_SYSTEM,
                        {{HResultFromWin32Code(ERROR_ALREADY_EXISTS), TAVRIN_E_IN_USE}});
    }
    m_channelName = NarrowText(m_client.ChannelName().c_str());
    m_open = true;
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::Name(IUnknown* sink, const void* videoInfo, ULONG bytes) {
    if (m_client.ChannelName().empty()) {
        return m_error.Fail(TAVRIN_E_STATE,
                            "the channel is not created: call TavrinCreateChannel first");
    }
    CMediaType type;
    std::string error;
    HRESULT hr = MakeChannelMediaType(videoInfo, bytes, type, error);
    if (FAILED(hr)) return m_error.Fail(StatusOf(hr, TAVRIN_E_ARGUMENT), error);
    hr = m_client.NameChannel(sink, type);
    if (FAILED(hr)) {
        // The channel is created, so E_UNEXPECTED is an unexpected answer of the sink.
        return StatusOf(hr, TAVRIN_E_NAME_REFUSED,
                        {{E_NOINTERFACE, TAVRIN_E_SINK},
                         {E_UNEXPECTED, TAVRIN_E_NAME_REFUSED},
                         kBusy,
                         kMappingTaken,
                         kEventsMissing,
                         {VFW_E_TYPE_NOT_ACCEPTED, TAVRIN_E_TYPE_REFUSED}});
    }
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::Connect(IUnknown* sink, IUnknown* sourcePin) {
    const HRESULT hr = m_client.ConnectSink(sink, sourcePin);
    // The refusal test must come before StatusOf, whose shared cases would turn E_INVALIDARG into
    // TAVRIN_E_ARGUMENT instead of TAVRIN_E_TYPE_REFUSED.
    if (FAILED(hr)) return IsTypeRefusal(hr) ? TAVRIN_E_TYPE_REFUSED : StatusOf(hr, TAVRIN_E_SINK);
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::CheckGraphEvent(long eventCode, LONG_PTR param1) {
    const HRESULT hr = m_client.CheckGraphEvent(eventCode, param1);
    if (hr == S_OK) return TAVRIN_OK;
    return StatusOf(hr, TAVRIN_E_SINK,
                    {kBusy, kMappingTaken, kRegionTooSmall, kEventsMissing, kEventsDenied, kNameUnusable, kNameTooLong,
                     kNameNotInCodePage});
}

TavrinStatus CConsumerState::Attach(const char* baseName, const TavrinLayout& layout) {
    Close();
    const FrameGeometry shape = {layout.width, layout.height, layout.rowBytes};
    const HRESULT hr = m_client.Attach(baseName, shape);
    if (FAILED(hr)) return StatusOf(hr, TAVRIN_E_SYSTEM, {{kNotFound, TAVRIN_E_NO_CHANNEL}, kNameNotInCodePage});
    m_open = true;
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::OpenRegion() {
    if (!m_open) {
        return m_error.Fail(TAVRIN_E_STATE,
                            "the channel is neither created nor attached: call TavrinCreateChannel "
                            "or TavrinAttachChannel first");
    }
    const HRESULT hr = m_client.OpenRegion();
    if (FAILED(hr)) return StatusOf(hr, TAVRIN_E_SYSTEM, {{kNotFound, TAVRIN_E_NO_MAPPING}});
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::RequestFrame() {
    // The clock is read before the request is signalled, so the latency includes the signalling
    // itself.
    QueryPerformanceCounter(&m_requested);
    const HRESULT hr = m_client.RequestFrame();
    if (FAILED(hr)) return StatusOf(hr, TAVRIN_E_SYSTEM);
    return TAVRIN_OK;
}

TavrinStatus CConsumerState::WaitFrame(DWORD timeoutMs, HANDLE interrupt, TavrinFrame& frame) {
    CVideoFrame found;
    const HRESULT hr = m_client.WaitFrame(timeoutMs, interrupt, found);
    // An interrupted wait leaves frame, m_frames and m_requested as they were; when the caller
    // waits again, the latency still counts from the original request.
    if (hr == kFrameWaitInterrupted) return TAVRIN_INTERRUPTED;
    if (FAILED(hr)) return StatusOf(hr, TAVRIN_E_SYSTEM);
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Multiplying before dividing keeps the fraction of a second: 25,000 ticks at 10,000,000 per
    // second give 2,500 microseconds.
    const unsigned long long micros =
        static_cast<unsigned long long>(now.QuadPart - m_requested.QuadPart) * 1000000ULL /
        static_cast<unsigned long long>(frequency.QuadPart);
    // The frame is put together in a local and copied at the end, so a failed wait writes nothing
    // to the caller's struct. The copy is 48 bytes when structSize is at least 48 and 40 bytes for
    // anything smaller, so the caller must already have made sure of at least 40.
    TavrinFrame filled = {};
    // The copy overwrites this field as well, so the caller's own size is carried over.
    filled.structSize = frame.structSize;
    filled.width = found.header.width;
    filled.height = found.header.height;
    filled.rowBytes = found.rowBytes;
    filled.dataLength = found.header.dataLength;
    // The field has 32 bits, enough for about 71 minutes; a longer latency is held at the maximum
    // instead of wrapping to a small number.
    filled.latencyUs = micros > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<uint32_t>(micros);
    // Counts only waits that delivered a frame. Close sets it back to zero, so the first frame
    // after Create or Attach is number 1.
    filled.frameCounter = ++m_frames;
    filled.pixels = found.pixels;
    filled.flags = found.cut ? TAVRIN_FRAME_CUT : 0;
    // A caller built against an earlier header gets the fields its struct has.
    std::memcpy(&frame, &filled, frame.structSize >= sizeof(TavrinFrame) ? sizeof(TavrinFrame)
                                                                         : TAVRIN_FRAME_SIZE_1_0);
    return TAVRIN_OK;
}

void CConsumerState::Close() {
    // Only the channel is closed: m_module and the last error text are kept, so a loaded module
    // can still supply sinks for the next channel.
    m_client.Close();
    m_open = false;
    m_channelName.clear();
    m_frames = 0;
}

TavrinLayout CConsumerState::Layout() const {
    const FrameGeometry& shape = m_client.Layout();
    TavrinLayout layout = {sizeof(TavrinLayout), shape.width, shape.height, shape.rowBytes};
    return layout;
}
