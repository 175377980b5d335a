#pragma once
// The video source both end-to-end paths share: one output pin "Output" that
// offers fixed-size YUY2 of the given size and delivers without end and
// unpaced, as fast as downstream takes the samples. Each frame is stamped
// with its number and otherwise left as the buffer holds it: the bench
// measures the hand-off, not the painting of pictures.

#include <streams.h>

#include "yuy2format.h"

class CBenchSourceStream;

class CBenchSource : public CSource {
public:
    // The new filter with one reference for the caller.
    static HRESULT Create(const CYuy2Format& format, CBenchSource** ppSource);

    IBaseFilter* Filter() { return static_cast<IBaseFilter*>(this); }
    // Samples downstream took with S_OK since the pin last went active.
    LONG FramesDelivered() const;

private:
    CBenchSource();

    CBenchSourceStream* m_pStream = nullptr;  // deleted by CSource
};
