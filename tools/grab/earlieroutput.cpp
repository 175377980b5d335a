/*
 * Finds a folder under two paths, the one it was given and the final one the system reports, and
 * hands a name joined to both of them to the entry's Open. Both paths end in a separator, so
 * OpenFolder must succeed before Hold joins names to them.
 */
#include "earlieroutput.h"

#include "errortext.h"
#include "scopedhandle.h"

bool CEarlierOutput::OpenFolder(const std::wstring& folder) {
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != L'\\' && m_folder.back() != L'/') m_folder += L'\\';
    CFileHandle handle;
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Attribute access is enough
    // here, and sharing everything leaves other users of the folder undisturbed.
    handle.Reset(CreateFileW(m_folder.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsOpen() || !CWorkingFolderEntry::FinalPathOf(handle.Get(), m_finalFolder)) return false;
    if (m_finalFolder.back() != L'\\') m_finalFolder += L'\\';
    return true;
}

bool CEarlierOutput::Hold(const std::wstring& name, CWorkingFolderEntry& entry) const {
    return entry.Open(m_folder + name, m_finalFolder + name, CWorkingFolderEntry::kFile);
}

std::string CEarlierOutput::DescribeRefusal(const std::wstring& path, DWORD code) {
    return "cannot remove " + NarrowText(path.c_str()) + ": " +
           (code == ERROR_CANT_ACCESS_FILE ? std::string("it is a link or a file with other names, which "
                                                         "--overwrite leaves alone")
                                           : DescribeWin32Error(code));
}
