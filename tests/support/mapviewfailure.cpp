/*
 * Swaps the running executable's MapViewOfFile import for a stub that fails, and on destruction
 * puts back the pointer kept in m_original.
 */
#include "mapviewfailure.h"

#include "importpatch.h"

namespace {

LPVOID WINAPI FailMapViewOfFile(HANDLE, DWORD, DWORD, DWORD, SIZE_T) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

}  // namespace

CMapViewFailure::CMapViewFailure() {
    PatchImport(GetModuleHandleW(nullptr), "MapViewOfFile", reinterpret_cast<void*>(&FailMapViewOfFile), &m_original);
}

CMapViewFailure::~CMapViewFailure() {
    if (m_original) PatchImport(GetModuleHandleW(nullptr), "MapViewOfFile", m_original, nullptr);
}
