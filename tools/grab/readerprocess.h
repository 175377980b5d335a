// --reader-process: the reading side of the channel in a second process, the
// same program started again with internal arguments. The second process
// opens the events and the mapping by name, as a consumer in another process
// would, grabs the frames and writes the PNG files; the first one keeps the
// graph running until it ends.
#pragma once

#include <windows.h>

#include <string>

#include "grabopts.h"
#include "readershare.h"
#include "scopedhandle.h"
#include "tavrinconsumer.h"

class CReaderProcess {
public:
    CReaderProcess() = default;
    // Ends a process still running.
    ~CReaderProcess();
    CReaderProcess(const CReaderProcess&) = delete;
    CReaderProcess& operator=(const CReaderProcess&) = delete;

    // Starts the reader for the channel baseName, whose frames have layout.
    // advanceEventName, when not empty, is signalled after every request, and
    // the reader then waits for the event AdvancedEventName names before it
    // goes on. The reader inherits share's handles.
    HRESULT Start(const CGrabOptions& options, const std::string& baseName,
                  const TavrinLayout& layout, const std::wstring& outDir,
                  const std::string& advanceEventName, const CReaderShare& share, std::string& error);

    // Signalled when the process has ended.
    HANDLE Handle() const { return m_process.Get(); }
    // The exit status of an ended process.
    DWORD ExitCode() const;
    // Ends the process and waits for it.
    void Terminate();

private:
    CKernelHandle m_process;
    CKernelHandle m_job;  // ends the reader with this process, whatever way it ends
};

// The event the grabbing process signals once it has let the frame asked for
// come (CFrameFeed::Advance): a file's segment may hold further frames, which
// must not answer the reader's next request.
std::string AdvancedEventName(const std::string& advanceEventName);

// The reader's side: runs in the second process; returns the exit status.
int RunReaderChild(const CGrabOptions& options);

// Quotes one argument for CreateProcess so that CommandLineToArgvW gives it back.
std::wstring QuoteArgument(const std::wstring& argument);
