#include "channelclaim.h"

#include <cstring>
#include <utility>

#include "channelnames.h"
#include "win32result.h"

namespace {

// What the failure to make or open the claim's mutex means: a holder lives
// when the name is taken, by a mutex or by an object of another type
// (ERROR_INVALID_HANDLE), or by one this process may not open.
HRESULT ClaimFailure(DWORD error) {
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
        return kChannelBusyResult;
    default:
        return HResultFromWin32Code(error);
    }
}

}  // namespace

HRESULT CChannelClaim::Test(const char* baseName) {
    const CAnsiString name = MakeClaimName(baseName);
    if (!name.Data()) return E_OUTOFMEMORY;
    CKernelHandle mutex;
    mutex.Reset(OpenMutexA(SYNCHRONIZE, FALSE, name.Data()));
    if (mutex.IsOpen()) return kChannelBusyResult;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? S_OK : ClaimFailure(error);
}

HRESULT CChannelClaim::Take(const char* baseName) {
    Release();
    CAnsiString base(baseName);
    const CAnsiString name = MakeClaimName(baseName);
    if (!base.Data() || !name.Data()) return E_OUTOFMEMORY;
    CKernelHandle mutex;
    mutex.Reset(CreateMutexA(nullptr, FALSE, name.Data()));
    const DWORD error = GetLastError();
    if (!mutex.IsOpen()) return ClaimFailure(error);
    if (error == ERROR_ALREADY_EXISTS) return kChannelBusyResult;
    m_mutex.Swap(mutex);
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
