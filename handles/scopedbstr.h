// Owner of a BSTR.
#pragma once

#include <windows.h>
#include <oleauto.h>

// A copy of a string as a BSTR, freed when it goes; null when the copy
// could not be made.
class CScopedBstr {
public:
    explicit CScopedBstr(LPCWSTR text) : m_bstr(SysAllocString(text)) {}
    ~CScopedBstr() { SysFreeString(m_bstr); }
    CScopedBstr(const CScopedBstr&) = delete;
    CScopedBstr& operator=(const CScopedBstr&) = delete;
    BSTR Get() const { return m_bstr; }

private:
    BSTR m_bstr;
};
