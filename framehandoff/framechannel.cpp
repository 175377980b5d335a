// rand_s, the CRT's draw from the system's random number generator, is
// declared only on request, before the first header that includes stdlib.h.
#define _CRT_RAND_S
#include "framechannel.h"

#include <stdlib.h>

#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "channelnames.h"

CFrameChannel::CFrameChannel() = default;

CFrameChannel::~CFrameChannel() = default;

HRESULT CFrameChannel::CopyName(LPCWSTR name, std::unique_ptr<WCHAR[]>* pCopy, CAnsiString* pBase) {
    if (!name) return E_POINTER;
    const size_t units = wcslen(name) + 1;
    std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[units]);
    if (!copy) return E_OUTOFMEMORY;
    wmemcpy(copy.get(), name, units);
    CAnsiString base;
    // A name without base name is held all the same; it opens nothing.
    if (ChannelBaseName(copy.get(), &base) == E_OUTOFMEMORY) return E_OUTOFMEMORY;
    *pCopy = std::move(copy);
    *pBase = std::move(base);
    return S_OK;
}

HRESULT CFrameChannel::SetChannelName(LPCWSTR name) {
    // Copied before the old name goes, so name may be ChannelName() itself.
    std::unique_ptr<WCHAR[]> copy;
    CAnsiString base;
    const HRESULT copied = CopyName(name, &copy, &base);
    if (FAILED(copied)) return copied;
    m_name = std::move(copy);
    m_baseName = std::move(base);
    return S_OK;
}

HRESULT CFrameChannel::Rename(LPCWSTR name, bool reopen, bool* pRenamed) {
    *pRenamed = false;
    std::unique_ptr<WCHAR[]> copy;
    CAnsiString base;
    HRESULT hr = CopyName(name, &copy, &base);
    if (hr != S_OK) return hr;
    CChannelClaim claim;
    hr = CheckClaim(base.Data(), reopen, &claim);
    if (hr != S_OK) return hr;
    hr = CloseRegion();
    if (FAILED(hr)) return hr;
    KeepClaim(claim, base.Data(), reopen);
    ReplaceName(std::move(copy), std::move(base));
    *pRenamed = true;
    return ProbeBackingFile();
}

HRESULT CFrameChannel::CheckClaim(const char* baseName, bool reopen, CChannelClaim* pClaim) const {
    // A name without base name claims nothing; its probe gives
    // kInvalidNameResult.
    if (!baseName || m_claim.IsFor(baseName)) return S_OK;
    // Only a sink that opens the channel again needs the claim; taken before
    // anything changes, so that no other sink comes in between. Any failure
    // but a holder is the opening's to report.
    const HRESULT claimed = reopen ? pClaim->Take(baseName) : CChannelClaim::Test(baseName);
    return claimed == kChannelBusyResult ? claimed : S_OK;
}

void CFrameChannel::KeepClaim(CChannelClaim& taken, const char* baseName, bool reopen) {
    // The old claim goes with taken.
    if (taken.IsHeld()) {
        m_claim.Swap(taken);
    } else if (!reopen || !m_claim.IsFor(baseName)) {
        m_claim.Release();
    }
}

void CFrameChannel::ReplaceName(std::unique_ptr<WCHAR[]> name, CAnsiString baseName) {
    if (IsChannelName(name.get())) return;
    // The old name's file is gone as it would be with the sink.
    DeleteBackingFile();
    m_name = std::move(name);
    m_baseName = std::move(baseName);
}

HRESULT CFrameChannel::ProbeBackingFile() {
    const HRESULT hr = OpenBackingFile();
    CloseBackingFile();
    return hr;
}

bool CFrameChannel::IsChannelName(LPCWSTR name) const {
    return name && m_name && wcscmp(name, m_name.get()) == 0;
}

HRESULT CFrameChannel::NameRefusal() const {
    char path[MAX_PATH];
    return MakeNamePath(path);
}

