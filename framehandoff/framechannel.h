// The file side of the frame channel: the channel name, the sinks' claim of
// its base name, the backing file, the named mapping over it and the view
// that frames are laid into. What a frame is, and the format it is laid in,
// are the frame writer's (framewriter.h), which its owner hands the view.
#pragma once

#include <windows.h>

#include <memory>

#include "ansistring.h"
#include "channelclaim.h"
#include "scopedhandle.h"
#include "win32result.h"

// Results: S_OK; kInvalidNameResult (the bare 123) when no usable name is held;
// a Win32 failure as the HRESULT of its last error (HResultFromLastError);
// kChannelBusyResult when another holder of the base name's claim lives;
// kRegionTooSmallResult when the section of the name that lives already
// cannot hold the region; kMappingTakenResult when a section of the name
// lives that does not lie over the backing file.
//
// Names: the channel name is the backing file's path, converted to CP_ACP for
// the narrow Win32 functions; the mapping is "Ox_Map" + base name and the
// claim "Ox_Sink" + base name (channelnames.h). A name without base name
// (ChannelBaseName) is no usable name (kInvalidNameResult), and so are a
// name whose ANSI path with its terminator takes more than MAX_PATH bytes and
// one with a character that the code page lacks, whose narrow path would name
// a look-alike file.
//
// States (claim / backing file / mapping / view): Closed (none), File only,
// Open (all four), Mapped with file closed (after CloseBackingFile on an open
// channel). The claim (channelclaim.h) is held while a view is, and across
// the rename of an open channel: one sink per base name. Frames reach the
// region only while a view is held (View()).
//
// A consumer may keep its view of the mapping across a close. The section
// then lives on, and the next opening reuses the file without emptying it and
// gets that section back by name (Wine may make a new one over the same
// file), so the consumer's view sees the frames; a section handed back by
// name is taken only when it lies over the file. A region larger than the
// file is refused instead, and the consumer must map anew after a format
// change that grows it.
//
// Not thread-safe: the owner serialises all calls (the sink holds its receive
// lock around every one of them). A writer that it handed the view must let
// go of it before any call that may unmap it: Rename, CloseChannel, Discard.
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
    // Names the channel anew, as IFileSinkFilter::SetFileName does (name not
    // null); reopen: the caller opens the channel again right after
    // (OpenChannel), under the new base name's claim, which is taken here
    // before anything changes, so that no other sink comes in between.
    // Refused with nothing changed: E_OUTOFMEMORY; kChannelBusyResult while
    // another holds the new base name's claim (taken only when reopen); the
    // error of unmapping the view. Otherwise, in order: closes the channel (a
    // claim stays only for reopening on the new base name), deletes the old
    // name's file when the name changes, takes name (*pRenamed: the events
    // and the format must follow) and probes the backing file: the probe's
    // result (kInvalidNameResult for a name without base name, held all the
    // same).
    HRESULT Rename(LPCWSTR name, bool reopen, bool* pRenamed);
    LPCWSTR ChannelName() const { return m_name.get(); }
    // Why the held name opens no channel, as a failure that a host's
    // FAILED() sees where the bare kInvalidNameResult passes:
    // kLostCharactersResult for a name with a character the ANSI code page
    // lacks, kNameTooLongRefusal for a path that does not fit MAX_PATH ANSI
    // bytes, kInvalidNameRefusal for any other name without base name; S_OK
    // for a usable name, and kInvalidNameResult while no name is held.
    HRESULT NameRefusal() const;
    // Whether name is the name held now, compared unit by unit.
    bool IsChannelName(LPCWSTR name) const;

    // S_OK at once when the file is open; kInvalidNameResult without a
    // usable name; else CreateFileA(path, read/write, share read/write,
    // CREATE_ALWAYS, temporary and hidden), which empties a file left there.
    // While a section over that file still lives (a consumer's view from an
    // earlier run) it cannot be emptied, and it is opened as it is instead.
    // S_OK, or the error.
    HRESULT OpenBackingFile();
    // Closes the backing file if open; the mapping and the view stay. S_OK.
    HRESULT CloseBackingFile();
    // Closes the backing file, then deletes the file named by the current
    // name: S_OK, kInvalidNameResult without a usable name, or DeleteFileA's
    // error.
    HRESULT DeleteBackingFile();
    // When a view is held: OpenBackingFile's result (a region mapped keeps
    // its size until it is closed). Else kInvalidNameResult without a usable
    // name; then claims the base name unless it holds that claim
    // (kChannelBusyResult, or the claim's error); opens the backing file (its
    // result is passed on unless S_OK); creates the mapping of regionSize
    // bytes (the region the format asks for, CFrameWriter::RegionSize) and
    // maps it whole. Refused, with no view kept and the file closed, to be
    // made anew by the next opening:
    // - kRegionTooSmallResult for a backing file that could not be emptied
    //   (a consumer's view keeps a section over it alive, as large as the
    //   file) and is smaller than the region, before the file grows; and for
    //   any section whose view, as the system measures it, cannot hold the
    //   region, whoever made it;
    // - kMappingTakenResult for a section of the name that lived already
    //   and does not lie over the backing file: any such section when the
    //   file was emptied; else one in which a token written through the
    //   file does not show (CheckViewOverFile).
    // Frames are written only inside the region, which the view holds. On
    // any failure the claim is released, the mapping too, and a file emptied
    // by this opening emptied again, so that no grown file stays behind.
    HRESULT OpenChannel(DWORD regionSize);
    // Unmaps the view, closes the mapping and the backing file, releases the
    // claim: S_OK. When unmapping fails, its error, and everything stays held.
    HRESULT CloseChannel();
    // Closes the channel and deletes the backing file of the current name, as
    // the sink does when it goes; nothing is reported.
    void Discard();

    bool IsBackingFileOpen() const { return m_file.IsOpen(); }
    bool HoldsClaim() const { return m_claim.IsHeld(); }

    BYTE* View() const { return static_cast<BYTE*>(m_view.Get()); }
    // Bytes of the view that frames may use: the region it was mapped for
    // (see OpenChannel); 0 without a view.
    SIZE_T ViewSize() const { return m_viewSize; }
    HANDLE MappingHandle() const { return m_mapping.Get(); }
    HANDLE BackingFileHandle() const { return m_file.Get(); }

