// The file side of the frame channel: the channel name, the backing file, the
// named mapping over it and the view that frames are laid into, together with
// the frame format state of the writer.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <memory>

#include "ansistring.h"
#include "framewriter.h"
#include "scopedhandle.h"
#include "win32result.h"

// Results: S_OK; kInvalidNameResult (the bare 123) when no usable name is held;
// a Win32 failure as HRESULT_FROM_WIN32 of its last error (win32result.h).
//
// Names: the channel name is the backing file's path, converted to CP_ACP for
// the narrow Win32 functions; the mapping is "Ox_Map" + base name
// (channelnames.h). A name without base name is no usable name (123), and so
// is a name whose ANSI path with its terminator takes more than MAX_PATH bytes.
//
// States (backing file / mapping / view): Closed (none), File only, Open (all
// three), Mapped with file closed (after CloseBackingFile on an open channel).
// Frames reach the region only while a view is held: CanLayFrame().
//
// A consumer may keep its view of the mapping across a close. The section
// then lives on, and the next opening reuses the file without emptying it and
// gets the same section back by name, so the consumer's view sees the frames.
//
// Not thread-safe: the owner serialises all calls (the sink holds its receive
// lock around every one of them).
class CFrameChannel {
public:
    CFrameChannel();
    // Releases view, mapping and backing file; never deletes the file.
    ~CFrameChannel();
    CFrameChannel(const CFrameChannel&) = delete;
    CFrameChannel& operator=(const CFrameChannel&) = delete;

    // Keeps a copy of name (any length; the caller limits it) and its base
    // name. E_POINTER for a null name, E_OUTOFMEMORY when a copy cannot be
    // allocated; both change nothing. Open objects are not touched.
    HRESULT SetChannelName(LPCWSTR name);
    LPCWSTR ChannelName() const { return m_name.get(); }
    // Whether name is the name held now, compared unit by unit.
    bool IsChannelName(LPCWSTR name) const;

    // The frame format and the frame writer (framewriter.h).
    static HRESULT CheckFrameFormat(const AM_MEDIA_TYPE* pmt) { return CFrameWriter::CheckFrameFormat(pmt); }
    HRESULT SetFrameFormat(const AM_MEDIA_TYPE* pmt) { return m_writer.SetFrameFormat(pmt); }
    // bufferSize is IMediaSample::GetSize: no byte outside [buffer, buffer +
    // bufferSize) is read, none outside the region and the view written.
    HRESULT WriteFrame(const BYTE* buffer, LONG dataLength, LONG bufferSize) {
        return m_writer.WriteFrame(buffer, dataLength, bufferSize);
    }
    bool CanLayFrame() const { return m_writer.CanWrite(); }
    void SetConnectedPicture(const CConnectedPicture* picture) { m_writer.SetConnectedPicture(picture); }

    // S_OK at once when the file is open; 123 without a usable name; else
    // CreateFileA(path, read/write, share read/write, CREATE_ALWAYS, temporary
    // and hidden), which empties a file left there. While a section over that
    // file still lives (a consumer's view from an earlier run) it cannot be
    // emptied, and it is opened as it is instead. S_OK, or the error.
    HRESULT OpenBackingFile();
    // Closes the backing file if open; the mapping and the view stay. S_OK.
    HRESULT CloseBackingFile();
    // Closes the backing file, then deletes the file named by the current
    // name: S_OK, 123 without a usable name, or DeleteFileA's error.
    HRESULT DeleteBackingFile();
    // Opens the backing file (its result is passed on unless S_OK); S_OK at
    // once when a view is held. Else creates the mapping of RegionSize() bytes
    // (a mapping of that name that exists already is used with its own size)
    // and maps it whole; frames are then bounded by the smaller of the region
    // asked for and the view mapped. When the mapping or the view cannot be
    // made, that call's error, with the mapping released and a file emptied by
    // this opening emptied again, so that no grown file stays behind; the
    // backing file stays open and the next OpenChannel tries again.
    HRESULT OpenChannel();
    // Unmaps the view, closes the mapping and the backing file: S_OK. When
    // unmapping fails, its error, and everything stays held.
    HRESULT CloseChannel();

    bool IsBackingFileOpen() const { return m_file.IsOpen(); }

    DWORD RegionSize() const { return m_writer.RegionSize(); }
    const FrameGeometry& Geometry() const { return m_writer.Geometry(); }
    const VIDEOINFOHEADER& StoredFormat() const { return m_writer.StoredFormat(); }
    BYTE* View() const { return static_cast<BYTE*>(m_view.Get()); }
    // Bytes of the view that frames may use (see OpenChannel).
    SIZE_T ViewSize() const { return m_writer.ViewSize(); }
    HANDLE MappingHandle() const { return m_mapping.Get(); }
    HANDLE BackingFileHandle() const { return m_file.Get(); }

private:
    bool MakeBackingFilePath(char (&path)[MAX_PATH]) const;
    // Gives a file that this opening emptied its empty size back after a
    // failed mapping; a file that a live section holds is left alone.
    void ShrinkFreshFile();

    std::unique_ptr<WCHAR[]> m_name;
    CAnsiString m_baseName;  // without storage while the name has no base name
    CFileHandle m_file;
    bool m_fileFresh = false;  // emptied by this opening: no section over it
    CKernelHandle m_mapping;
    CMappedView m_view;  // after the mapping and the file: unmapped before they close
    CFrameWriter m_writer;
};
