#pragma once
// Read access to a sink's frame channel, so that tests can see its format
// state and handles without a production accessor.

#include "framesink.h"

class CFrameSinkInspector {
public:
    static const CFrameChannel& Channel(const CFrameSink* sink) { return sink->m_Channel; }
};
