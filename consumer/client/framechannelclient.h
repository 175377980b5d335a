// The consumer's side of the frame channel, in the order the sink expects it:
//
//   Create        working folder, channel name, start and ready events
//   NameChannel   IFileSinkFilter::SetFileName(channel name, video format)
//   ConnectSink   the source's pin to the sink's, with the named type
//   (the caller pauses or runs the graph)
//   OpenRegion    opens and maps "Ox_Map" + base name
//   RequestFrame, WaitFrame   once per frame
//   Close         after the sink is released: removes what is left on disk
//
// A reader in another process takes Attach instead of Create, NameChannel and
// ConnectSink.
//
// The channel name is a path in a private working folder (workingfolder.h:
// in the user's temp folder, or where the ANSI code page carries the path),
// written with forward slashes. The sink derives the kernel objects' names
// from the name less its last four characters, and a backslash in an object
// name is a namespace separator (CreateEventA fails on "Ox_StartC:\Temp\cam1"),
// so the base name must hold none. A bare file name would do as well, but it
// resolves against the process's current directory, which the consumer would
// then have to change for the whole process; forward slashes need nothing of
// the kind and keep the backing file out of the user's folders.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

#include "channelerror.h"
#include "framereader.h"
#include "mediatype.h"
#include "workingfolder.h"

class CFrameChannelClient {
public:
    // Failures are written to error, which must outlive the client.
    explicit CFrameChannelClient(CChannelError& error) : m_error(error), m_reader(error) {}
    ~CFrameChannelClient() { Close(); }
    CFrameChannelClient(const CFrameChannelClient&) = delete;
    CFrameChannelClient& operator=(const CFrameChannelClient&) = delete;

    // Makes the working folder, chooses the channel name in it and creates the
    // two events.
    HRESULT Create();

    // Names the channel on the sink and hands it the video format, which must
    // carry a VIDEOINFOHEADER (FORMAT_VideoInfo). The sink's bare results
    // kInvalidNameResult and kNameTooLongResult are failures here, returned
    // as kInvalidNameRefusal and kNameTooLongRefusal (win32result.h).
    // A format of another layout than the mapped view's, or one whose region
    // is larger than the view, first unmaps the view: the sink cannot make a
    // larger region while a view keeps the old section alive. OpenRegion then
    // maps anew once the graph is paused or runs.
    HRESULT NameChannel(IUnknown* sink, const AM_MEDIA_TYPE& videoType);

    // Connects sourcePin (an IPin) directly to the sink's pin "Input": with
    // the first type the pin proposes that has the named subtype and frame
    // layout, made fixed-size, else with the first it proposes that the sink
    // converts (its pin takes it made fixed-size), else with the type handed
    // to NameChannel. The sink must be in a graph.
    HRESULT ConnectSink(IUnknown* sink, IUnknown* sourcePin);

    // What an event of the graph's queue says of the channel: S_OK for any
    // but EC_ERRORABORT, which the sink posts with the reason (param1) when
    // Pause or Run cannot open the channel; then that reason, with its text.
    HRESULT CheckGraphEvent(long eventCode, LONG_PTR param1);

    // In another process than the one that named the channel: opens the
    // events of the channel baseName (UTF-8, see BaseName), whose frames have
    // layout.
    HRESULT Attach(const std::string& baseName, const FrameGeometry& layout);

    // Once the graph is paused or running: maps the sink's region.
    HRESULT OpenRegion() { return m_reader.OpenRegion(); }
    // See CFrameReader::RequestFrame and WaitFrame.
    HRESULT RequestFrame() { return m_reader.RequestFrame(); }
    HRESULT WaitFrame(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame) {
        return m_reader.WaitFrame(timeoutMs, interrupt, frame);
    }

    // Closes the events and the view and removes the working folder with the
    // backing file in it. Release the sink first: it holds the file while it lives.
    void Close();

    // The name handed to SetFileName, and its base name in UTF-8: the name
    // less its last four characters, from whose ANSI form the kernel objects'
    // names are made.
    const std::wstring& ChannelName() const { return m_channelName; }
    const std::string& BaseName() const { return m_reader.BaseName(); }
    const FrameGeometry& Layout() const { return m_reader.Layout(); }
    CFrameReader& Reader() { return m_reader; }

private:
    CChannelError& m_error;
    CWorkingFolder m_folder;
    std::wstring m_channelName;
    CMediaType m_type;  // as named, for the connection
    CFrameReader m_reader;
};
