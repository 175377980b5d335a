// A stream of the grabbed frames for a program downstream: YUV4MPEG2
// (planar 4:2:2, what ffmpeg reads with no flags) or the bare YUY2 frames.
// Every frame has the layout's size: a cut frame is padded with black rows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framerate.h"
#include "streamoutput.h"
#include "tavrinconsumer.h"

enum class CStreamKind { Y4m, Raw };

class CFrameStream {
public:
    explicit CFrameStream(CStreamKind kind) : m_kind(kind) {}

    // Opens the file at path, or standard output for "-"; an existing file
    // that holds data only with overwrite.
    HRESULT Open(const std::wstring& path, bool overwrite, std::string& error);
    // Before the first frame, all of layout's size: a Y4M stream's header,
    // which states rate.
    HRESULT Begin(const TavrinLayout& layout, const CFrameRate& rate, std::string& error);
    // One frame as TavrinWaitFrame gives it.
    HRESULT Write(const TavrinFrame& frame, std::string& error);

    // For a run that stopped early: a file keeps its header and its first
    // frames frames, which drops a frame written only in part or into only
    // some of the outputs; with no frame the file is deleted.
    void Keep(unsigned long frames);

    CStreamKind Kind() const { return m_kind; }
    const CStreamOutput& Output() const { return m_output; }

private:
    // frame's rows without their alignment bytes, with black rows below
    // them to the layout's height.
    TavrinFrame Tight(const TavrinFrame& frame);

    const CStreamKind m_kind;
    CStreamOutput m_output;
    TavrinLayout m_layout = {sizeof(TavrinLayout), 0, 0, 0};
    ULONGLONG m_headerBytes = 0;
    ULONGLONG m_frameBytes = 0;  // every frame's, header and padding included
    std::vector<BYTE> m_tight;
    std::vector<BYTE> m_buffer;  // a Y4M frame as it is written
};
