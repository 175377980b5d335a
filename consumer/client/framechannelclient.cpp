/*
 * Sets up a channel from the consumer's side and turns the sink's refusals into readable errors.
 * Create makes the folder, the name and the events, NameChannel hands the name and format to the
 * sink, and ConnectSink joins the pins with a type that fits what was named. Each step leaves a
 * mark that the next one tests: m_channelName is filled when Create has succeeded, m_type when the
 * sink has accepted the format. The layout is kept in m_reader, which checks arriving frames
 * against it. Attach fills only the reader, and Close takes everything back to the empty state.
 */
#include "framechannelclient.h"

#include <amvideo.h>
#include <evcode.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "channelnames.h"
#include "channeltype.h"
#include "connectedpicture.h"
#include "errortext.h"
#include "framewriter.h"
#include "pictureplanes.h"
#include "regionsize.h"
#include "sinkconnection.h"
#include "comptr.h"
#include "win32result.h"

namespace {

// Create passes this prefix both to the cleanup of abandoned folders and to the making of its own.
// The two must stay the same, or folders left by earlier runs would no longer be looked for under
// the name they got.
const wchar_t kFolderPrefix[] = L"tavrin-channel";

// Access denied: to the backing file, or to the events, which the sink opens
// on SetFileName and uses from Pause and Run on.
const char kEventsDeniedReason[] =
    "the channel's events, whose security does not grant the sink's process SYNCHRONIZE on Ox_Start "
    "and EVENT_MODIFY_STATE on Ox_Ready (as with the events of a consumer run as administrator, or "
    "at another integrity level, seen from a host that is not)";

// Row bytes count as well as the size: with equal width and height but another rowBytes, the
// second row starts at another offset, and pixels would be read from the wrong place.
bool SameLayout(const FrameGeometry& a, const FrameGeometry& b) {
    return a.width == b.width && a.height == b.height && a.rowBytes == b.rowBytes;
}

// Why the sink refused a channel, at SetFileName or at Pause and Run, for
// the failures that have a reason of their own; null for the others.
const char* ChannelRefusalReason(HRESULT hr) {
    // Shared by NameChannel and CheckGraphEvent, so a refusal reads the same whether SetFileName
    // returns it or the graph posts it later. Codes are compared exactly, so a new reason needs an
    // entry with the very value the sink reports.
    static const struct {
        HRESULT code;
        const char* reason;
    } kReasons[] = {
        {kChannelBusyResult,
         "another sink holds this channel (ERROR_BUSY), or another process of the session made an "
         "object under the sinks' claim name: a channel has one sink at a time; release the other "
         "sink or name another channel"},
        {VFW_E_TYPE_NOT_ACCEPTED,
         "its pin is connected with a type of another row layout (VFW_E_TYPE_NOT_ACCEPTED): name a "
         "format of the connected picture's width, or disconnect the pin first"},
        {kRegionTooSmallResult,
         "a view of the channel's region at its old, smaller size is still mapped "
         "(ERROR_USER_MAPPED_FILE), or another process made the section under the channel's name "
         "smaller than the format's region: a reader in another process must close its channel and "
         "attach anew before the format grows"},
        {kMappingTakenResult,
         "a mapping of the channel's name exists that is not the sink's (ERROR_ALREADY_EXISTS): "
         "another process of the session made it; name another channel"},
        {kInvalidNameRefusal,
         "the name it was given has no usable base name (ERROR_INVALID_NAME, which SetFileName "
         "returned as the bare 123): fewer than four characters, a backslash before its last "
         "four, or a base name too long for the channel's object names"},
        {kLostCharactersResult,
         "the name it was given has characters that the ANSI code page lacks "
         "(ERROR_NO_UNICODE_TRANSLATION, which SetFileName returned as the bare 123): the sink "
         "names the backing file and the kernel objects in that code page, where the name would "
         "become a look-alike; name a channel whose path has only characters of that code page"},
        {kNameTooLongRefusal,
         "the name it was given is too long for a path (ERROR_FILENAME_EXCED_RANGE): more than "
         "260 characters, which SetFileName refused with the bare 206, or more than 260 bytes in "
         "the ANSI code page, refused with the bare 123"},
        {kEventsMissingRefusal,
         "it found no event Ox_Start or Ox_Ready of the channel's base name (ERROR_FILE_NOT_FOUND): "
         "the consumer must create both before it names the channel, and keep them open"},
    };
    for (const auto& entry : kReasons) {
        if (entry.code == hr) return entry.reason;
    }
    // S_OK ends here too, as do failures without an entry; NameChannel relies on that and goes on
    // to its own tests after a null.
    return nullptr;
}

// The bytes of the region the sink makes for type, by the sink's own rule; 0
// for a type it does not take.
SIZE_T SinkRegionSize(const AM_MEDIA_TYPE& type) {
    // The check must come before the cast, which reads pbFormat as a VIDEOINFOHEADER. The 0 for a
    // refused type is never larger than a mapped region, so in NameChannel such a type does not
    // close the view by its size.
    if (CFrameWriter::CheckFrameFormat(&type) != S_OK) return 0;
    const VIDEOINFOHEADER& format = *reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    return static_cast<SIZE_T>(RegionSizeFor(type, ComputeFrameGeometry(format)));
}

// The base name in UTF-8: the channel name less the characters the sink cuts.
std::string BaseNameOf(const std::wstring& channelName) {
    // The name must have at least kChannelNameCut characters: with fewer, the unsigned subtraction
    // wraps and substr gives back the whole name. With a cut of four, "T:/a/cam1.yuv" gives
    // "T:/a/cam1".
    return NarrowText(channelName.substr(0, channelName.size() - kChannelNameCut).c_str());
}

// The first type out proposes that has the named type's subtype and frames of
// layout, made fixed-size; false when it proposes none. A pin may take only
// the types it proposes, format block and all.
bool FindProposedType(IPin* out, const GUID& subtype, const FrameGeometry& layout, CMediaType& type) {
    CInterfacePtr<IEnumMediaTypes> types;
    // A pin that gives no enumerator counts as one that proposes nothing, so ConnectSink goes on
    // to its next choice.
    if (FAILED(out->EnumMediaTypes(&types)) || !types) return false;
    AM_MEDIA_TYPE* proposed = nullptr;
    bool found = false;
    // found is tested before Next, so no further type is fetched after a match and left unfreed.
    // At the end of the list Next returns S_FALSE, which ends the loop as an error does.
    while (!found && types->Next(1, &proposed, nullptr) == S_OK) {
        std::string ignored;
        // The order of the tests matters: the format type, the pointer and the size are checked
        // before pbFormat is read as a VIDEOINFOHEADER. MakeChannelMediaType runs last, for a
        // match only. Its error text is dropped, since a failure here just means trying the next
        // proposal.
        found = proposed->majortype == MEDIATYPE_Video && proposed->subtype == subtype &&
                proposed->formattype == FORMAT_VideoInfo && proposed->pbFormat &&
                proposed->cbFormat >= sizeof(VIDEOINFOHEADER) &&
                SameLayout(
                    ComputeFrameGeometry(*reinterpret_cast<const VIDEOINFOHEADER*>(proposed->pbFormat)),
                    layout) &&
                SUCCEEDED(MakeChannelMediaType(proposed->pbFormat, proposed->cbFormat, type, ignored));
        // Freed on a match as well: type was built with its own copy of the format block.
        DeleteMediaType(proposed);
    }
    return found;
}

// The first video type out proposes that sinkPin takes once made fixed-size
// with a sample of its picture: for a source that proposes no YUY2 of the
// channel's layout, a type the sink converts. The sink's pin judges it.
bool FindConvertedType(IPin* out, IPin* sinkPin, CMediaType& type) {
    CInterfacePtr<IEnumMediaTypes> types;
    if (FAILED(out->EnumMediaTypes(&types)) || !types) return false;
    AM_MEDIA_TYPE* proposed = nullptr;
    bool found = false;
    while (!found && types->Next(1, &proposed, nullptr) == S_OK) {
        // A fresh picture for each proposal, so nothing read from a rejected type carries over to
        // the next.
        CConnectedPicture picture;
        if (proposed->majortype == MEDIATYPE_Video && ReadConnectedPicture(*proposed, &picture) == S_OK &&
            HasLayablePicture(picture, 0)) {
            HRESULT hr = S_OK;
            // Copying the type has to allocate its format block; the constructor reports a failure
            // through hr, and the proposal is then passed over.
            CMediaType candidate(*proposed, &hr);
            if (SUCCEEDED(hr)) {
                // The size comes from laying out the picture, not from the proposal, whose own
                // sample size may be unset or variable. HasLayablePicture was asked first, so a
                // picture that cannot be laid out does not get here.
                candidate.SetSampleSize(static_cast<ULONG>(LayOutPicture(picture).size));
                // Only S_OK is a yes. QueryAccept says no with S_FALSE, which a SUCCEEDED test
                // would take for acceptance.
                found = sinkPin->QueryAccept(&candidate) == S_OK;
                if (found) type = candidate;
            }
        }
        DeleteMediaType(proposed);
    }
    return found;
}

}  // namespace

