/*
 * Keeps a frame count in a small section of shared memory, next to a stop event, for two processes
 * that reach both through inherited handles. One side calls Create and passes on the text Handles
 * gives; the other hands the two numbers to Open. Both paths end in MapCount, and the count is
 * then read and written with interlocked operations on the same LONG.
 */
#include "readershare.h"

#include <cwchar>

#include "errortext.h"

HRESULT CReaderShare::Create(std::string& error) {
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    m_section.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, sizeof(LONG), nullptr));
    // A section that failed leaves the event unmade, so the one test of m_stop below catches
    // either failure.
    if (m_section.IsOpen()) m_stop.Reset(CreateEventW(&inherited, TRUE, FALSE, nullptr));
    if (!m_stop.IsOpen()) {
        const DWORD code = GetLastError();
        error = "cannot make what the reader process shares: " + DescribeWin32Error(code);
        return HRESULT_FROM_WIN32(code);
    }
    return MapCount(error);
}

HRESULT CReaderShare::Open(ULONG_PTR count, ULONG_PTR stop, std::string& error) {
    m_section.Reset(reinterpret_cast<HANDLE>(count));
    m_stop.Reset(reinterpret_cast<HANDLE>(stop));
    return MapCount(error);
}

HRESULT CReaderShare::MapCount(std::string& error) {
    m_view.Reset(MapViewOfFile(m_section.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    if (!m_view.Get()) {
        const DWORD code = GetLastError();
        error = "cannot map the reader process's frame count: " + DescribeWin32Error(code);
        return HRESULT_FROM_WIN32(code);
    }
    return S_OK;
}

std::wstring CReaderShare::Handles() const {
    wchar_t text[48];
    // Windows handles have 32 significant bits even in a 64-bit process, so the cast to unsigned
    // long loses nothing.
    swprintf(text, ARRAYSIZE(text), L"%lu,%lu", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(m_section.Get())),
             static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(m_stop.Get())));
    return text;
}

void CReaderShare::SetFramesWritten(unsigned long frames) {
    if (m_view.Get()) InterlockedExchange(static_cast<LONG*>(m_view.Get()), static_cast<LONG>(frames));
}

unsigned long CReaderShare::FramesWritten() const {
    if (!m_view.Get()) return 0;
    // Swapping 0 for 0 changes nothing: this is an atomic read.
    return static_cast<unsigned long>(InterlockedCompareExchange(static_cast<LONG*>(m_view.Get()), 0, 0));
}
