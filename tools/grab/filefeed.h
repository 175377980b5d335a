// An uncompressed YUY2 AVI file as the grab's feed, through the runtime's
// file source and AVI splitter.
//
// A file is no live source: the splitter delivers as fast as the sink takes
// samples, and the sink drops every sample nobody asked for. So the feed
// plays one frame per request: after each request it positions the graph on
// the next frame, with the stop one tick later, and waits until that short
// segment has played. Frames therefore come in file order, none skipped.
#pragma once

#include <string>

#include "framefeed.h"

class CFileFeed : public CFrameFeed {
public:
    CFileFeed(const std::wstring& path, DWORD timeoutMs) : m_path(path), m_timeoutMs(timeoutMs) {}

    HRESULT CheckArguments(std::string& error) const override;
    HRESULT Build(IGraphBuilder* graph, std::string& error) override;
    HRESULT Cue(IGraphBuilder* graph, std::string& error) override;
    HRESULT Start(CGraphEvents& events, std::string& error) override;
    HRESULT Advance(unsigned long index, CGraphEvents& events, std::string& error) override;
    bool AdvancesOnRequest() const override { return true; }
    bool CompletesEachFrame() const override { return true; }
    unsigned long FrameCount() const override { return m_frameCount; }
    std::string Description() const override;

private:
    // Plays only the frame at index: from its middle to one tick later.
    HRESULT PlayFrame(unsigned long index, std::string& error);

    const std::wstring m_path;
    const DWORD m_timeoutMs;
    CInterfacePtr<IMediaSeeking> m_seeking;  // the graph's
    REFERENCE_TIME m_frameDuration = 0;
    unsigned long m_frameCount = 0;
};