private:
    // A copy of name and its base name, for SetChannelName and Rename.
    static HRESULT CopyName(LPCWSTR name, std::unique_ptr<WCHAR[]>* pCopy, CAnsiString* pBase);
    bool MakeBackingFilePath(char (&path)[MAX_PATH]) const { return MakeNamePath(path) == S_OK; }
    // The backing file's path into path: NameRefusal's result.
    HRESULT MakeNamePath(char (&path)[MAX_PATH]) const;
    // Rename's steps. Whether the new base name's claim is free or this
    // channel's, taking it into *pClaim when reopen.
    HRESULT CheckClaim(const char* baseName, bool reopen, CChannelClaim* pClaim) const;
    // With the region closed: the claim taken replaces the held one; without
    // one taken, the held one stays only for a sink that reopens on its base name.
    void KeepClaim(CChannelClaim& taken, const char* baseName, bool reopen);
    // Deletes the old name's file when the name changes, and takes the new one.
    void ReplaceName(std::unique_ptr<WCHAR[]> name, CAnsiString baseName);
    // Makes the backing file once and closes it: OpenBackingFile's result.
    HRESULT ProbeBackingFile();
    // OpenChannel's work once the claim is held: file, mapping, size, view.
    HRESULT MapRegion(DWORD regionSize);
    // Whether the view lies over the backing file, whose cache and views see
    // the same bytes: a random token written through the file must show
    // through the view. S_OK; kMappingTakenResult, also when no token can
    // be drawn; or the error of the file's read or write.
    HRESULT CheckViewOverFile(DWORD regionSize) const;
    // The 32-bit word at offset of the backing file; false with the last
    // error set when it cannot be moved whole.
    bool ReadFileWord(DWORD offset, DWORD* pWord) const;
    bool WriteFileWord(DWORD offset, DWORD word) const;
    // Lets go of a section refused by MapRegion and of the backing file.
    HRESULT RefuseSection(HRESULT refusal);
    // CloseChannel less the claim.
    HRESULT CloseRegion();
    // Gives a file that this opening emptied its empty size back after a
    // failed mapping; a file that a live section holds is left alone.
    void ShrinkFreshFile();

    std::unique_ptr<WCHAR[]> m_name;
    CAnsiString m_baseName;  // without storage while the name has no base name
    CChannelClaim m_claim;   // before the objects it guards: released after them
    CFileHandle m_file;
    bool m_fileFresh = false;  // emptied by this opening: no section over it
    CKernelHandle m_mapping;
    CMappedView m_view;  // after the mapping and the file: unmapped before they close
    SIZE_T m_viewSize = 0;
};
