/*
 * Resolves the built module's path and converts it to the ANSI code page for comparison with
 * narrow strings.
 */
#include "modulefile.h"

#include "buildtreepath.h"

std::wstring ModulePath() { return BuildTreePath(TAVRIN_MODULE_PATH); }

std::string ModulePathAnsi() {
    const std::wstring wide = ModulePath();
    char buffer[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}
