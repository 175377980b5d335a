#include "consumerchannel.h"

std::string BaseNameOf(const std::wstring& channelName) {
    std::string narrow(channelName.size(), '\0');
    WideCharToMultiByte(CP_ACP, 0, channelName.c_str(), static_cast<int>(channelName.size()), &narrow[0],
                        static_cast<int>(narrow.size()), nullptr, nullptr);
    // The name needs at least 4 characters, as the size is unsigned; "cam1.tmp" leaves "cam1".
    narrow.resize(narrow.size() - 4);
    return narrow;
}

bool MappingExists(const std::wstring& channelName) {
    const std::string name = "Ox_Map" + BaseNameOf(channelName);
    CKernelHandle mapping;
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
    return mapping.IsOpen();
}

CConsumerEvents::CConsumerEvents(const std::wstring& channelName, bool manualResetStart) {
    const std::string base = BaseNameOf(channelName);
    m_start.Reset(CreateEventA(nullptr, manualResetStart, FALSE, ("Ox_Start" + base).c_str()));
    m_ready.Reset(CreateEventA(nullptr, FALSE, FALSE, ("Ox_Ready" + base).c_str()));
}

bool CConsumerEvents::RequestFrame(DWORD timeoutMs) const {
    SetEvent(m_start.Get());
    return WaitForSingleObject(m_ready.Get(), timeoutMs) == WAIT_OBJECT_0;
}

bool CRegionView::Open(const std::wstring& channelName) {
    Close();
    const std::string name = "Ox_Map" + BaseNameOf(channelName);
    m_mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
    if (!m_mapping.IsOpen()) return false;
    m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!m_view.Get()) {
        Close();
        return false;
    }
    return true;
}

void CRegionView::Close() {
    m_view.Reset(nullptr);
    m_mapping.Close();
}
