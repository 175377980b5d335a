#pragma once
// Redirects a module's imported functions by rewriting its import address
// table: every call the module makes through the import goes to the hook.

#include <windows.h>

// Points each import of `function` (by name, from any DLL) of `module` to
// `hook`. Stores the previous target in *original (once, from the first entry
// found) and returns the number of entries rewritten.
int PatchImport(HMODULE module, const char* function, void* hook, void** original);