// Works in the order folder, name, events, because the events are named after the path. A failure
// at the events removes the folder again, so a failed call leaves no half-made channel.
HRESULT CFrameChannelClient::Create() {
    // Drops a channel made before, with its events and folder, so the client can be used again.
    Close();
    std::string error;
    CWorkingFolder::RemoveAbandoned(kFolderPrefix);
    HRESULT hr = m_folder.Create(kFolderPrefix, error);
    if (FAILED(hr)) return m_error.Fail(hr, error);

    // The folder's path fits the sink's narrow calls whole (workingfolder.h).
    std::wstring name = m_folder.Path() + L"/" + CWorkingFolder::kFileName;
    // Turns the separators of the folder's path as well: "C:\Temp\x/cam1.yuv" becomes
    // "C:/Temp/x/cam1.yuv". This must be done before BaseNameOf, so that the events get the name
    // the sink derives from the same string.
    for (wchar_t& c : name) {
        if (c == L'\\') c = L'/';
    }
    hr = m_reader.CreateEvents(BaseNameOf(name));
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    // Set last, so a name that is not empty means that the folder and both events exist;
    // NameChannel tests just that.
    m_channelName = name;
    return S_OK;
}

// Checks the format, unmaps a view that no longer suits it, calls the sink, and then sorts the
// result: bare positive codes, failures with a reason of their own, a refused format, other
// failures, and last any other success code. The type and layout are stored only after S_OK.
HRESULT CFrameChannelClient::NameChannel(IUnknown* sink, const AM_MEDIA_TYPE& videoType) {
    if (m_channelName.empty()) return m_error.Fail(E_UNEXPECTED, "the channel is not created yet");
    // Makes the cast to VIDEOINFOHEADER below valid; both the layout and the region size are
    // computed from that block.
    if (videoType.formattype != FORMAT_VideoInfo || !videoType.pbFormat ||
        videoType.cbFormat < sizeof(VIDEOINFOHEADER)) {
        return m_error.Fail(E_INVALIDARG,
                            "the sink needs the video format as a VIDEOINFOHEADER, not " +
                                DescribeMediaType(videoType));
    }
    CInterfacePtr<IFileSinkFilter> fileSink;
    HRESULT hr = sink->QueryInterface(IID_IFileSinkFilter, fileSink.PPV());
    if (FAILED(hr)) {
        return m_error.Fail(hr, "the filter is no Tavrin sink: it has no IFileSinkFilter (" +
                                    DescribeHResult(hr) + ")");
    }
    const FrameGeometry layout =
        ComputeFrameGeometry(*reinterpret_cast<const VIDEOINFOHEADER*>(videoType.pbFormat));
    // Our view would keep the old section alive at its old size, and the sink
    // cannot open a larger region over it; frames of another layout want a
    // new view in any case.
    if (m_reader.RegionOpen() && (!SameLayout(layout, m_reader.Layout()) ||
                                  SinkRegionSize(videoType) > m_reader.RegionSize())) {
        // A view of 700000 bytes is closed for a format that needs 900000, and kept for one of the
        // same layout that needs 600000. If a request is still unanswered, the reader notes that
        // its region went away and can ask again later.
        m_reader.CloseRegion();
    }

    const std::string shown = NarrowText(m_channelName.c_str());
    hr = fileSink->SetFileName(m_channelName.c_str(), &videoType);
    // The sink returns kInvalidNameResult and kNameTooLongResult bare, as
    // positive values that FAILED does not catch; anything but S_OK is a
    // refusal.
    if (hr == kInvalidNameResult) {
        // Returned as a failure code, since a caller testing FAILED would take the bare 123 for
        // success.
        return m_error.Fail(kInvalidNameRefusal,
                            "the sink refused the channel name " + shown +
                                " with 123 (ERROR_INVALID_NAME): it found no usable name in it (a "
                                "backslash before its last four characters, a path of more than "
                                "260 ANSI bytes, or a character that the ANSI code page lacks)");
    }
    if (hr == kNameTooLongResult) {
        return m_error.Fail(kNameTooLongRefusal,
                            "the sink refused the channel name " + shown +
                                " with 206 (ERROR_FILENAME_EXCED_RANGE): it is longer than 260 "
                                "characters");
    }
    // Comes before the general tests below, which would describe these codes only by the system's
    // text.
    if (const char* reason = ChannelRefusalReason(hr)) {
        return m_error.Fail(hr, "the sink refused the channel name " + shown + " and its format: " +
                                    reason);
    }
    if (hr == E_INVALIDARG) {
        return m_error.Fail(hr, "the sink refused the video format " + DescribeMediaType(videoType) +
                                    " (E_INVALIDARG): its picture needs a positive width and height, "
                                    "a target rectangle inside the bitmap, sizes within 32 bits and "
                                    "a region of at most 256 MiB");
    }
    if (FAILED(hr)) {
        // Access denied may concern the file or the events, and the code does not tell which, so
        // for that code both possibilities are named.
        return m_error.Fail(hr, "the sink could not create its backing file " + shown + ": " +
                                    DescribeHResult(hr) +
                                    (hr == kEventsDeniedRefusal
                                         ? std::string("; or, paused or running, open ") + kEventsDeniedReason
                                         : std::string()));
    }
    // What is left here is a success code other than S_OK, such as S_FALSE. It is replaced by
    // E_UNEXPECTED, with the number kept in the text, so that callers testing FAILED notice it.
    if (hr != S_OK) {
        return m_error.Fail(E_UNEXPECTED, FormatText("the sink answered SetFileName with the "
                                                     "unexpected result %ld",
                                                     static_cast<long>(hr)));
    }
    // Reached only when the sink has accepted the format. After a refusal the type and layout of
    // the last accepted call still stand, although the view may already be closed.
    if (FAILED(m_type.Set(videoType))) return m_error.FailFixed(E_OUTOFMEMORY, "out of memory");
    m_reader.SetLayout(layout);
    return S_OK;
}

