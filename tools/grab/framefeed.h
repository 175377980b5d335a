// Where the frames come from: the filters upstream of the sink, and what the
// grab has to do so that a frame arrives after each request.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <memory>
#include <string>

#include "comptr.h"
#include "graphevents.h"
#include "grabopts.h"
#include "mediatype.h"

class CFrameFeed {
public:
    virtual ~CFrameFeed() = default;

    // Checks what the user named (a file that must exist, say) before the
    // grab asks anything of the machine, so that a wrong argument is said first.
    virtual HRESULT CheckArguments(std::string& /*error*/) const { return S_OK; }

    // Adds the source's filters to graph and chooses the output pin and the
    // media type whose format names the channel; the connection takes the
    // fixed-size type the consumer library makes of that format.
    virtual HRESULT Build(IGraphBuilder* graph, std::string& error) = 0;

    // With the sink in the graph, before the channel is named: S_OK when the
    // feed has connected its output to the sink itself, through the
    // splitters and decoders the graph builder chose (MediaType() is then the
    // YUY2 type of the picture the sink receives); S_FALSE when the consumer
    // library is to connect it with MediaType() once the channel is named.
    virtual HRESULT ConnectSink(IGraphBuilder* /*graph*/, IBaseFilter* /*sink*/, std::string& /*error*/) {
        return S_FALSE;
    }

    // Before the graph runs, with the sink connected.
    virtual HRESULT Cue(IGraphBuilder* /*graph*/, std::string& /*error*/) { return S_OK; }

    // After the graph runs, before the first request.
    virtual HRESULT Start(CGraphEvents& /*events*/, std::string& /*error*/) { return S_OK; }

    // After the request for frame index, when AdvancesOnRequest: lets the
    // next frame come.
    virtual HRESULT Advance(unsigned long /*index*/, CGraphEvents& /*events*/,
                            std::string& /*error*/) {
        return S_OK;
    }

    // False for a live source, which delivers frames on its own; true for one
    // that delivers one frame per request, through Advance.
    virtual bool AdvancesOnRequest() const { return false; }

    // True when the end of the stream is the end of the frames, which ends
    // the grab with the frames it has (a file); otherwise an end of stream
    // fails the grab.
    virtual bool EndsWithItsStream() const { return false; }

    // How many frames the source has; 0 for no end.
    virtual unsigned long FrameCount() const { return 0; }

    // "built-in pattern 640x480 at 30 fps" and the like, for the summary.
    virtual std::string Description() const = 0;

    IPin* OutputPin() const { return m_output.Get(); }
    const CMediaType& MediaType() const { return m_type; }

protected:
    // IGraphBuilder::Connect from the output to the sink's "Input", with
    // whatever filters the runtime puts in between, then the type of the
    // last of them that the sink lays best (ConnectBestOffer); or
    // ConnectDirect with direct when given. m_type then becomes the YUY2 type
    // of the connection's picture, with its frame time. A failure is the graph
    // builder's, and error is left for the caller to write.
    HRESULT ConnectThroughGraph(IGraphBuilder* graph, IBaseFilter* sink, const AM_MEDIA_TYPE* direct = nullptr);

    CInterfacePtr<IPin> m_output;
    CMediaType m_type;
    GUID m_connectedSubtype = GUID_NULL;  // of the sink's connection
};

// The feed the options ask for.
std::unique_ptr<CFrameFeed> MakeFrameFeed(const CGrabOptions& options);

// --list-formats: the named device's formats on standard output; the exit status.
int ListDeviceFormats(const CGrabOptions& options);

// The first pin of filter in direction, with a reference; S_FALSE and null
// when it has none.
HRESULT FindFirstPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);
