// One run of tavrin-grab in the process that builds the graph: the sink from
// the module, the consumer's channel, the source's filters, the graph run, the
// grab (here or in a reader process) and the teardown in reverse order. A
// run that stops early keeps the whole frames it wrote, in every output, and
// says how many; only a run that wrote none removes its files. A stream whose
// reader closed it ends the run with its own status.
#pragma once

#include <windows.h>
#include <control.h>
#include <strmif.h>

#include <memory>
#include <string>
#include <vector>

#include "channelptr.h"
#include "comptr.h"
#include "consolebreak.h"
#include "framefeed.h"
#include "framestream.h"
#include "grabloop.h"
#include "graphevents.h"
#include "grabopts.h"
#include "outputfolder.h"
#include "readerprocess.h"
#include "readershare.h"

class CGrabSession : private CGrabHooks {
public:
    explicit CGrabSession(const CGrabOptions& options) : m_options(options) {}
    ~CGrabSession() { Shutdown(); }
    CGrabSession(const CGrabSession&) = delete;
    CGrabSession& operator=(const CGrabSession&) = delete;

    // Returns the exit status; failures are reported on stderr.
    int Run();

private:
    HRESULT Execute(std::string& error);
    HRESULT BuildGraph(std::string& error);
    // The streams the options ask for: opened, and begun once the layout is known.
    HRESULT OpenStreams(std::string& error);
    HRESULT BeginStreams(std::string& error);
    // Where the frames go, for the summary.
    std::string Destination() const;
    HRESULT GrabHere(unsigned long frames, std::string& error);
    // --view: frames in a window instead of files.
    HRESULT ShowHere(unsigned long frames, std::string& error);
    // An empty error means the reader process has reported the failure itself.
    HRESULT GrabInReader(unsigned long frames, std::string& error);
    // Runs the graph for the reader until it ends; advance, when not null,
    // is the reader's signal that it asked for the next frame, and advanced
    // this process's answer once that frame may come.
    // Ctrl+C asks the reader, through share, to end its grab, and gives
    // E_ABORT once it has; the source's end likewise, with kSourceEnded.
    HRESULT ServeReader(CReaderProcess& reader, CReaderShare& share, HANDLE advance, HANDLE advanced,
                        std::string& error);
    // Stops the graph and releases everything, the sink before the channel.
    void Shutdown();
    // For a run that stopped early: every output cut to the frames written.
    void KeepFrames();

    // CGrabHooks for a grab in this process.
    HRESULT AfterRequest(unsigned long index, std::string& error) override;
    HANDLE InterruptHandle() override;
    HRESULT OnInterrupt(std::string& error) override;

    const CGrabOptions m_options;
    CConsoleBreak m_consoleBreak;
    COutputFolder m_output;
    CFrameStream m_y4m{CStreamKind::Y4m};
    CFrameStream m_raw{CStreamKind::Raw};
    std::vector<CFrameStream*> m_streams;  // those the options ask for
    unsigned long m_framesWritten = 0;
    // The consumer library's channel; it also holds the module the sink came from.
    CChannelPtr m_channel;
    CInterfacePtr<IBaseFilter> m_sink;
    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<IMediaControl> m_control;
    CInterfacePtr<IMediaEventSink> m_abort;  // where Ctrl+C posts its user abort
    CGraphEvents m_events;
    std::unique_ptr<CFrameFeed> m_feed;
};
