#include "outputfolder.h"

#include <cwchar>
#include <vector>

#include "errortext.h"
#include "pngfile.h"

HRESULT COutputFolder::Prepare(const std::wstring& path, std::string& error) {
    m_created.clear();
    // Of any length: the first call tells the size, terminator included.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::vector<wchar_t> full(size);
    const DWORD length = size != 0 ? GetFullPathNameW(path.c_str(), size, full.data(), nullptr) : 0;
    if (length == 0 || length >= size) {
        error = "bad output folder " + NarrowText(path.c_str());
        return E_INVALIDARG;
    }
    m_path.assign(full.data(), length);
    while (m_path.size() > 3 && (m_path.back() == L'\\' || m_path.back() == L'/')) m_path.pop_back();

    // Make each missing level, outermost first; the drive or share root exists.
    size_t root = 0;
    if (m_path.compare(0, 2, L"\\\\") == 0) {
        root = m_path.find_first_of(L"\\/", 2);
        if (root != std::wstring::npos) root = m_path.find_first_of(L"\\/", root + 1);
        if (root == std::wstring::npos) return S_OK;
    }
    for (size_t at = root; at != std::wstring::npos;) {
        at = m_path.find_first_of(L"\\/", at + 1);
        const std::wstring level = m_path.substr(0, at);
        if (level.size() <= 3 || level.back() == L':') continue;
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                error = "the output path " + NarrowText(level.c_str()) + " is a file, not a folder";
                Keep(0);
                return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
            }
            continue;
        }
        if (!CreateDirectoryW(level.c_str(), nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_ALREADY_EXISTS) continue;
            error = "cannot create the output folder " + NarrowText(level.c_str()) + ": " +
                    DescribeWin32Error(code);
            Keep(0);
            return HRESULT_FROM_WIN32(code);
        }
        m_created.push_back(level);
    }
    return S_OK;
}

std::wstring COutputFolder::FramePath(unsigned long index) const {
    wchar_t name[32];
    swprintf(name, ARRAYSIZE(name), L"\\frame-%04lu.png", index);
    return m_path + name;
}

void COutputFolder::Keep(unsigned long count) {
    if (m_path.empty()) return;
    DeleteFileW(PartialPngPath(FramePath(count + 1)).c_str());
    if (count > 0) return;
    for (auto level = m_created.rbegin(); level != m_created.rend(); ++level) {
        RemoveDirectoryW(level->c_str());
    }
    m_created.clear();
}
