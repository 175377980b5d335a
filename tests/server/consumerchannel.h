#pragma once
// The consumer's side of a frame channel, for streaming a frame through the
// registered module: a private working folder, the two events it creates and
// its view of the shared region.

#include <windows.h>
#include <string>

// Makes a folder of its own in the temporary folder and works in it while it
// lives, so that the relative channel name puts the backing file there.
class CWorkingFolder {
public:
    CWorkingFolder();
    ~CWorkingFolder();
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

    bool Valid() const { return m_valid; }

private:
    std::wstring m_folder;
    std::wstring m_previous;
    bool m_valid = false;
};

// The 12 bytes before the frame's rows.
struct ConsumerFrameHeader {
    LONG dataLength;
    LONG width;
    LONG height;
};

class CConsumerChannel {
public:
    // The channel name is "<tag><process id>.tmp"; the object names carry it
    // less its last four characters.
    explicit CConsumerChannel(const wchar_t* tag);
    ~CConsumerChannel();
    CConsumerChannel(const CConsumerChannel&) = delete;
    CConsumerChannel& operator=(const CConsumerChannel&) = delete;

    const std::wstring& Name() const { return m_name; }
    bool EventsCreated() const { return m_start && m_ready; }

    // Signals the start event and waits for the ready event.
    bool RequestFrame(DWORD timeoutMs);
    // Maps the region by name; null when there is no such mapping.
    const BYTE* MapRegion();

private:
    std::wstring m_name;
    std::string m_base;
    HANDLE m_start = nullptr;
    HANDLE m_ready = nullptr;
    HANDLE m_mapping = nullptr;
    const BYTE* m_view = nullptr;
};
