#pragma once
// Paths of the build tree, as CMake gives them to the test programs.

#include <string>

// path in the form Windows calls take: an absolute POSIX path of a cross
// build is reached through Wine's drive Z:, which maps the host's root.
std::wstring BuildTreePath(const char* path);
