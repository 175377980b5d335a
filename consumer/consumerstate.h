// The object behind a TavrinChannel handle: the consumer's side of one
// channel, the sink module it may have loaded, and the texts it hands out.
#pragma once

#include <windows.h>

#include <string>

#include "channelerror.h"
#include "framechannelclient.h"
#include "sinkmodule.h"
#include "tavrinconsumer.h"

class CConsumerState {
public:
    CConsumerState() : m_module(m_error), m_client(m_error) {}
    CConsumerState(const CConsumerState&) = delete;
    CConsumerState& operator=(const CConsumerState&) = delete;

    TavrinStatus CreateSink(const char* modulePath, IUnknown** sink);
    TavrinStatus Create();
    TavrinStatus Name(IUnknown* sink, const void* videoInfo, ULONG bytes);
    TavrinStatus Connect(IUnknown* sink, IUnknown* sourcePin);
    TavrinStatus CheckGraphEvent(long eventCode, LONG_PTR param1);
    TavrinStatus Attach(const char* baseName, const TavrinLayout& layout);
    TavrinStatus OpenRegion();
    TavrinStatus RequestFrame();
    TavrinStatus WaitFrame(DWORD timeoutMs, HANDLE interrupt, TavrinFrame& frame);
    void Close();

    // A call refused before it reached the channel.
    TavrinStatus Refuse(TavrinStatus status, const char* message) {
        return m_error.Fail(status, message);
    }
    // The channel's one error store: every part writes its failures there.
    CChannelError& Error() { return m_error; }

    const char* LastError() const { return m_error.Text(); }
    const char* BaseName() const { return m_client.BaseName().c_str(); }
    const char* ChannelName() const { return m_channelName.c_str(); }
    TavrinLayout Layout() const;

private:
    // First, as the parts below write to it; the channel goes before the
    // module its sink came from.
    CChannelError m_error;
    CSinkModule m_module;
    CFrameChannelClient m_client;
    bool m_open = false;  // created or attached
    std::string m_channelName;
    unsigned long long m_frames = 0;
    LARGE_INTEGER m_requested = {};
};
