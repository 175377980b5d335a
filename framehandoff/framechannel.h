// The file side of the frame channel: the channel name, the backing file, the
// named mapping over it and the view that frames are laid into, together with
// the frame format state of the writer.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <memory>

#include "framewriter.h"
#include "scopedhandle.h"
#include "win32result.h"

// Results: S_OK; kInvalidNameResult (the bare 123) when no usable name is held;
// a Win32 failure as HRESULT_FROM_WIN32 of its last error (win32result.h).
//
// Names: the channel name is the backing file's path, converted to CP_ACP for
// the narrow Win32 functions; the mapping is "Ox_Map" + base name
// (channelnames.h). A name shorter than 4 characters has no base name and is
// treated as no name at all (123). A name whose ANSI path with its terminator
// takes more than MAX_PATH bytes also gives 123.
//
// States (backing file / mapping / view): Closed (none), File only,
// Mapping without view, Open (all three), Mapped with file closed. Frames reach
// the region only while a view is held; the receive path tests
// IsBackingFileOpen() as the sign that the channel is open.
//
// Not thread-safe: the owner serialises all calls. The sink holds its receive
// lock around CloseBackingFile and CloseChannel, and the receive path calls
// IsBackingFileOpen and WriteFrame under the same lock.
class CFrameChannel {
public:
    CFrameChannel();
    // Releases view, mapping and backing file; never deletes the file.
    ~CFrameChannel();
    CFrameChannel(const CFrameChannel&) = delete;
    CFrameChannel& operator=(const CFrameChannel&) = delete;

    // Keeps a copy of name (any length; the caller limits it). E_POINTER for a
    // null name, changing nothing. E_OUTOFMEMORY when the copy cannot be
    // allocated: no name is held afterwards. Open objects are not touched.
    HRESULT SetChannelName(LPCWSTR name);
    LPCWSTR ChannelName() const { return m_name.get(); }

    // The frame format and the frame writer (framewriter.h).
    HRESULT SetFrameFormat(const AM_MEDIA_TYPE* pmt) { return m_writer.SetFrameFormat(pmt); }
    // bufferSize is IMediaSample::GetSize: no byte outside [buffer, buffer +
    // bufferSize) is read, none outside the view written.
    HRESULT WriteFrame(const BYTE* buffer, LONG dataLength, LONG bufferSize) {
        return m_writer.WriteFrame(buffer, dataLength, bufferSize);
    }

    // S_OK at once when the file is open; 123 without a usable name; else
    // CreateFileA(path, read/write, share read/write, CREATE_ALWAYS, temporary
    // and hidden): S_OK, or its error. CREATE_ALWAYS empties a file left there.
    HRESULT OpenBackingFile();
    // Closes the backing file if open; the mapping and the view stay. S_OK.
    HRESULT CloseBackingFile();
    // Closes the backing file, then deletes the file named by the current
    // name: S_OK, 123 without a usable name, or DeleteFileA's error.
    HRESULT DeleteBackingFile();
    // Opens the backing file (its result is passed on unless S_OK); S_OK at
    // once when a mapping or a view is held. Else creates the mapping of
    // RegionSize() bytes (an existing mapping of that name is used with its own
    // size) and maps it whole. The view's usable size is queried here once.
    // Failures give the failing call's error, keeping what was made before:
    // the file after CreateFileMappingA, file and mapping after MapViewOfFile.
    // E_OUTOFMEMORY when the mapping name cannot be built. The narrow object
    // functions take names of at most MAX_PATH - 1 characters, so a channel
    // name longer than 257 characters fails here with
    // HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), leaving the file open.
    HRESULT OpenChannel();
    // Unmaps the view, closes the mapping and the backing file: S_OK. When
    // unmapping fails, its error, and everything stays held.
    HRESULT CloseChannel();

    bool IsBackingFileOpen() const { return m_file.IsOpen(); }

    DWORD RegionSize() const { return m_writer.RegionSize(); }
    const FrameGeometry& Geometry() const { return m_writer.Geometry(); }
    const VIDEOINFOHEADER& StoredFormat() const { return m_writer.StoredFormat(); }
    BYTE* View() const { return static_cast<BYTE*>(m_view.Get()); }
    // Bytes of the view that may be written: the mapped size, which is the
    // existing mapping's when one of the name was already there.
    SIZE_T ViewSize() const { return m_writer.ViewSize(); }
    HANDLE MappingHandle() const { return m_mapping.Get(); }
    HANDLE BackingFileHandle() const { return m_file.Get(); }

private:
    bool MakeBackingFilePath(char (&path)[MAX_PATH]) const;

    std::unique_ptr<WCHAR[]> m_name;
    CFileHandle m_file;
    CKernelHandle m_mapping;
    CMappedView m_view;  // after the mapping and the file: unmapped before they close
    CFrameWriter m_writer;
};
