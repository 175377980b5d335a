#pragma once
// The built Tavrin.ax: its path in Windows form; loaded, it is a
// CLoadedModule (loadedmodule.h).

#include <windows.h>
#include <string>

#include "loadedmodule.h"
#include "tavrinclsid.h"

// The build tree's path of the module (buildtreepath.h).
std::wstring ModulePath();
