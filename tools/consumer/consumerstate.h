// The object behind a TavrinChannel handle: the consumer's side of one
// channel, the sink module it may have loaded, and the texts it hands out.
#pragma once

#include <windows.h>

#include <string>

#include "framechannelclient.h"
#include "sinkmodule.h"
#include "tavrinconsumer.h"

class CConsumerState {
public:
    CConsumerState() = default;
    CConsumerState(const CConsumerState&) = delete;
    CConsumerState& operator=(const CConsumerState&) = delete;

    TavrinStatus CreateSink(const char* modulePath, IUnknown** sink);
    TavrinStatus Create();
    TavrinStatus Name(IUnknown* sink, const void* videoInfo, ULONG bytes);
    TavrinStatus Connect(IUnknown* sink, IUnknown* sourcePin);
    TavrinStatus Attach(const char* baseName, const TavrinLayout& layout);
    TavrinStatus OpenRegion();
    TavrinStatus RequestFrame();
    TavrinStatus WaitFrame(DWORD timeoutMs, HANDLE interrupt, TavrinFrame& frame);
    void Close();

    // A call refused before it reached the channel.
    TavrinStatus Refuse(TavrinStatus status, const std::string& message);

    const std::string& LastError() const { return m_error; }
    const std::string& BaseName() const { return m_client.BaseName(); }
    const std::string& ChannelName() const { return m_channelName; }
    TavrinLayout Layout() const;

private:
    TavrinStatus Fail(TavrinStatus status, const std::string& message);

    // Declared first, so the channel goes before the module its sink came from.
    CSinkModule m_module;
    CFrameChannelClient m_client;
    bool m_open = false;  // created or attached
    std::string m_channelName;
    unsigned long long m_frames = 0;
    LARGE_INTEGER m_requested = {};
    std::string m_error;
};