HRESULT CFrameChannelClient::CheckGraphEvent(long eventCode, LONG_PTR param1) {
    if (eventCode != EC_ERRORABORT) return S_OK;
    // For this event param1 carries the HRESULT of the abort, widened to pointer size; the cast
    // takes back its 32 bits.
    const HRESULT hr = static_cast<HRESULT>(param1);
    const std::string shown = NarrowText(m_channelName.c_str());
    if (const char* reason = ChannelRefusalReason(hr)) {
        return m_error.Fail(hr, "the sink could not open the channel " + shown + " (EC_ERRORABORT): " +
                                    reason);
    }
    if (hr == kEventsDeniedRefusal) {
        return m_error.Fail(hr, "the sink could not open the channel " + shown +
                                    " (EC_ERRORABORT): access was denied (ERROR_ACCESS_DENIED) to its "
                                    "backing file, or to " + kEventsDeniedReason);
    }
    // An abort may carry a success code such as 0. E_FAIL stands in for it, so the caller does not
    // read the abort as S_OK.
    return m_error.Fail(SUCCEEDED(hr) ? E_FAIL : hr,
                        "the graph was aborted (EC_ERRORABORT) by the sink or another filter: " +
                            DescribeHResult(hr));
}

HRESULT CFrameChannelClient::ConnectSink(IUnknown* sink, IUnknown* sourcePin) {
    // m_type becomes valid in NameChannel and is reset by Close, so this enforces the order of the
    // calls.
    if (!m_type.IsValid()) return m_error.Fail(E_UNEXPECTED, "the channel is not named yet");
    CInterfacePtr<IBaseFilter> filter;
    HRESULT hr = sink->QueryInterface(IID_IBaseFilter, filter.PPV());
    if (FAILED(hr)) return m_error.Fail(hr, "the sink is no filter: " + DescribeHResult(hr));
    CInterfacePtr<IPin> out;
    hr = sourcePin->QueryInterface(IID_IPin, out.PPV());
    if (FAILED(hr)) return m_error.Fail(hr, "the source pin is no pin: " + DescribeHResult(hr));
    FILTER_INFO info = {};
    hr = filter->QueryFilterInfo(&info);
    CInterfacePtr<IFilterGraph> graph(SUCCEEDED(hr) ? info.pGraph : nullptr);
    // A filter outside a graph answers QueryFilterInfo with success and a null pGraph, so both are
    // tested. In that case hr is no failure, and E_UNEXPECTED is returned instead.
    if (FAILED(hr) || !graph) {
        return m_error.Fail(FAILED(hr) ? hr : E_UNEXPECTED,
                            "the sink is in no filter graph: add it to the graph first");
    }
    CMediaType proposed;
    // A type proposed by the pin itself is preferred, because it carries the format block the pin
    // knows. The layout compared with is the one NameChannel stored.
    bool useProposed = FindProposedType(out.Get(), m_type.subtype, m_reader.Layout(), proposed);
    CInterfacePtr<IPin> input;
    // Tried only when no proposal has the named layout. A sink without a pin "Input" skips this
    // step and the named type is used.
    if (!useProposed && SUCCEEDED(filter->FindPin(L"Input", &input))) {
        useProposed = FindConvertedType(out.Get(), input.Get(), proposed);
    }
    std::string error;
    // proposed has been filled only if useProposed is true; otherwise m_type goes out as named,
    // and the source pin has to accept it unproposed.
    hr = ConnectToSink(graph.Get(), out.Get(), filter.Get(), useProposed ? proposed : m_type, error);
    return FAILED(hr) ? m_error.Fail(hr, error) : S_OK;
}

// Fills only the reader: the channel name and type stay empty, so NameChannel and ConnectSink fail
// after it with E_UNEXPECTED. The layout must be the one the sink was given, since frames are
// checked against it and no sink is asked here.
HRESULT CFrameChannelClient::Attach(const std::string& baseName, const FrameGeometry& layout) {
    Close();
    const HRESULT hr = m_reader.OpenEvents(baseName);
    if (FAILED(hr)) return hr;
    m_reader.SetLayout(layout);
    return S_OK;
}

// May be called repeatedly and on an empty client, as Create, Attach and the destructor do. The
// view and events are closed before the folder is removed, and the cleared type and name make
// NameChannel and ConnectSink refuse until the steps are done anew.
void CFrameChannelClient::Close() {
    m_reader.Close();
    m_type.ResetFormatBuffer();
    m_type.InitMediaType();
    m_folder.Remove();
    m_channelName.clear();
}
