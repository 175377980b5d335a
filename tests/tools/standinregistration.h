// A stand-in camera class registered in the prefix as a video capture
// device under a name unique to the test and process, for as long as the
// object lives.
#pragma once

#include <windows.h>

#include <string>

#include "standinoffers.h"

class CStandInRegistration {
public:
    CStandInRegistration(CStandInOffer offer, const wchar_t* tag);
    ~CStandInRegistration();
    CStandInRegistration(const CStandInRegistration&) = delete;
    CStandInRegistration& operator=(const CStandInRegistration&) = delete;

    // S_OK once registered; the failure otherwise.
    HRESULT Result() const { return m_result; }
    const std::wstring& Name() const { return m_name; }

private:
    const CLSID m_clsid;
    const std::wstring m_name;
    std::wstring m_classKey;
    bool m_classWritten = false;
    bool m_deviceWritten = false;
    HRESULT m_result = E_FAIL;
};
