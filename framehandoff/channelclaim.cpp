/*
 * Holds a base name for one sink through the mere existence of a named mutex, whose handle is kept
 * together with the name it stands for.
 */
#include "channelclaim.h"

#include <cstring>
#include <utility>

#include "channelnames.h"
#include "win32result.h"

HRESULT CChannelClaim::Take(const char* baseName) {
    Release();
    CAnsiString base(baseName);
    const CAnsiString name = MakeClaimName(baseName);
    if (!base.Data() || !name.Data()) return E_OUTOFMEMORY;
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.Data());
    // Read at once, since an existing mutex also yields a valid handle and only the last error
    // tells the difference.
    const DWORD error = GetLastError();
    if (!mutex) {
        return error == ERROR_FILENAME_EXCED_RANGE ? HResultFromWin32Code(error) : kChannelBusyResult;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        // Keeping this handle would keep the other sink's mutex alive after that sink had gone.
        CloseHandle(mutex);
        return kChannelBusyResult;
    }
    m_mutex.Reset(mutex);
    m_baseName = std::move(base);
    return S_OK;
}

void CChannelClaim::Release() {
    m_mutex.Close();
    m_baseName = CAnsiString();
}

bool CChannelClaim::IsFor(const char* baseName) const {
    return IsHeld() && baseName && std::strcmp(m_baseName.Data(), baseName) == 0;
}

void CChannelClaim::Swap(CChannelClaim& other) {
    m_mutex.Swap(other.m_mutex);
    std::swap(m_baseName, other.m_baseName);
}
