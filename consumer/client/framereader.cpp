/*
 * Reads frames from the memory the sink shares, with two events as the handshake: the reader
 * signals start to ask for a frame and waits on ready for the answer. CreateEvents or OpenEvents
 * comes first, then OpenRegion, then RequestFrame and WaitFrame in turn. m_request remembers
 * whether an answer is still due, so that a late one is awaited rather than asked for twice.
 * m_requestOutlivedRegion marks a request whose view was closed before its answer came. A frame is
 * handed out only after its header has been checked against the layout and the size of the view.
 */
#include "framereader.h"

#include <cstring>

#include "channelnames.h"
#include "errortext.h"

namespace {

// Access a reader needs to the owner's events: signal one, wait on the other.
constexpr DWORD kEventAccess = EVENT_MODIFY_STATE | SYNCHRONIZE;

// Bytes of one pixel of the YUY2 frames the channel carries.
constexpr long long kYuy2PixelBytes = 2;

// The ANSI base name the sink derives from a channel name that is baseName
// and four characters more: the first bytes of the ANSI form do not depend on
// the characters cut, so this is the sink's rule as the sink applies it.
HRESULT KernelBaseName(const std::string& baseName, CAnsiString* base) {
    // The added characters are there only to be cut off again: with a cut of four, "cam1" goes in
    // as "cam1....", and "cam1" is left.
    const std::wstring channelName =
        WidenText(baseName.c_str()) + std::wstring(kChannelNameCut, L'.');
    return ChannelBaseName(channelName.c_str(), base);
}

// A kernel-object name as messages show it: the prefix that make puts before
// a base name (channelnames.h), then the base name in UTF-8.
std::string ShownName(CAnsiString (*make)(const char*), const std::string& baseName) {
    // Used for texts only: make is given the UTF-8 bytes here, while the kernel objects are named
    // from the ANSI form. If make yields no string, the base name is shown without its prefix.
    const CAnsiString name = make(baseName.c_str());
    return name.Data() ? name.Data() : baseName;
}

// Called for any result but S_OK and returns a failure code of its own choice, so callers can pass
// it on directly.
HRESULT FailBaseName(CChannelError& error, HRESULT derived, const std::string& baseName) {
    if (derived == E_OUTOFMEMORY) return error.FailFixed(E_OUTOFMEMORY, "out of memory");
    // The conversion is run again without a buffer, only to learn whether characters would be
    // lost, which gets a text of its own.
    if (ConvertExactForm(CP_ACP, WidenText(baseName.c_str()).c_str(), nullptr, 0) == kLostCharactersResult) {
        return error.Fail(kLostCharactersResult,
                          FormatText("the base name %s has characters that the ANSI code page (%u) lacks, in "
                                     "which the channel's kernel objects are named: they would take a "
                                     "look-alike name (ERROR_NO_UNICODE_TRANSLATION)",
                                     baseName.c_str(), GetACP()));
    }
    return error.Fail(HResultFromWin32Code(ERROR_INVALID_NAME),
                      "the base name " + baseName +
                          " cannot name the channel's kernel objects: it holds a backslash, or "
                          "its ANSI form is longer than 252 bytes");
}

}  // namespace

// The steps shared by creating and opening the events; acquire fills one handle from the ANSI name
// and reports failures with the shown name. The reader ends up with both events or with neither.
template <class Acquire>
HRESULT CFrameReader::TakeEvents(const std::string& baseName, Acquire acquire) {
    // Closes earlier events and view and forgets a pending request, which belonged to the channel
    // used before.
    Close();
    m_baseName = baseName;
    CAnsiString base;
    const HRESULT derived = KernelBaseName(baseName, &base);
    if (derived != S_OK) return FailBaseName(m_error, derived, baseName);
    const CAnsiString startName = MakeStartEventName(base.Data());
    const CAnsiString readyName = MakeReadyEventName(base.Data());
    if (!startName.Data() || !readyName.Data()) return m_error.FailFixed(E_OUTOFMEMORY, "out of memory");

    // These point into startName and readyName, which therefore have to live until the loop is
    // done.
    const char* names[2] = {startName.Data(), readyName.Data()};
    const std::string shown[2] = {ShownName(MakeStartEventName, baseName),
                                  ShownName(MakeReadyEventName, baseName)};
    CKernelHandle* handles[2] = {&m_start, &m_ready};
    for (int i = 0; i < 2; ++i) {
        const HRESULT hr = acquire(names[i], shown[i], *handles[i]);
        if (FAILED(hr)) {
            // Also closes the start event when it was the ready event that failed.
            Close();
            return hr;
        }
    }
    return S_OK;
}

