/*
 * Both overloads draw from one interlocked counter, so calls on different threads, wide or narrow,
 * get different numbers within the process.
 */
#include "uniquename.h"

#include <windows.h>

namespace {

volatile LONG g_nameCounter = 0;

}  // namespace

std::wstring UniqueName(const wchar_t* tag) {
    return std::wstring(tag) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&g_nameCounter));
}

std::string UniqueName(const char* tag) {
    return std::string(tag) + "_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(InterlockedIncrement(&g_nameCounter));
}
