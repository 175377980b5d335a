// The live view's window: shows the latest frame scaled to the window with
// its aspect ratio kept, black bars where the picture does not reach (GDI,
// StretchDIBits of a 24-bit top-down bitmap), in the pixels of its monitor
// (the program is aware of the display's scale, see windowdpi.h). The
// window has a thread and a message loop of its own, so that it stays
// responsive while the caller blocks on the next frame.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tavrinconsumer.h"

// What the window tells its owner, on the window's thread.
class CViewWindowEvents {
public:
    virtual ~CViewWindowEvents() = default;
    // The user closed the window; the window is gone.
    virtual void OnWindowClosed() = 0;
};

class CViewWindow {
public:
    CViewWindow() = default;
    ~CViewWindow() { Close(); }
    CViewWindow(const CViewWindow&) = delete;
    CViewWindow& operator=(const CViewWindow&) = delete;

    // Opens the window with title, its client area sized for a picture of
    // width x height at its monitor's scale (smaller if the monitor is), and
    // returns once it is shown.
    HRESULT Open(const std::wstring& title, LONG width, LONG height, CViewWindowEvents& events,
                 std::string& error);

    // Converts a frame read from the channel and shows it from now on.
    void Show(const TavrinFrame& frame);
    void SetTitle(const std::wstring& title);

    // Closes the window if it is still open and ends its thread.
    void Close();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The window's thread: makes and shows the window, signals ready, then
    // serves its messages until it is destroyed.
    void RunThread(const std::wstring& title, LONG width, LONG height, HANDLE ready);
    // Sizes the hidden window for a picture of width x height on its monitor.
    static void FitWindow(HWND window, LONG width, LONG height);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HWND window);
    // Tells the window's thread that a picture or a title is waiting.
    void Notify();

    CViewWindowEvents* m_events = nullptr;
    std::thread m_thread;
    // Set by the window's thread before Open returns and kept after the
    // window is gone: posting to it then fails harmlessly.
    HWND m_window = nullptr;
    std::string m_openError;
    std::vector<BYTE> m_spare;  // the caller's next picture, converted outside the lock

    // Shared between the caller and the window's thread.
    std::mutex m_lock;
    std::vector<BYTE> m_bits;  // the shown picture: 24-bit rows padded to DWORDs, top row first
    LONG m_bitsWidth = 0;
    LONG m_bitsHeight = 0;
    std::wstring m_title;
    bool m_titleChanged = false;
    bool m_notified = false;
};