HRESULT CFrameReader::CreateEvents(const std::string& baseName) {
    return TakeEvents(baseName, [this](const char* name, const std::string& shown,
                                       CKernelHandle& handle) {
        // Auto-reset and not signalled at first: one signal releases one wait, so a request is
        // taken once and an announcement is consumed by the wait that sees it.
        handle.Reset(CreateEventA(nullptr, FALSE, FALSE, name));
        // CreateEventA reports an existing event only through the last error, along with an open
        // handle, so the code is read before other calls can change it.
        const DWORD code = GetLastError();
        if (!handle.IsOpen()) {
            return m_error.Fail(HResultFromWin32Code(code),
                                FormatText("cannot create the event %s: %s", shown.c_str(),
                                           DescribeWin32Error(code).c_str()));
        }
        // The handle is open here but belongs to an event that somebody else made. Two consumers
        // on the same auto-reset events would take each other's signals, so this counts as a
        // failure, and TakeEvents closes the handle.
        if (code == ERROR_ALREADY_EXISTS) {
            return m_error.Fail(HResultFromWin32Code(code),
                                FormatText("the event %s exists already: another consumer uses this "
                                           "channel name; choose another one",
                                           shown.c_str()));
        }
        return S_OK;
    });
}

HRESULT CFrameReader::OpenEvents(const std::string& baseName) {
    return TakeEvents(baseName, [this](const char* name, const std::string& shown,
                                       CKernelHandle& handle) {
        // Opens existing events only, so a wrong base name fails here instead of making a pair of
        // events that no sink would answer.
        handle.Reset(OpenEventA(kEventAccess, FALSE, name));
        if (handle.IsOpen()) return S_OK;
        const DWORD code = GetLastError();
        const char* advice = code == ERROR_ACCESS_DENIED
                                 ? "its security does not grant this process SYNCHRONIZE and "
                                   "EVENT_MODIFY_STATE, as with the events of an owner run as "
                                   "administrator, or at another integrity level, seen from a "
                                   "process that is not: run both alike"
                                 : "the process that owns the channel must create it first and "
                                   "keep it open";
        return m_error.Fail(HResultFromWin32Code(code),
                            FormatText("cannot open the event %s: %s; %s", shown.c_str(),
                                       DescribeWin32Error(code).c_str(), advice));
    });
}

HRESULT CFrameReader::OpenRegion() {
    // The old view goes first, so after a failure below the reader is left with no region and not
    // with an outdated one.
    CloseRegion();
    CAnsiString base;
    const HRESULT derived = KernelBaseName(m_baseName, &base);
    if (derived != S_OK) return FailBaseName(m_error, derived, m_baseName);
    const CAnsiString mappingName = MakeMappingName(base.Data());
    if (!mappingName.Data()) return m_error.FailFixed(E_OUTOFMEMORY, "out of memory");
    const std::string shown = ShownName(MakeMappingName, m_baseName);

    // Read access is enough, as the reader writes nothing into the region; its requests go through
    // the events.
    m_mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, mappingName.Data()));
    if (!m_mapping.IsOpen()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            // Kept apart from other failures because the usual cause is the order of calls: the
            // mapping is looked for before the graph was paused or run.
            return m_error.Fail(HResultFromWin32Code(code),
                                FormatText("the mapping %s is missing: the sink makes it when the "
                                           "graph is paused or run, so the graph is not running "
                                           "yet, or the sink could not open the channel (it "
                                           "posts why to the graph as EC_ERRORABORT: see "
                                           "TavrinCheckGraphEvent)",
                                           shown.c_str()));
        }
        return m_error.Fail(HResultFromWin32Code(code),
                            FormatText("cannot open the mapping %s: %s", shown.c_str(),
                                       DescribeWin32Error(code).c_str()));
    }
    // A length of 0 maps the whole section, whatever size the sink gave it.
    m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!m_view.Get()) {
        const DWORD code = GetLastError();
        // The error code was read before this, because closing a handle may change it.
        m_mapping.Close();
        return m_error.Fail(HResultFromWin32Code(code),
                            FormatText("cannot map the mapping %s: %s", shown.c_str(),
                                       DescribeWin32Error(code).c_str()));
    }
    // The view's size, as the sink measures its own: no frame is read past it.
    const SIZE_T size = m_view.QuerySize();
    if (size == 0) {
        const DWORD code = GetLastError();
        CloseRegion();
        return m_error.Fail(HResultFromWin32Code(code),
                            FormatText("cannot query the view of %s: %s", shown.c_str(),
                                       DescribeWin32Error(code).c_str()));
    }
    // Stored only when all has succeeded; until then it is 0 from CloseRegion, and CheckHeader
    // would find any frame too large.
    m_regionSize = size;
    return S_OK;
}

