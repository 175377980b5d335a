// A media file as the grab's feed: the runtime's file source, and the
// splitter and decoders the graph builder finds for its first video stream.
//
// A file is no live source: the splitter delivers as fast as the sink takes
// samples, and the sink drops every sample nobody asked for. So the feed
// plays one frame per request: after each request it positions the graph on
// the middle of the next frame, with the stop a few frames later, and waits
// until that short segment has played; the sink lays its first frame, the one
// asked for. Frames therefore come in file order, none skipped.
#pragma once

#include <string>

#include "framefeed.h"

class CFileFeed : public CFrameFeed {
public:
    CFileFeed(const std::wstring& path, DWORD timeoutMs) : m_path(path), m_timeoutMs(timeoutMs) {}

    HRESULT CheckArguments(std::string& error) const override;
    HRESULT Build(IGraphBuilder* graph, std::string& error) override;
    // The frame size and time are the decoded stream's.
    HRESULT ConnectSink(IGraphBuilder* graph, IBaseFilter* sink, std::string& error) override;
    HRESULT Cue(IGraphBuilder* graph, std::string& error) override;
    HRESULT Start(CGraphEvents& events, std::string& error) override;
    HRESULT Advance(unsigned long index, CGraphEvents& events, std::string& error) override;
    bool AdvancesOnRequest() const override { return true; }
    bool CompletesEachFrame() const override { return true; }
    unsigned long FrameCount() const override { return m_frameCount; }
    // When the file has streams besides the one taken; a file of one stream
    // whose frames stop early is cut short, which fails the grab.
    bool VideoMayEndFirst() const override { return m_otherStreams; }
    HRESULT PlayRest(unsigned long index, CGraphEvents& events, std::string& error) override;
    std::string Description() const override;

private:
    // Plays a short segment from the middle of the frame at index on.
    HRESULT PlaySegment(unsigned long index, std::string& error);
    // Plays from the middle of the frame at index on to stop.
    HRESULT PlayFrom(unsigned long index, LONGLONG stop, std::string& error);
    // Waits until what was played from frame index has ended, at most the time-out.
    HRESULT AwaitPlayed(unsigned long index, CGraphEvents& events, std::string& error);
    // Why the graph builder found no way from the file to the sink, naming
    // the video the runtime's parsers offer for it.
    std::string DescribeUnplayable(IGraphBuilder* graph, HRESULT connected) const;

    const std::wstring m_path;
    const DWORD m_timeoutMs;
    CInterfacePtr<IMediaSeeking> m_seeking;  // the graph's
    REFERENCE_TIME m_frameDuration = 0;
    LONGLONG m_duration = 0;  // the longest stream's
    unsigned long m_frameCount = 0;
    bool m_otherStreams = false;  // an output pin of the graph is left untaken
};
