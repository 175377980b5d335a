// A media file as the grab's feed: the runtime's file source, and the
// splitter and decoders the graph builder finds for its first video stream.
//
// A file is no live source: the splitter delivers as fast as the sink takes
// samples, and the sink drops every sample nobody asked for. So the feed puts
// the grab's pacer (framepacer.h) between the decoder and the sink, which
// lets one sample through for each request: the file plays once through,
// from its first frame to its last, at the consumer's pace, and its end of
// stream is the end of the video.
#pragma once

#include <string>

#include "framefeed.h"
#include "framepacer.h"

class CFileFeed : public CFrameFeed {
public:
    // timeoutMs bounds the wait for the first frame, holdLimitMs how long
    // the pacer holds a frame for the next request.
    CFileFeed(const std::wstring& path, DWORD timeoutMs, DWORD holdLimitMs)
        : m_path(path), m_timeoutMs(timeoutMs), m_holdLimitMs(holdLimitMs) {}

    HRESULT CheckArguments(std::string& error) const override;
    HRESULT Build(IGraphBuilder* graph, std::string& error) override;
    // The frame size and time are the decoded stream's.
    HRESULT ConnectSink(IGraphBuilder* graph, IBaseFilter* sink, std::string& error) override;
    // Waits until the first frame has come to the pacer: the file plays.
    HRESULT Start(CGraphEvents& events, std::string& error) override;
    HRESULT Advance(unsigned long index, CGraphEvents& events, std::string& error) override;
    bool AdvancesOnRequest() const override { return true; }
    bool EndsWithItsStream() const override { return true; }
    // The length is the longest stream's, so only an estimate of the video's.
    unsigned long FrameCount() const override { return m_frameCount; }
    std::string Description() const override;

private:
    // Puts the pacer between the sink's input and the filter that feeds it,
    // with the connection's media type.
    HRESULT InsertPacer(IGraphBuilder* graph, IBaseFilter* sink, std::string& error);
    // Why the graph builder found no way from the file to the sink, naming
    // the video the runtime's parsers offer for it.
    std::string DescribeUnplayable(IGraphBuilder* graph, HRESULT connected) const;

    const std::wstring m_path;
    const DWORD m_timeoutMs;
    const DWORD m_holdLimitMs;
    CInterfacePtr<IBaseFilter> m_pacerFilter;
    CFramePacer* m_pacer = nullptr;  // m_pacerFilter's object
    unsigned long m_frameCount = 0;
};
