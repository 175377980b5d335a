#include "grapheventqueue.h"

namespace {

// One event within timeoutMs; false when none came.
bool NextEvent(IMediaEventEx* pEvents, DWORD timeoutMs, long* pCode, LONG_PTR* pParam1) {
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (pEvents->GetEvent(&code, &p1, &p2, static_cast<long>(timeoutMs)) != S_OK) return false;
    *pCode = code;
    *pParam1 = p1;
    pEvents->FreeEventParams(code, p1, p2);
    return true;
}

}  // namespace

bool WaitForGraphEvent(IMediaEventEx* pEvents, long code, DWORD timeoutMs, LONG_PTR* pParam1) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        long got = 0;
        LONG_PTR p1 = 0;
        if (NextEvent(pEvents, left, &got, &p1)) {
            if (got != code) continue;
            if (pParam1) *pParam1 = p1;
            return true;
        }
        if (left == 0) return false;
        // Wine's queue answers E_ABORT at once, without waiting, after it
        // has been emptied; keep asking until the time is up.
        Sleep(1);
    }
}

std::vector<long> TakeGraphEvents(IMediaEventEx* pEvents) {
    std::vector<long> codes;
    long code = 0;
    LONG_PTR p1 = 0;
    while (NextEvent(pEvents, 0, &code, &p1)) codes.push_back(code);
    return codes;
}

int CountGraphEvents(IMediaEventEx* pEvents, long code) {
    int count = 0;
    for (const long got : TakeGraphEvents(pEvents)) count += got == code;
    return count;
}
