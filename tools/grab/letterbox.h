// Where a picture goes in a window when it is scaled to fit and keeps its
// aspect ratio: as large as the window allows, centred, with bars on the
// two sides it does not fill.
#pragma once

#include <windows.h>

// The picture's rectangle inside a client area of clientWidth x clientHeight,
// for a picture of pictureWidth x pictureHeight square pixels. Empty (all 0)
// when either side of either is not positive.
RECT LetterboxRect(LONG clientWidth, LONG clientHeight, LONG pictureWidth, LONG pictureHeight);