void CFrameReader::CloseRegion() {
    // An answer still due may describe a frame of the region closed here. The flag lets WaitFrame
    // ask again if that answer does not fit the new layout. It is tested before the view is reset,
    // since without a view there was no region to outlive.
    if (m_request != kAnswered && m_view.Get()) m_requestOutlivedRegion = true;
    m_view.Reset(nullptr);
    m_mapping.Close();
    m_regionSize = 0;
}

// Normally signals start. If an earlier request timed out or was interrupted and the sink has
// taken it since, its answer is awaited instead, so a slow source is not asked twice for one
// frame.
HRESULT CFrameReader::RequestFrame() {
    if (!m_start.IsOpen()) return m_error.Fail(E_UNEXPECTED, "the channel's events are not open");
    // WaitFrame counts its time-out from here, also when no new signal is sent.
    m_requestTick = GetTickCount();
    // A time-out of this zero wait means that start is no longer signalled, so the sink has taken
    // it. For example, a frame takes 700 ms and the wait gave up after 500: the next request finds
    // start taken, and its wait gets that frame. If start is still signalled, the wait consumes it
    // and SignalRequest sets it again. This is done once: from kAwaitingLateReady the next call
    // signals anew, so a lost answer does not stall the channel.
    if (m_request == kUnanswered && WaitForSingleObject(m_start.Get(), 0) == WAIT_TIMEOUT) {
        m_request = kAwaitingLateReady;
        return S_OK;
    }
    return SignalRequest();
}

// Also used by WaitFrame to repeat a request. It leaves m_requestTick alone, so the repeat runs
// within the time-out of the first one. Clearing ready must come before signalling start, or it
// could wipe out the new answer.
HRESULT CFrameReader::SignalRequest() {
    // No frame is on its way: an announcement left over must not pass for
    // the answer to this request.
    ResetEvent(m_ready.Get());
    m_requestOutlivedRegion = false;
    if (!SetEvent(m_start.Get())) {
        const DWORD code = GetLastError();
        // Nothing was asked, so no answer is due, and the next RequestFrame tries a fresh signal.
        m_request = kAnswered;
        return m_error.Fail(HResultFromWin32Code(code),
                            "cannot signal the start event: " + DescribeWin32Error(code));
    }
    m_request = kUnanswered;
    return S_OK;
}

HRESULT CFrameReader::WaitFrame(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame) {
    if (!m_ready.IsOpen()) return m_error.Fail(E_UNEXPECTED, "the channel's events are not open");
    for (;;) {
        const HRESULT hr = WaitAnswer(timeoutMs, interrupt, frame);
        // A mismatch is forgiven only if the request was made before its region was closed.
        // SignalRequest clears that mark, so a second mismatch is returned to the caller and the
        // loop ends.
        if (hr != kFrameHeaderMismatch || !m_requestOutlivedRegion) return hr;
        const HRESULT asked = SignalRequest();
        if (FAILED(asked)) return asked;
    }
}

