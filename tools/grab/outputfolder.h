// The folder the PNG files go to, and the cleanup when a grab fails: a failed
// run leaves neither its frames nor the folders it made.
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

    // Deletes frames 1 to count and then the folders that Prepare made.
    void Discard(unsigned long count);

    // The folder's full path.
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_created;  // outermost first
};
