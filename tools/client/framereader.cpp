/*
 * Plays the consumer's half of a two-event handshake over shared memory. CreateEvents or
 * OpenEvents comes first, since both record the base name from which OpenRegion later builds the
 * mapping's name. SetLayout must have run before WaitFrame, which measures the header against that
 * layout; after that, RequestFrame and WaitFrame alternate, one frame a round. Failures pass
 * through Fail, which keeps the text for LastError.
 */
#include "framereader.h"

#include <cstring>

#include "channelnames.h"
#include "errortext.h"

namespace {

// Access a reader needs to the owner's events: signal one, wait on the other.
constexpr DWORD kEventAccess = EVENT_MODIFY_STATE | SYNCHRONIZE;

}  // namespace

// Success does not clear m_error, so its text means something only after a failed call.
HRESULT CFrameReader::Fail(HRESULT hr, const std::string& message) {
    m_error = message;
    return hr;
}

template <class Acquire>
HRESULT CFrameReader::TakeEvents(const char* baseName, Acquire acquire) {
    Close();
    m_baseName = baseName;
    const CAnsiString startName = MakeStartEventName(baseName);
    const CAnsiString readyName = MakeReadyEventName(baseName);
    if (!startName.Data() || !readyName.Data()) return Fail(E_OUTOFMEMORY, "out of memory");

    const char* names[2] = {startName.Data(), readyName.Data()};
    CKernelHandle* handles[2] = {&m_start, &m_ready};
    for (int i = 0; i < 2; ++i) {
        const HRESULT hr = acquire(names[i], *handles[i]);
        if (FAILED(hr)) {
            // If the second event fails, the first is closed too, so the reader never keeps half a
            // pair. Close leaves m_error alone, and the text that acquire recorded survives.
            Close();
            return hr;
        }
    }
    return S_OK;
}

HRESULT CFrameReader::CreateEvents(const char* baseName) {
    return TakeEvents(baseName, [this](const char* name, CKernelHandle& handle) {
        handle.Reset(CreateEventA(nullptr, FALSE, FALSE, name));
        const DWORD code = GetLastError();
        if (!handle.IsOpen()) {
            return Fail(HRESULT_FROM_WIN32(code), FormatText("cannot create the event %s: %s", name,
                                                             DescribeWin32Error(code).c_str()));
        }
        // CreateEventA also hands back an open handle when the name is taken, and the last-error
        // code is the one sign of it. TakeEvents closes that handle on the failure returned here.
        if (code == ERROR_ALREADY_EXISTS) {
            return Fail(HRESULT_FROM_WIN32(code),
                        FormatText("the event %s exists already: another consumer uses this "
                                   "channel name; choose another one",
                                   name));
        }
        return S_OK;
    });
}

HRESULT CFrameReader::OpenEvents(const char* baseName) {
    return TakeEvents(baseName, [this](const char* name, CKernelHandle& handle) {
        handle.Reset(OpenEventA(kEventAccess, FALSE, name));
        if (handle.IsOpen()) return S_OK;
        const DWORD code = GetLastError();
        return Fail(HRESULT_FROM_WIN32(code),
                    FormatText("cannot open the event %s: %s; the process that owns the "
                               "channel must create it first and keep it open",
                               name, DescribeWin32Error(code).c_str()));
    });
}

// May be called again to pick up a new mapping: the events stay open, but pixels handed out by an
// earlier WaitFrame lose their memory. Until the last step succeeds, m_regionSize stays 0.
HRESULT CFrameReader::OpenRegion() {
    m_view.Reset(nullptr);
    m_mapping.Close();
    m_regionSize = 0;
    const CAnsiString mappingName = MakeMappingName(m_baseName.c_str());
    if (!mappingName.Data()) return Fail(E_OUTOFMEMORY, "out of memory");

    m_mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, mappingName.Data()));
    if (!m_mapping.IsOpen()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            return Fail(HRESULT_FROM_WIN32(code),
                        FormatText("the mapping %s is missing: the sink makes it when the graph "
                                   "is paused or run, so the graph is not running yet, or the "
                                   "sink could not create its backing file",
                                   mappingName.Data()));
        }
        return Fail(HRESULT_FROM_WIN32(code), FormatText("cannot open the mapping %s: %s",
                                                         mappingName.Data(),
                                                         DescribeWin32Error(code).c_str()));
    }
    m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!m_view.Get()) {
        const DWORD code = GetLastError();
        m_mapping.Close();
        return Fail(HRESULT_FROM_WIN32(code), FormatText("cannot map the mapping %s: %s",
                                                         mappingName.Data(),
                                                         DescribeWin32Error(code).c_str()));
    }
    // The mapping's own size is not exposed; the view's size is, rounded up to
    // whole pages, and is what bounds every read below.
    MEMORY_BASIC_INFORMATION info = {};
    if (VirtualQuery(m_view.Get(), &info, sizeof(info)) == 0) {
        const DWORD code = GetLastError();
        m_view.Reset(nullptr);
        m_mapping.Close();
        return Fail(HRESULT_FROM_WIN32(code), FormatText("cannot query the view of %s: %s",
                                                         mappingName.Data(),
                                                         DescribeWin32Error(code).c_str()));
    }
    m_regionSize = info.RegionSize;
    return S_OK;
}

