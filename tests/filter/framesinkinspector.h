#pragma once
// Read access to a sink's frame channel and frame writer, so that tests can
// see its handles and format state without a production accessor.

#include "framesink.h"

class CFrameSinkInspector {
public:
    static const CFrameChannel& Channel(const CFrameSink* sink) { return sink->m_Channel; }
    static const CFrameWriter& Writer(const CFrameSink* sink) { return sink->m_Writer; }
};
