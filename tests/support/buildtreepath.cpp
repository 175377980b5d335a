/*
 * Swaps slashes for backslashes: /a/b becomes Z:\a\b, while a/b becomes a\b.
 */
#include "buildtreepath.h"

std::wstring BuildTreePath(const char* path) {
    std::wstring wide;
    for (const char* c = path; *c; ++c) wide += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
    return path[0] == '/' ? L"Z:" + wide : wide;
}