HRESULT CFrameReader::RequestFrame() {
    if (!m_start.IsOpen()) return Fail(E_UNEXPECTED, "the channel's events are not open");
    // An announcement left over from a request that timed out must not pass
    // for the answer to this one.
    ResetEvent(m_ready.Get());
    m_requestTick = GetTickCount();
    if (!SetEvent(m_start.Get())) {
        const DWORD code = GetLastError();
        return Fail(HRESULT_FROM_WIN32(code), "cannot signal the start event: " +
                                                  DescribeWin32Error(code));
    }
    return S_OK;
}

HRESULT CFrameReader::WaitFrame(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame) {
    if (!m_ready.IsOpen()) return Fail(E_UNEXPECTED, "the channel's events are not open");
    const HANDLE handles[2] = {m_ready.Get(), interrupt};
    const DWORD count = interrupt ? 2 : 1;
    // Unsigned subtraction stays right when the tick count wraps: a request at 0xFFFFFFF0 read at
    // 0x10 gives 0x20, or 32 ms.
    const DWORD spent = GetTickCount() - m_requestTick;
    // With a time-out of 1000 ms, 300 spent leaves 700, and 1200 spent leaves 0, which still tests
    // the handles once. This is why waiting again after an interrupt does not extend the deadline.
    const DWORD left = spent >= timeoutMs ? 0 : timeoutMs - spent;
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, left);
    // If both handles are signalled the lower index wins, so a ready frame comes before an
    // interrupt. The result is a success code, so callers must compare with S_OK before they use
    // the frame.
    if (waited == WAIT_OBJECT_0 + 1) return kFrameWaitInterrupted;
    if (waited == WAIT_TIMEOUT) {
        return Fail(kFrameTimedOut,
                    FormatText("time-out: no frame within %lu ms of the request (nothing on "
                               "Ox_Ready%s); check that the source delivers frames and the "
                               "graph runs, or allow a longer time-out for a slow source",
                               static_cast<unsigned long>(timeoutMs), m_baseName.c_str()));
    }
    if (waited != WAIT_OBJECT_0) {
        const DWORD code = GetLastError();
        return Fail(HRESULT_FROM_WIN32(code), "cannot wait for the ready event: " +
                                                  DescribeWin32Error(code));
    }
    // The wait has already consumed the auto-reset announcement, so another RequestFrame is needed
    // after the region is opened.
    if (!m_view.Get()) {
        return Fail(E_UNEXPECTED,
                    "a frame was announced, but the region is not mapped: open it once the "
                    "graph runs");
    }

    const BYTE* region = static_cast<const BYTE*>(m_view.Get());
    FrameHeader header;
    // The checks and the caller both work on this copy, so they see the same values even if the
    // region changes later.
    std::memcpy(&header, region, sizeof(header));
    const HRESULT checked = CheckHeader(header);
    if (FAILED(checked)) return checked;

    // Filled after the checks pass, so a failed or interrupted wait leaves the caller's frame as
    // it was. The row size comes from the layout, not from the header.
    frame.header = header;
    frame.rowBytes = m_layout.rowBytes;
    frame.pixels = region + sizeof(FrameHeader);
    return S_OK;
}

HRESULT CFrameReader::CheckHeader(const FrameHeader& header) {
    if (header.width != m_layout.width || header.height != m_layout.height) {
        return Fail(kFrameHeaderMismatch,
                    FormatText("frame header inconsistent: it describes %ldx%ld pixels, but the "
                               "format handed to the sink is %ldx%ld",
                               static_cast<long>(header.width), static_cast<long>(header.height),
                               static_cast<long>(m_layout.width), static_cast<long>(m_layout.height)));
    }
    // Computed in 64 bits because LONG has 32: 480 rows of 1280 bytes make 614400, but 65536 rows
    // of 65536 bytes would overflow.
    const long long picture =
        static_cast<long long>(header.height) * static_cast<long long>(m_layout.rowBytes);
    const long long needed = static_cast<long long>(sizeof(FrameHeader)) + picture;
    // The signs are tested separately, as two negative factors would give a plausible positive
    // product. This also refuses a 0x0 header that matches a layout never set.
    if (header.height <= 0 || m_layout.rowBytes <= 0 ||
        needed > static_cast<long long>(m_regionSize)) {
        return Fail(kFrameHeaderMismatch,
                    FormatText("frame header inconsistent with the mapping: %ld rows of %ld bytes "
                               "need %lld bytes with the header, but the mapped region has %lu",
                               static_cast<long>(header.height), static_cast<long>(m_layout.rowBytes),
                               needed, static_cast<unsigned long>(m_regionSize)));
    }
    // The length is compared with picture, without the header's size: for a picture of 614400
    // bytes, 614399 fails, while 614400 or more passes.
    if (header.dataLength < picture) {
        return Fail(kFrameHeaderMismatch,
                    FormatText("frame header inconsistent: the sample held %ld bytes, less than "
                               "the %lld bytes of a %ldx%ld picture",
                               static_cast<long>(header.dataLength), picture,
                               static_cast<long>(header.width), static_cast<long>(header.height)));
    }
    return S_OK;
}

// The base name, layout and last error are kept, so they can still be read afterwards.
void CFrameReader::Close() {
    m_view.Reset(nullptr);
    m_mapping.Close();
    m_regionSize = 0;
    m_start.Close();
    m_ready.Close();
}
