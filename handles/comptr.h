#pragma once
// Owning pointer to a COM interface: releases its reference when it goes.

#include <windows.h>
#include <unknwn.h>

template <class T>
class CInterfacePtr {
public:
    CInterfacePtr() = default;
    // Takes over a reference the caller already holds.
    explicit CInterfacePtr(T* p) : m_p(p) {}
    CInterfacePtr(const CInterfacePtr&) = delete;
    CInterfacePtr& operator=(const CInterfacePtr&) = delete;
    ~CInterfacePtr() { Release(); }

    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out parameters: drops the held reference first.
    T** operator&() {
        Release();
        return &m_p;
    }
    void** PPV() { return reinterpret_cast<void**>(operator&()); }

    void Release() {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    // Hands the reference over to the caller.
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};
