#include "outputfolder.h"

#include <cwchar>
#include <vector>

#include "errortext.h"
#include "pngfile.h"
#include "earlieroutput.h"

namespace {

// The names FramePath and PartialPngPath give: "frame-", four digits or
// more, ".png", and ".part" after it for a frame written only in part.
bool IsFrameFileName(const wchar_t* name) {
    const size_t prefix = wcslen(L"frame-");
    if (wcsncmp(name, L"frame-", prefix) != 0) return false;
    size_t digits = 0;
    while (name[prefix + digits] >= L'0' && name[prefix + digits] <= L'9') ++digits;
    const wchar_t* rest = name + prefix + digits;
    return digits >= 4 && (wcscmp(rest, L".png") == 0 || wcscmp(rest, L".png.part") == 0);
}

}  // namespace

HRESULT COutputFolder::Prepare(const std::wstring& path, bool overwrite, std::string& error) {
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
    // A folder this run made holds nothing yet.
    if (!m_created.empty() && m_created.back() == m_path) return S_OK;
    return ClearEarlierRun(overwrite, error);
}

HRESULT COutputFolder::RefuseRemoval(const std::wstring& name, DWORD code, std::string& error) const {
    error = CEarlierOutput::DescribeRefusal(m_path + L"\\" + name, code);
    return HRESULT_FROM_WIN32(code);
}

HRESULT COutputFolder::ClearEarlierRun(bool overwrite, std::string& error) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((m_path + L"\\frame-*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsFrameFileName(found.cFileName)) {
                names.emplace_back(found.cFileName);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (names.empty()) return S_OK;
    const std::string folder = NarrowText(m_path.c_str());
    if (!overwrite) {
        error = FormatText("the output folder %s already holds %lu frame file%s of an earlier run (%s); pass "
                           "--overwrite (or -y) to replace them, or give another --out",
                           folder.c_str(), static_cast<unsigned long>(names.size()), names.size() == 1 ? "" : "s",
                           NarrowText(names.front().c_str()).c_str());
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
    // All are held before any goes, so that a refusal leaves the earlier run
    // whole.
    CEarlierOutput earlier;
    if (!earlier.OpenFolder(m_path)) {
        error = "cannot open the output folder " + folder + ": " + DescribeWin32Error(GetLastError());
        return E_FAIL;
    }
    std::vector<CWorkingFolderEntry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!earlier.Hold(names[i], entries[i])) return RefuseRemoval(names[i], GetLastError(), error);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!entries[i].Delete()) return RefuseRemoval(names[i], GetLastError(), error);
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
