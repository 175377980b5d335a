// The folder the PNG files go to, and what a run that stopped early leaves:
// the frames it wrote, each whole, or without any frame not even the folders
// it made.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class COutputFolder {
public:
    // Takes path as the folder, made with its missing parents.
    HRESULT Prepare(const std::wstring& path, std::string& error);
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
    std::wstring m_path;
    std::vector<std::wstring> m_created;  // outermost first
};
