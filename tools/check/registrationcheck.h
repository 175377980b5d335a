// The questions about the sink's registration that users otherwise ask in bug
// reports, each answered with one line, for programs of this process's
// bitness; the other bitness's registration is reported beside them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class CheckVerdict {
    Passed,
    Failed,
    Skipped,  // an earlier answer made the question moot
    Note,     // information that is not a fault
};

struct CCheckLine {
    CheckVerdict verdict;
    std::string question;  // short, e.g. "threading model"
    std::string answer;    // what was found and, for a fault, what to do
};

class CRegistrationCheck {
public:
    // Runs every check; the calling thread must have COM initialised.
    void Run();

    const std::vector<CCheckLine>& Lines() const { return m_lines; }
    // Number of Failed lines.
    int Failures() const;

private:
    void Add(CheckVerdict verdict, const std::string& question, const std::string& answer);
    // The class key, then the file its InprocServer32 names and the
    // threading model there.
    void CheckClassKey();
    void CheckFile();
    void CheckThreadingModel();
    void CheckFilterMapper();
    void CheckCreation();
    void CheckOtherBitness();

    std::wstring m_serverPath;  // what the class key names
    std::wstring m_threadingModel;
    bool m_fileMissing = false;  // the path names no file
    std::vector<CCheckLine> m_lines;
};

// "ok", "FAIL", "skip" or "note", as the line's first word.
const char* VerdictWord(CheckVerdict verdict);