// Waits for one announcement and turns it into a frame. A time-out or an interrupt leaves
// m_request as it is, so that the next RequestFrame knows an answer is still due.
HRESULT CFrameReader::WaitAnswer(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame) {
    // Ready stands first, because the wait reports the lowest signalled index: a frame that is
    // there wins over an interrupt. Without an interrupt the count is 1, and the null handle is
    // not looked at.
    const HANDLE handles[2] = {m_ready.Get(), interrupt};
    const DWORD count = interrupt ? 2 : 1;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32.
    const DWORD spent = GetTickCount() - m_requestTick;
    // With 300 of 500 ms spent, 200 are left. Once the time is used up the wait is 0, which still
    // takes a frame already announced.
    const DWORD left = spent >= timeoutMs ? 0 : timeoutMs - spent;
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, left);
    if (waited == WAIT_OBJECT_0 + 1) return kFrameWaitInterrupted;
    if (waited == WAIT_TIMEOUT) {
        return m_error.Fail(kFrameTimedOut,
                            FormatText("time-out: no frame within %lu ms of the request (nothing "
                                       "on %s); check that the source delivers frames and the "
                                       "graph runs, or allow a longer time-out for a slow source",
                                       static_cast<unsigned long>(timeoutMs),
                                       ShownName(MakeReadyEventName, m_baseName).c_str()));
    }
    if (waited != WAIT_OBJECT_0) {
        const DWORD code = GetLastError();
        return m_error.Fail(HResultFromWin32Code(code),
                            "cannot wait for the ready event: " + DescribeWin32Error(code));
    }
    // Set before the checks below: the announcement has been consumed, so even a frame that is
    // refused counts as the answer.
    m_request = kAnswered;
    if (!m_view.Get()) {
        return m_error.Fail(E_UNEXPECTED,
                            "a frame was announced, but the region is not mapped: open it once the "
                            "graph is paused or runs");
    }

    const BYTE* region = static_cast<const BYTE*>(m_view.Get());
    FrameHeader header;
    // The header is copied out once, so the values that are checked are the ones used afterwards,
    // even if the shared memory changes in between.
    std::memcpy(&header, region, sizeof(header));
    const HRESULT checked = CheckHeader(header);
    if (FAILED(checked)) return checked;

    frame.header = header;
    frame.rowBytes = m_layout.rowBytes;
    frame.cut = header.height < m_layout.height;
    // The pixels are not copied: the pointer leads into the mapped view, so the caller has to be
    // done with them before the region is closed or another frame is requested.
    frame.pixels = region + sizeof(FrameHeader);
    return S_OK;
}

// Tests the size first, then whether the rows fit the view, then whether the sample held enough
// bytes. The later sums rely on the height being positive and no larger than the layout's, as the
// first test ensures. A cut frame, such as 300 rows of 480, passes.
HRESULT CFrameReader::CheckHeader(const FrameHeader& header) {
    if (header.width != m_layout.width || header.height <= 0 || header.height > m_layout.height) {
        return m_error.Fail(
            kFrameHeaderMismatch,
            FormatText("frame header inconsistent: it describes %ldx%ld pixels, but the format "
                       "handed to the sink is %ldx%ld (a cut frame has the same width and fewer "
                       "rows)",
                       static_cast<long>(header.width), static_cast<long>(header.height),
                       static_cast<long>(m_layout.width), static_cast<long>(m_layout.height)));
    }
    // Computed in 64 bits, as the product of two LONG values could overflow: 480 rows of 1280
    // bytes make 614400, to which the header is added.
    const long long picture =
        static_cast<long long>(header.height) * static_cast<long long>(m_layout.rowBytes);
    const long long needed = static_cast<long long>(sizeof(FrameHeader)) + picture;
    if (m_layout.rowBytes <= 0 || needed > static_cast<long long>(m_regionSize)) {
        return m_error.Fail(
            kFrameHeaderMismatch,
            FormatText("frame header inconsistent with the mapping: %ld rows of %ld bytes need "
                       "%lld bytes with the header, but the mapped region has %lu",
                       static_cast<long>(header.height), static_cast<long>(m_layout.rowBytes),
                       needed, static_cast<unsigned long>(m_regionSize)));
    }
    // A source may count its rows without their alignment bytes (an odd
    // width), so the sample need only hold the pictures of the rows laid.
    const long long pictures = static_cast<long long>(header.height) * header.width * kYuy2PixelBytes;
    // For width 5 and 4 rows the pictures take 40 bytes, though rows padded to 12 bytes would take
    // 48; a source that reports 40 is accepted.
    if (header.dataLength < pictures) {
        return m_error.Fail(
            kFrameHeaderMismatch,
            FormatText("frame header inconsistent: the sample held %ld bytes, less than the %lld "
                       "bytes of the %ld rows laid",
                       static_cast<long>(header.dataLength), pictures,
                       static_cast<long>(header.height)));
    }
    return S_OK;
}

// CloseRegion may set the mark for an outlived request, so the request state is cleared after it.
// The base name and layout stay until they are set again.
void CFrameReader::Close() {
    CloseRegion();
    m_start.Close();
    m_ready.Close();
    m_request = kAnswered;
    m_requestOutlivedRegion = false;
}
