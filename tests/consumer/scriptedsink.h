#pragma once
// An IFileSinkFilter that answers SetFileName with a chosen result and counts
// the calls: a sink that refuses names in the ways the real one can.

#include <windows.h>
#include <strmif.h>

#include "singleinterfaceobject.h"

class CScriptedSink : public CSingleInterfaceObject<IFileSinkFilter, IID_IFileSinkFilter> {
public:
    // Made with one reference, for the creator.
    explicit CScriptedSink(HRESULT answer)
        : CSingleInterfaceObject(TEXT("scripted sink")), m_answer(answer) {}

    STDMETHODIMP SetFileName(LPCOLESTR, const AM_MEDIA_TYPE*) override {
        InterlockedIncrement(&m_calls);
        return m_answer;
    }
    STDMETHODIMP GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    LONG Calls() const { return m_calls; }

private:
    const HRESULT m_answer;
    volatile LONG m_calls = 0;
};
