/*
 * Numbers frames by source, wrapping the index so that ranges never overlap: source 2, frame
 * 1000005 gives 2000005.
 */
#include "sourcetag.h"

#include "testframe.h"

TestFrameFiller TagFramesWithSource(LONG source) {
    return [source](IMediaSample* pSample, LONG frameIndex) {
        BYTE* data = nullptr;
        const HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        FillTestFrame(data, pSample->GetActualDataLength(), source * kSourceSpan + frameIndex % kSourceSpan);
        return S_OK;
    };
}
