// Owns a channel of the consumer library (TavrinConsumer) and frees it once.
#pragma once

#include <string>

#include "tavrinconsumer.h"

class CChannelPtr {
public:
    CChannelPtr() = default;
    ~CChannelPtr() { Reset(); }
    CChannelPtr(const CChannelPtr&) = delete;
    CChannelPtr& operator=(const CChannelPtr&) = delete;

    // A new channel object in place of the one held; false when out of memory.
    bool New() {
        Reset();
        return TavrinNewChannel(&m_channel) == TAVRIN_OK;
    }
    // Frees the channel: closes it, removes its folder and lets a module go.
    void Reset() {
        if (m_channel) TavrinFreeChannel(m_channel);
        m_channel = nullptr;
    }
    TavrinChannel* Get() const { return m_channel; }

private:
    TavrinChannel* m_channel = nullptr;
};

// The channel's last-error text.
inline std::string ChannelError(const TavrinChannel* channel) {
    const char* text = nullptr;
    return TavrinGetLastError(channel, &text) == TAVRIN_OK && text ? text : "";
}
