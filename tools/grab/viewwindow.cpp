/*
 * Shows pictures in a window that has a thread and message loop of its own, so the caller's thread
 * can work without pumping messages. Open starts the thread and waits until the window exists or
 * has failed. Show and SetTitle leave their data in fields guarded by m_lock and call Notify,
 * which posts one message; the window's thread then picks up the title and repaints. The thread
 * ends when the user closes the window, which the owner is told of, or when Close asks for it,
 * which it is not.
 */
#include "viewwindow.h"

#include <utility>

#include "errortext.h"
#include "letterbox.h"
#include "scopedhandle.h"
#include "windowdpi.h"

namespace {

const wchar_t kClassName[] = L"TavrinGrabView";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// A picture or a title waits in the shared fields.
constexpr UINT kNotifyMessage = WM_APP;
// Close() wants the window gone, with nothing told to the owner.
constexpr UINT kDestroyMessage = WM_APP + 1;

// Bytes per row of a 24-bit bitmap: rows are padded to whole DWORDs.
LONG BitmapRowBytes(LONG width) { return (width * 3 + 3) & ~3; }

}  // namespace

HRESULT CViewWindow::Open(const std::wstring& title, LONG width, LONG height,
                          CViewWindowEvents& events, std::string& error) {
    // Ends an earlier window's thread first: assigning to a std::thread that is still joinable
    // terminates the program.
    Close();
    // Kept by address and called on the window's thread, so events must live until that thread has
    // been joined.
    m_events = &events;
    m_window = nullptr;
    m_openError.clear();
    CKernelHandle ready;
    ready.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready.IsOpen()) {
        error = "cannot create an event for the view window: " + DescribeWin32Error(GetLastError());
        return E_FAIL;
    }
    const HANDLE readyHandle = ready.Get();
    // The lambda holds copies of the title and sizes, because the thread runs on after Open has
    // returned and its arguments may be gone.
    m_thread = std::thread([this, title, width, height, readyHandle] {
        RunThread(title, width, height, readyHandle);
    });
    // RunThread sets m_window or m_openError before it signals, so both can be read here without
    // the lock.
    WaitForSingleObject(readyHandle, INFINITE);
    if (!m_window) {
        m_thread.join();
        error = m_openError;
        return E_FAIL;
    }
    return S_OK;
}

void CViewWindow::RunThread(const std::wstring& title, LONG width, LONG height, HANDLE ready) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    // The class stays registered after a window closes, so a second Open finds it there already;
    // that is no failure.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        m_openError = "cannot register the view window's class: " + DescribeWin32Error(GetLastError());
        SetEvent(ready);
        return;
    }

    // Made hidden, and sized once the monitor it is on is known.
    const HWND window = CreateWindowExW(0, kClassName, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!window) {
        // No code at all when there is no display to show a window on (under
        // Wine: DISPLAY unset, or no X server there).
        const DWORD code = GetLastError();
        m_openError = "cannot create the view window: " +
                      (code != 0 ? DescribeWin32Error(code) : std::string("no display to show it on"));
        SetEvent(ready);
        return;
    }
    FitWindow(window, width, height);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
    // Must come before SetEvent: Open takes a null m_window for a failure.
    m_window = window;
    SetEvent(ready);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; either ends the loop and with it the
    // thread.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void CViewWindow::FitWindow(HWND window, LONG width, LONG height) {
    // The picture's own size at the monitor's scale (a 320x240 picture takes
    // 640x480 pixels at 200 %), or the largest that fits nine tenths of the
    // monitor's work area with the same aspect.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    // Stands in for the work area if GetMonitorInfoW fails and leaves the structure as it was.
    monitor.rcWork = {0, 0, 1024, 768};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    const UINT dpi = WindowDpi(window);
    // At 192 dpi a width of 320 becomes 320 * 192 / 96 = 640.
    const LONG scaledWidth = MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    const LONG scaledHeight = MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    // A work area of 1920x1040 leaves room for 1728x936, so a picture 1920 pixels wide is scaled
    // down.
    const LONG roomWidth = (work.right - work.left) * 9 / 10;
    const LONG roomHeight = (work.bottom - work.top) * 9 / 10;
    RECT frame = {0, 0, scaledWidth, scaledHeight};
    if (scaledWidth > roomWidth || scaledHeight > roomHeight) {
        const RECT fitted = LetterboxRect(roomWidth, roomHeight, width, height);
        frame.right = fitted.right - fitted.left;
        frame.bottom = fitted.bottom - fitted.top;
    }
    AdjustWindowRectForDpi(frame, kStyle, dpi);
    // The adjusted frame may start at negative coordinates, so only its differences are used; the
    // window itself goes to the work area's top left corner.
    SetWindowPos(window, nullptr, work.left, work.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK CViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // CreateWindowExW hands over its last argument, the CViewWindow, with this message. Storing it
    // in the window lets the static procedure find its object from then on.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when no object is stored yet; they get the default
    // handling.
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(window, message, wParam, lParam);
}

