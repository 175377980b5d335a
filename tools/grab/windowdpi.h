// The display scale of a window, for a program that declares itself aware
// of it (its manifest): the window's own DPI where Windows has the calls for
// it (Windows 10 1607 and later), the system's before that. They are looked
// up at run time, so that the program still starts on Windows 7.
#pragma once

#include <windows.h>

// Dots per inch of window's monitor; 96 is 100 %.
UINT WindowDpi(HWND window);

// Grows rect, a client area, to the window around it with style at dpi.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, UINT dpi);
