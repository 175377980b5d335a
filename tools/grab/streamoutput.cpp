/*
 * Writes a stream of bytes to standard output or to a new file, and can shorten or delete that
 * file afterwards. Open decides between the two and, for a file, lets RemoveEarlierFile deal with
 * what is already at the path and pick how the file is created. Write then counts what went out in
 * m_written, which Keep compares with the length to be kept. m_path stays empty for standard
 * output and after a refusal, and Keep does nothing then.
 */
#include "streamoutput.h"

#include <vector>

#include "earlieroutput.h"
#include "errortext.h"

namespace {

// How a pipe tells the writer that its reader has closed it: a Windows pipe
// without a reader, one that is closing, or a Unix pipe under Wine.
bool IsClosedPipe(DWORD code) {
    return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

HRESULT CStreamOutput::Open(const std::wstring& path, bool overwrite, std::string& error) {
    m_standard = path == L"-";
    if (m_standard) {
        m_name = "standard output";
        m_standardHandle = GetStdHandle(STD_OUTPUT_HANDLE);
        if (!m_standardHandle || m_standardHandle == INVALID_HANDLE_VALUE) {
            error = "there is no standard output to write the stream to";
            return E_HANDLE;
        }
        // A console, not any character device: NUL takes a stream.
        DWORD mode = 0;
        if (GetConsoleMode(m_standardHandle, &mode)) {
            error = "standard output is a console: pipe the stream into a program, or give a file";
            return E_INVALIDARG;
        }
        return S_OK;
    }
    m_path = path;
    m_name = NarrowText(path.c_str());
    // CREATE_NEW makes creation fail if something appears at the path after the check; only an
    // empty file found there turns this into CREATE_ALWAYS.
    DWORD disposition = CREATE_NEW;
    const HRESULT hr = RemoveEarlierFile(overwrite, disposition, error);
    if (FAILED(hr)) {
        // Keep(0) deletes the file m_path names, so a refused path is forgotten here; otherwise
        // the earlier file would go.
        m_path.clear();
        return hr;
    }
    m_file.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file.IsOpen()) {
        const DWORD code = GetLastError();
        error = "cannot create " + m_name + ": " + DescribeWin32Error(code);
        return HRESULT_FROM_WIN32(code);
    }
    return S_OK;
}

HRESULT CStreamOutput::RemoveEarlierFile(bool overwrite, DWORD& disposition, std::string& error) {
    WIN32_FILE_ATTRIBUTE_DATA existing = {};
    // No attributes usually means no file. If something is there after all, CREATE_NEW still
    // refuses to replace it.
    if (!GetFileAttributesExW(m_path.c_str(), GetFileExInfoStandard, &existing)) return S_OK;
    if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = "cannot create " + m_name + ": it is a folder";
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    }
    // An empty file loses nothing; it is written as it is.
    if (existing.nFileSizeHigh == 0 && existing.nFileSizeLow == 0) {
        disposition = CREATE_ALWAYS;
        return S_OK;
    }
    if (!overwrite) {
        error = m_name + " already exists and holds data; pass --overwrite (or -y) to replace it, or give another file";
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
    // The path's own entry goes; the new file is then made where it was.
    std::vector<wchar_t> full(GetFullPathNameW(m_path.c_str(), 0, nullptr, nullptr) + 1);
    wchar_t* leaf = nullptr;
    const DWORD length = GetFullPathNameW(m_path.c_str(), static_cast<DWORD>(full.size()), full.data(), &leaf);
    CEarlierOutput earlier;
    CWorkingFolderEntry entry;
    const bool removed = length > 0 && length < full.size() && leaf &&
                         earlier.OpenFolder(std::wstring(full.data(), leaf)) && earlier.Hold(leaf, entry) &&
                         entry.Delete();
    if (!removed) {
        const DWORD code = GetLastError();
        error = CEarlierOutput::DescribeRefusal(m_path, code);
        return HRESULT_FROM_WIN32(code);
    }
    return S_OK;
}

HRESULT CStreamOutput::Write(const void* data, size_t bytes, std::string& error) {
    const BYTE* next = static_cast<const BYTE*>(data);
    while (bytes > 0) {
        // A pipe takes what it can at a time; so does WriteFile of a DWORD.
        const DWORD chunk = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
        DWORD written = 0;
        if (!WriteFile(Handle(), next, chunk, &written, nullptr)) {
            const DWORD code = GetLastError();
            if (IsClosedPipe(code)) {
                error = "the reader of " + m_name + " closed it";
                return kStreamClosed;
            }
            error = "cannot write to " + m_name + ": " + DescribeWin32Error(code);
            return HRESULT_FROM_WIN32(code);
        }
        // A write that succeeds but takes nothing would keep this loop going forever.
        if (written == 0) {
            error = "cannot write to " + m_name + ": nothing was taken";
            return E_FAIL;
        }
        next += written;
        bytes -= written;
        m_written += written;
    }
    return S_OK;
}

void CStreamOutput::Keep(ULONGLONG bytes) {
    if (m_standard || m_path.empty()) return;
    // The file was opened without sharing deletion, so its handle has to be closed before
    // DeleteFileW can work.
    if (bytes == 0) {
        m_file.Close();
        DeleteFileW(m_path.c_str());
        m_path.clear();
        return;
    }
    // Also keeps SetEndOfFile from lengthening the file when more is asked for than was written.
    if (bytes >= m_written) return;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(bytes);
    // With 250 bytes written in frames of 100, Keep(200) cuts off the half frame. m_written
    // changes only if the cut succeeded.
    if (SetFilePointerEx(m_file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(m_file.Get())) {
        m_written = bytes;
    }
}
