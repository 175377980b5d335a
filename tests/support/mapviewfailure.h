#pragma once
// Makes MapViewOfFile fail for the code linked into this test program, as it
// does when no range of the address space can hold the view: a failure that
// a test can bring about alike in 32 and 64 bits.

#include <windows.h>

class CMapViewFailure {
public:
    // From now on every MapViewOfFile of this program fails with
    // ERROR_NOT_ENOUGH_MEMORY; Active() tells whether the import was found.
    CMapViewFailure();
    // Restores the import.
    ~CMapViewFailure();
    CMapViewFailure(const CMapViewFailure&) = delete;
    CMapViewFailure& operator=(const CMapViewFailure&) = delete;

    bool Active() const { return m_original != nullptr; }

private:
    void* m_original = nullptr;
};
