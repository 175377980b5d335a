#pragma once
// Stand-ins for the platform's filter mappers, registered in the calling
// apartment with CoRegisterClassObject so that self-registration creates them
// in place of the real ones. They record every call and answer with the codes
// a test sets.

#include <windows.h>
#include <strmif.h>
#include <string>
#include <vector>

struct MapperCall {
    std::string method;
    CLSID clsid = CLSID_NULL;
    std::wstring name;           // filter or pin name
    DWORD merit = 0;             // RegisterFilter
    const REGFILTER2* pRf2 = nullptr;  // IFilterMapper2::RegisterFilter, valid during the call only
    REGFILTER2 rf2 = {};         // its copy
    bool extrasNull = true;      // moniker, category and instance arguments all null
    BOOL flags[4] = {};          // RegisterPin: bRendered, bOutput, bZero, bMany
    CLSID other = CLSID_NULL;    // RegisterPin: connects-to filter; RegisterPinType: major type
    CLSID subtype = CLSID_NULL;  // RegisterPinType
    std::wstring connectsToPin;  // RegisterPin
};

// The stand-ins' shared script and record.
struct MapperScript {
    HRESULT createMapper2 = S_OK;  // what creating IFilterMapper2 gives
    HRESULT createMapper = S_OK;   // what creating IFilterMapper gives
    // Results by call number (0-based, over all methods); S_OK when missing.
    std::vector<HRESULT> results;
    std::vector<MapperCall> calls;
    LONG liveMappers = 0;
};

// Registers both stand-in class objects for the time it lives.
class CFakeMappers {
public:
    explicit CFakeMappers(MapperScript* pScript);
    ~CFakeMappers();
    CFakeMappers(const CFakeMappers&) = delete;
    CFakeMappers& operator=(const CFakeMappers&) = delete;

    bool Registered() const { return m_cookie2 != 0 && m_cookie1 != 0; }

private:
    IClassFactory* m_pFactory2;
    IClassFactory* m_pFactory1;
    DWORD m_cookie2 = 0;
    DWORD m_cookie1 = 0;
};