LRESULT CViewWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kNotifyMessage: {
        std::wstring title;
        bool titleChanged = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Cleared under the same lock that guards the picture and title, so a change made
            // after this point posts a new message instead of being missed.
            m_notified = false;
            titleChanged = std::exchange(m_titleChanged, false);
            if (titleChanged) title = m_title;
        }
        // Done after the lock is released, so that a thread in Show or SetTitle need not wait for
        // the title bar.
        if (titleChanged) SetWindowTextW(window, title.c_str());
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // Paint covers every pixel
    case WM_DPICHANGED: {
        // On a monitor of another scale: the rectangle the system suggests
        // keeps the window's size as the user sees it.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // Sends WM_DESTROY before it returns, which posts the quit message; the loop therefore
        // ends soon after the owner has been told.
        DestroyWindow(window);
        m_events->OnWindowClosed();
        return 0;
    case kDestroyMessage:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CViewWindow::Paint(HWND window) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Until the first Show there is no picture, and the whole client area is filled black
        // below.
        if (m_bitsWidth > 0) {
            // A client rectangle starts at 0,0, so right and bottom are its width and height.
            const RECT picture = LetterboxRect(client.right, client.bottom, m_bitsWidth, m_bitsHeight);
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof(info.bmiHeader);
            info.bmiHeader.biWidth = m_bitsWidth;
            info.bmiHeader.biHeight = -m_bitsHeight;  // top row first
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, picture.left, picture.top, picture.right - picture.left,
                          picture.bottom - picture.top, 0, 0, m_bitsWidth, m_bitsHeight,
                          m_bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
            // Takes the picture out of the area that can be drawn on, so the black fill below
            // reaches only the bars around it. Filling everything first would make the picture
            // flicker.
            ExcludeClipRect(dc, picture.left, picture.top, picture.right, picture.bottom);
        }
    }
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
}

void CViewWindow::Show(const TavrinFrame& frame) {
    const LONG width = frame.width;
    const LONG height = frame.height;
    // Rows must match what StretchDIBits expects: a width of 5 gives 15 bytes, padded to 16.
    const LONG bitmapRowBytes = BitmapRowBytes(width);
    uint64_t bytes = 0;
    // A frame whose converted size cannot be had is dropped, and the previous picture stays.
    if (TavrinGetConvertedBytes(&frame, TAVRIN_FORMAT_BGR24, bitmapRowBytes, &bytes) != TAVRIN_OK) return;
    // Only Show uses m_spare, so the slow conversion runs without the lock and painting can go on
    // meanwhile. The swap below then takes hardly any time and leaves the old buffer here for the
    // next frame.
    m_spare.resize(static_cast<size_t>(bytes));
    TavrinConvertFrame(&frame, TAVRIN_FORMAT_BGR24, m_spare.data(), bitmapRowBytes, bytes);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bits.swap(m_spare);
        m_bitsWidth = width;
        m_bitsHeight = height;
    }
    // Called after the block has released m_lock: Notify takes it again, and a std::mutex cannot
    // be locked twice by one thread.
    Notify();
}

void CViewWindow::SetTitle(const std::wstring& title) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_title = title;
        m_titleChanged = true;
    }
    Notify();
}

void CViewWindow::Notify() {
    std::lock_guard<std::mutex> hold(m_lock);
    // One message waiting is enough, since its handler takes the latest picture and title. Frames
    // that come faster than the window paints replace each other and do not pile up in the queue.
    if (m_notified || !m_window) return;
    // If posting fails, m_notified stays false and the next change tries again.
    m_notified = PostMessageW(m_window, kNotifyMessage, 0, 0) != FALSE;
}

// Must not be called on the window's own thread, for instance from OnWindowClosed, because a
// thread cannot join itself. A call without a running thread, such as a second one, does nothing.
void CViewWindow::Close() {
    if (!m_thread.joinable()) return;
    // Fails harmlessly when the user has closed the window and its thread is ending.
    PostMessageW(m_window, kDestroyMessage, 0, 0);
    m_thread.join();
}
