// What the grabbing process and its reader share besides the channel, by
// handles the reader inherits, so that no other process can open them by
// name: the count of frames the reader has written whole, which is what a
// run that stops keeps (the folder may hold an earlier run's frames), and the
// event that asks the reader to end its grab as after its last frame.
#pragma once

#include <windows.h>

#include <string>

#include "scopedhandle.h"

class CReaderShare {
public:
    // The grabbing process: makes the count and the event, both inheritable.
    HRESULT Create(std::string& error);
    // The reader: takes the handles it inherited, as Handles gave them.
    HRESULT Open(ULONG_PTR count, ULONG_PTR stop, std::string& error);
    // The two handles' values, for the reader's command line.
    std::wstring Handles() const;

    void SetFramesWritten(unsigned long frames);
    unsigned long FramesWritten() const;

    // Asks the reader to end its grab; StopHandle is signalled from then on.
    void RequestStop() { SetEvent(m_stop.Get()); }
    HANDLE StopHandle() const { return m_stop.Get(); }

private:
    HRESULT MapCount(std::string& error);

    CKernelHandle m_section;
    CKernelHandle m_stop;
    CMappedView m_view;
};
