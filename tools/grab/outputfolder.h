// The folder the PNG files go to, and what a run that stopped early leaves:
// the frames it wrote, each whole, or without any frame not even the folders
// it made. An earlier run's frames in it are refused, or, when asked, removed
// before the first frame, so that two runs never mix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class COutputFolder {
public:
    // Takes path as the folder, made with its missing parents. A folder that
    // holds frame files (frame-NNNN.png, frame-NNNN.png.part) is refused, or
    // with overwrite has them removed; nothing else in it is touched.
    HRESULT Prepare(const std::wstring& path, bool overwrite, std::string& error);
    // Takes path as a folder that exists and that another process prepared.
    void Adopt(const std::wstring& path) { m_path = path; }

    // frame-0001.png for index 1, and so on.
    std::wstring FramePath(unsigned long index) const;

    // For a run that stopped after count frames: keeps them, deletes what a
    // process ended while it wrote frame count + 1 left, and without any
    // frame removes the folders that Prepare made.
    void Keep(unsigned long count);

    // The folder's full path.
    const std::wstring& Path() const { return m_path; }

private:
    HRESULT ClearEarlierRun(bool overwrite, std::string& error);
    HRESULT RefuseRemoval(const std::wstring& name, DWORD code, std::string& error) const;

    std::wstring m_path;
    std::vector<std::wstring> m_created;  // outermost first
};
