#include "letterbox.h"

RECT LetterboxRect(LONG clientWidth, LONG clientHeight, LONG pictureWidth, LONG pictureHeight) {
    RECT rect = {0, 0, 0, 0};
    if (clientWidth <= 0 || clientHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return rect;
    }
    // Cross products in 64 bits: which side limits the scale, and the other
    // side rounded to the nearest pixel.
    const long long cw = clientWidth, ch = clientHeight, pw = pictureWidth, ph = pictureHeight;
    LONG width = clientWidth, height = clientHeight;
    if (cw * ph <= ch * pw) {
        height = static_cast<LONG>((cw * ph + pw / 2) / pw);
    } else {
        width = static_cast<LONG>((ch * pw + ph / 2) / ph);
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    rect.left = (clientWidth - width) / 2;
    rect.top = (clientHeight - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}
