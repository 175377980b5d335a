#pragma once
// A temporary folder for the run, made the current directory while it lives:
// the channels' backing files land there. It and whatever is left in it go
// when the run ends.

#include <windows.h>

#include <string>

class CRunFolder {
public:
    CRunFolder();
    ~CRunFolder();
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;

    bool IsReady() const { return m_ready; }

private:
    std::string m_path;
    std::string m_previous;
    bool m_ready = false;
};
