/*
 * Plays the consumer of a frame channel through named kernel objects, each called by a fixed
 * prefix plus the base name that BaseNameOf cuts from the channel name. CConsumerEvents creates
 * the two events, and RequestFrame signals one and waits for the other. CRegionView maps the
 * shared region for reading but only opens it, so someone else must have created it first.
 */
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
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping) return false;
    CloseHandle(mapping);
    return true;
}

CConsumerEvents::CConsumerEvents(const std::wstring& channelName, bool manualResetStart) {
    const std::string base = BaseNameOf(channelName);
    m_start = CreateEventA(nullptr, manualResetStart, FALSE, ("Ox_Start" + base).c_str());
    // If an event of this name already exists, it is opened instead and keeps its own reset mode.
    m_ready = CreateEventA(nullptr, FALSE, FALSE, ("Ox_Ready" + base).c_str());
}

CConsumerEvents::~CConsumerEvents() {
    if (m_start) CloseHandle(m_start);
    if (m_ready) CloseHandle(m_ready);
}

bool CConsumerEvents::RequestFrame(DWORD timeoutMs) const {
    SetEvent(m_start);
    return WaitForSingleObject(m_ready, timeoutMs) == WAIT_OBJECT_0;
}

bool CRegionView::Open(const std::wstring& channelName) {
    Close();
    const std::string name = "Ox_Map" + BaseNameOf(channelName);
    m_mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!m_mapping) return false;
    m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    // Close drops the mapping handle again, so Open ends with both members set or both null.
    if (!m_view) {
        Close();
        return false;
    }
    return true;
}

void CRegionView::Close() {
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    m_view = nullptr;
    m_mapping = nullptr;
}
