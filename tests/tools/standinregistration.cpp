/*
 * Writes the COM class key for one offer, then has the filter mapper list it as a video capture
 * device. Each of the two steps sets a flag, and the destructor undoes the flagged ones in reverse
 * order. COM must be initialised on the thread both when the object is made and when it ends.
 */
#include "standinregistration.h"

#include <strmif.h>
#include <uuids.h>

#include "buildtreepath.h"
#include "comptr.h"
#include "scopedhandle.h"
#include "uniquename.h"

namespace {

std::wstring ClsidText(const CLSID& clsid) {
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, ARRAYSIZE(text));
    return text;
}

// The size is in bytes and counts the terminator: "Both" takes (4 + 1) * 2 = 10. A null name sets
// the key's default value.
bool WriteString(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

CStandInRegistration::CStandInRegistration(CStandInOffer offer, const wchar_t* tag)
    : m_clsid(StandInCameraClsid(offer)), m_name(UniqueName(tag)) {
    // The class, so that the device enumerator's moniker can make it.
    m_classKey = L"CLSID\\" + ClsidText(m_clsid);
    {
        CRegKey server;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (m_classKey + L"\\InprocServer32").c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, server.Receive(), nullptr) != ERROR_SUCCESS) {
            m_result = HRESULT_FROM_WIN32(GetLastError());
            return;
        }
        // Set before the values are written, so that a half-filled key is removed too.
        m_classWritten = true;
        if (!WriteString(server.Get(), nullptr, BuildTreePath(TAVRIN_STANDIN_CAMERA_FILE)) ||
            !WriteString(server.Get(), L"ThreadingModel", L"Both")) {
            // m_result still holds its initial E_FAIL here.
            return;
        }
    }

    CInterfacePtr<IFilterMapper2> mapper;
    m_result = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                mapper.PPV());
    if (FAILED(m_result)) return;
    REGPINTYPES type = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
    REGFILTERPINS pin = {};
    pin.bOutput = TRUE;
    pin.nMediaTypes = 1;
    pin.lpMediaType = &type;
    REGFILTER2 filter = {};
    filter.dwVersion = 1;
    filter.dwMerit = MERIT_DO_NOT_USE;
    filter.cPins = 1;
    filter.rgPins = &pin;
    // The unique name is also the instance name, which UnregisterFilter must be given again to
    // find this entry.
    m_result = mapper->RegisterFilter(m_clsid, m_name.c_str(), nullptr, &CLSID_VideoInputDeviceCategory,
                                      m_name.c_str(), &filter);
    m_deviceWritten = SUCCEEDED(m_result);
}

CStandInRegistration::~CStandInRegistration() {
    if (m_deviceWritten) {
        CInterfacePtr<IFilterMapper2> mapper;
        if (SUCCEEDED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                       mapper.PPV()))) {
            mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, m_name.c_str(), m_clsid);
        }
    }
    if (m_classWritten) RegDeleteTreeW(HKEY_CLASSES_ROOT, m_classKey.c_str());
}
