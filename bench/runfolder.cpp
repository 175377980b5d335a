#include "runfolder.h"

#include "scopedhandle.h"

CRunFolder::CRunFolder() {
    char temp[MAX_PATH], current[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, temp) || !GetCurrentDirectoryA(MAX_PATH, current)) return;
    m_previous = current;
    m_path = std::string(temp) + "tavrin-bench-" + std::to_string(GetCurrentProcessId());
    if (!CreateDirectoryA(m_path.c_str(), nullptr)) return;
    m_ready = SetCurrentDirectoryA(m_path.c_str()) != 0;
}

CRunFolder::~CRunFolder() {
    if (m_path.empty()) return;
    if (!m_previous.empty()) SetCurrentDirectoryA(m_previous.c_str());
    WIN32_FIND_DATAA found;
    CFindHandle search;
    search.Reset(FindFirstFileA((m_path + "\\*").c_str(), &found));
    if (search.IsOpen()) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                const std::string file = m_path + "\\" + found.cFileName;
                SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(file.c_str());
            }
        } while (FindNextFileA(search.Get(), &found));
        // The search holds the folder open.
        search.Close();
    }
    RemoveDirectoryA(m_path.c_str());
}
