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
    if (copy) wmemcpy(copy.get(), name, units);
    m_name = std::move(copy);
    return m_name ? S_OK : E_OUTOFMEMORY;
}

bool CFrameChannel::MakeBackingFilePath(char (&path)[MAX_PATH]) const {
    if (!HasChannelBaseName(m_name.get())) return false;
    return WideCharToMultiByte(CP_ACP, 0, m_name.get(), -1, path, MAX_PATH, nullptr, nullptr) != 0;
}

HRESULT CFrameChannel::OpenBackingFile() {
    if (m_file.IsOpen()) return S_OK;
    char path[MAX_PATH];
    if (!MakeBackingFilePath(path)) return kInvalidNameResult;
    const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
    const HRESULT result = file != INVALID_HANDLE_VALUE ? S_OK : HResultFromLastError();
    m_file.Reset(file);
    return result;
}

HRESULT CFrameChannel::CloseBackingFile() {
    m_file.Close();
    return S_OK;
}

HRESULT CFrameChannel::DeleteBackingFile() {
    CloseBackingFile();
    char path[MAX_PATH];
    if (!MakeBackingFilePath(path)) return kInvalidNameResult;
    return DeleteFileA(path) ? S_OK : HResultFromLastError();
}

HRESULT CFrameChannel::OpenChannel() {
    const HRESULT opened = OpenBackingFile();
    if (opened != S_OK) return opened;
    if (m_mapping.IsOpen() || m_view.Get()) return S_OK;
    // The file may have been opened under an earlier name.
    if (!HasChannelBaseName(m_name.get())) return kInvalidNameResult;

    const CAnsiString base = ChannelBaseName(m_name.get());
    if (!base.Data()) return E_OUTOFMEMORY;
    const CAnsiString mappingName = MakeMappingName(base.Data());
    if (!mappingName.Data()) return E_OUTOFMEMORY;

    const HANDLE mapping =
        CreateFileMappingA(m_file.Get(), nullptr, PAGE_READWRITE, 0, m_writer.RegionSize(), mappingName.Data());
    if (!mapping) return HResultFromLastError();
    m_mapping.Reset(mapping);

    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) return HResultFromLastError();
    m_view.Reset(view);

    // A mapping of this name that already existed keeps its own size, so the
    // writer is bounded by the view actually mapped, not by the size asked for.
    MEMORY_BASIC_INFORMATION info;
    const SIZE_T viewSize = VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
    m_writer.AttachView(static_cast<BYTE*>(view), viewSize);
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
