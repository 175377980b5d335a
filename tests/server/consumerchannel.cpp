/*
 * Plays the consumer in a frame exchange between processes. The folder object moves the process
 * into a temporary directory, and the channel derives one base name for its events and the
 * mapping. A request sets the start event and waits for the ready one; the region is then mapped
 * by name and the view kept until destruction.
 */
#include "consumerchannel.h"

CWorkingFolder::CWorkingFolder() {
    wchar_t temp[MAX_PATH];
    wchar_t current[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, temp) || !GetCurrentDirectoryW(MAX_PATH, current)) return;
    m_previous = current;
    m_folder = std::wstring(temp) + L"tavrin-server-" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(m_folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return;
    m_valid = SetCurrentDirectoryW(m_folder.c_str()) != FALSE;
}

CWorkingFolder::~CWorkingFolder() {
    // The current directory of a process cannot be removed, so the old one is restored first.
    // RemoveDirectoryW then succeeds only on an empty folder.
    if (!m_previous.empty()) SetCurrentDirectoryW(m_previous.c_str());
    if (!m_folder.empty()) RemoveDirectoryW(m_folder.c_str());
}

CConsumerChannel::CConsumerChannel(const wchar_t* tag) {
    const std::string id = std::to_string(GetCurrentProcessId());
    m_name = std::wstring(tag) + std::wstring(id.begin(), id.end()) + L".tmp";
    // Tag L"ab" and process id 1234 give the name ab1234.tmp and the base ab1234, so the start
    // event is Ox_Startab1234.
    for (size_t i = 0; i + 4 < m_name.size(); ++i) m_base += static_cast<char>(m_name[i]);
    // Both events reset themselves, so one signal releases one wait.
    m_start = CreateEventA(nullptr, FALSE, FALSE, ("Ox_Start" + m_base).c_str());
    m_ready = CreateEventA(nullptr, FALSE, FALSE, ("Ox_Ready" + m_base).c_str());
}

CConsumerChannel::~CConsumerChannel() {
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    if (m_start) CloseHandle(m_start);
    if (m_ready) CloseHandle(m_ready);
}

bool CConsumerChannel::RequestFrame(DWORD timeoutMs) {
    return SetEvent(m_start) && WaitForSingleObject(m_ready, timeoutMs) == WAIT_OBJECT_0;
}

const BYTE* CConsumerChannel::MapRegion() {
    if (!m_view) {
        m_mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, ("Ox_Map" + m_base).c_str());
        if (m_mapping) m_view = static_cast<const BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    }
    return m_view;
}