HRESULT CFrameChannel::MakeNamePath(char (&path)[MAX_PATH]) const {
    if (!m_name) return kInvalidNameResult;
    // Never a look-alike path: the file it names is not the channel's.
    const HRESULT converted = ConvertExactForm(CP_ACP, m_name.get(), path, MAX_PATH);
    if (converted == kLostCharactersResult) return converted;
    // Too long; memory runs short only for a form that does not fit either.
    if (converted != S_OK) return kNameTooLongRefusal;
    return m_baseName.Data() ? S_OK : kInvalidNameRefusal;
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

HRESULT CFrameChannel::OpenChannel(DWORD regionSize) {
    if (m_view.Get()) return OpenBackingFile();
    char path[MAX_PATH];
    if (!MakeBackingFilePath(path)) return kInvalidNameResult;
    if (!m_claim.IsFor(m_baseName.Data())) {
        const HRESULT claimed = m_claim.Take(m_baseName.Data());
        if (claimed != S_OK) return claimed;
    }
    const HRESULT mapped = MapRegion(regionSize);
    if (mapped != S_OK) m_claim.Release();
    return mapped;
}

HRESULT CFrameChannel::MapRegion(DWORD regionSize) {
    const HRESULT opened = OpenBackingFile();
    if (opened != S_OK) return opened;

    const CAnsiString mappingName = MakeMappingName(m_baseName.Data());
    if (!mappingName.Data()) return E_OUTOFMEMORY;

    // A file that could not be emptied lies under a section that a
    // consumer's view keeps alive, as large as the file, since only a mapping
    // grows it: a larger region is refused before the file grows.
    if (!m_fileFresh) {
        LARGE_INTEGER fileSize = {};
        if (!GetFileSizeEx(m_file.Get(), &fileSize)) return HResultFromLastError();
        if (fileSize.QuadPart < regionSize) return RefuseSection(kRegionTooSmallResult);
    }

    const HANDLE mapping = CreateFileMappingA(m_file.Get(), nullptr, PAGE_READWRITE, 0, regionSize, mappingName.Data());
    const DWORD created = GetLastError();
    if (!mapping) {
        const HRESULT failed = HResultFromWin32Code(created);
        ShrinkFreshFile();
        return failed;
    }
    m_mapping.Reset(mapping);
    // A section of the name that lived already may lie over any pages; over
    // a file that was just emptied it lies over none of the file's.
    const bool existed = created == ERROR_ALREADY_EXISTS;
    if (existed && m_fileFresh) return RefuseSection(kMappingTakenResult);

    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        const HRESULT failed = HResultFromLastError();
        m_mapping.Close();
        ShrinkFreshFile();
        return failed;
    }
    m_view.Reset(view);
    // Whoever made the section and whatever its file holds, frames go only
    // where the view reaches, and it must hold the whole region.
    if (m_view.QuerySize() < regionSize) return RefuseSection(kRegionTooSmallResult);
    if (existed) {
        const HRESULT over = CheckViewOverFile(regionSize);
        if (over != S_OK) return RefuseSection(over);
    }
    m_viewSize = regionSize;
    return S_OK;
}

HRESULT CFrameChannel::CheckViewOverFile(DWORD regionSize) const {
    // The region's last bytes, which a frame reaches only when its format's
    // sample size is smaller than its picture, and which are put back.
    const DWORD offset = regionSize - sizeof(DWORD);
    DWORD saved = 0;
    if (!ReadFileWord(offset, &saved)) return HResultFromLastError();
    unsigned int random = 0;
    if (rand_s(&random) != 0) return kMappingTakenResult;
    // Never the bytes there already, which a copy of the file would hold too.
    const DWORD token = saved ^ (random | 1u);
    if (!WriteFileWord(offset, token)) return HResultFromLastError();
    DWORD seen = 0;
    std::memcpy(&seen, static_cast<const BYTE*>(m_view.Get()) + offset, sizeof seen);
    if (!WriteFileWord(offset, saved)) return HResultFromLastError();
    return seen == token ? S_OK : kMappingTakenResult;
}

bool CFrameChannel::ReadFileWord(DWORD offset, DWORD* pWord) const {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD read = 0;
    if (!ReadFile(m_file.Get(), pWord, sizeof *pWord, &read, &at)) return false;
    if (read == sizeof *pWord) return true;
    SetLastError(ERROR_HANDLE_EOF);
    return false;
}

bool CFrameChannel::WriteFileWord(DWORD offset, DWORD word) const {
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD written = 0;
    if (!WriteFile(m_file.Get(), &word, sizeof word, &written, &at)) return false;
    if (written == sizeof word) return true;
    SetLastError(ERROR_WRITE_FAULT);
    return false;
}

HRESULT CFrameChannel::RefuseSection(HRESULT refusal) {
    m_view.Reset(nullptr);
    m_mapping.Close();
    ShrinkFreshFile();
    // Made anew by the next opening, empty once the section has gone.
    CloseBackingFile();
    return refusal;
}

HRESULT CFrameChannel::CloseRegion() {
    if (m_view.Get()) {
        if (!m_view.Unmap()) return HResultFromLastError();
        m_viewSize = 0;
    }
    m_mapping.Close();
    CloseBackingFile();
    return S_OK;
}

HRESULT CFrameChannel::CloseChannel() {
    const HRESULT closed = CloseRegion();
    if (closed == S_OK) m_claim.Release();
    return closed;
}

void CFrameChannel::Discard() {
    CloseChannel();
    DeleteBackingFile();
}
