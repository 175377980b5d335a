#include "framechannel.h"

#include <cwchar>
#include <new>
#include <utility>

#include "channelnames.h"

CFrameChannel::CFrameChannel() = default;

CFrameChannel::~CFrameChannel() = default;

HRESULT CFrameChannel::SetChannelName(LPCWSTR name) {
    if (!name) return E_POINTER;
    const size_t units = wcslen(name) + 1;
    // Copied before the old name goes, so name may be ChannelName() itself.
    std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[units]);
    if (!copy) return E_OUTOFMEMORY;
    wmemcpy(copy.get(), name, units);
    CAnsiString base = ChannelBaseName(copy.get());
    // A name long enough for a base name that has none: its allocation failed.
    if (!base.Data() && units > static_cast<size_t>(kChannelNameCut)) return E_OUTOFMEMORY;
    m_name = std::move(copy);
    m_baseName = std::move(base);
    return S_OK;
}

bool CFrameChannel::IsChannelName(LPCWSTR name) const {
    return name && m_name && wcscmp(name, m_name.get()) == 0;
}

bool CFrameChannel::MakeBackingFilePath(char (&path)[MAX_PATH]) const {
    if (!m_baseName.Data()) return false;
    return WideCharToMultiByte(CP_ACP, 0, m_name.get(), -1, path, MAX_PATH, nullptr, nullptr) != 0;
}

HRESULT CFrameChannel::OpenBackingFile() {
    if (m_file.IsOpen()) return S_OK;
    char path[MAX_PATH];
    if (!MakeBackingFilePath(path)) return kInvalidNameResult;
    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD attributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN;
    HANDLE file = CreateFileA(path, access, share, nullptr, CREATE_ALWAYS, attributes, nullptr);
    m_fileFresh = file != INVALID_HANDLE_VALUE;
    if (!m_fileFresh && GetLastError() == ERROR_USER_MAPPED_FILE) {
        file = CreateFileA(path, access, share, nullptr, OPEN_ALWAYS, attributes, nullptr);
    }
    const HRESULT result = file != INVALID_HANDLE_VALUE ? S_OK : HResultFromLastError();
    m_file.Reset(file);
    return result;
}

HRESULT CFrameChannel::CloseBackingFile() {
    m_file.Close();
    m_fileFresh = false;
    return S_OK;
}

HRESULT CFrameChannel::DeleteBackingFile() {
    CloseBackingFile();
    char path[MAX_PATH];
    if (!MakeBackingFilePath(path)) return kInvalidNameResult;
    return DeleteFileA(path) ? S_OK : HResultFromLastError();
}

void CFrameChannel::ShrinkFreshFile() {
    if (!m_fileFresh) return;
    LARGE_INTEGER start = {};
    if (SetFilePointerEx(m_file.Get(), start, nullptr, FILE_BEGIN)) SetEndOfFile(m_file.Get());
}

HRESULT CFrameChannel::OpenChannel() {
    const HRESULT opened = OpenBackingFile();
    if (opened != S_OK) return opened;
    if (m_view.Get()) return S_OK;
    // The file may have been opened under an earlier name.
    if (!m_baseName.Data()) return kInvalidNameResult;

    const CAnsiString mappingName = MakeMappingName(m_baseName.Data());
    if (!mappingName.Data()) return E_OUTOFMEMORY;

    const DWORD regionSize = m_writer.RegionSize();
    const HANDLE mapping = CreateFileMappingA(m_file.Get(), nullptr, PAGE_READWRITE, 0, regionSize, mappingName.Data());
    if (!mapping) {
        const HRESULT failed = HResultFromLastError();
        ShrinkFreshFile();
        return failed;
    }
    m_mapping.Reset(mapping);

    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        const HRESULT failed = HResultFromLastError();
        m_mapping.Close();
        ShrinkFreshFile();
        return failed;
    }
    m_view.Reset(view);

    // A mapping of this name that already existed keeps its own size, so the
    // view actually mapped bounds the frames as well as the size asked for.
    MEMORY_BASIC_INFORMATION info;
    const SIZE_T viewSize = VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
    m_writer.AttachView(static_cast<BYTE*>(view), viewSize < regionSize ? viewSize : regionSize);
    return S_OK;
}

HRESULT CFrameChannel::CloseChannel() {
    if (m_view.Get()) {
        if (!m_view.Unmap()) return HResultFromLastError();
        m_writer.DetachView();
    }
    m_mapping.Close();
    CloseBackingFile();
    return S_OK;
}
