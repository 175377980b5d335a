/*
 * Answers a fixed series of questions about the sink's registration and collects a verdict and a
 * text for each. Run goes from the class key to the filter mapper, then to a real creation, and
 * last to the other bitness's registry view. CheckClassKey keeps the module path, the threading
 * model and whether the file is missing in members; the checks of file and model read them, and
 * CheckCreation uses the last to name the cause of its failure. A question that an earlier failure
 * leaves without an answer is reported as skipped.
 */
#include "registrationcheck.h"

#include <objbase.h>
#include <strmif.h>

#include "classkey.h"
#include "errortext.h"
#include "filtermapperview.h"
#include "moduleimage.h"
#include "sinkclass.h"

namespace {

// 64-bit Windows, where each bitness has its own registry view.
bool OnWindows64() {
    // An x64 process can only run on 64-bit Windows. A 32-bit one has to ask whether it runs under
    // WOW64; if that call fails, the answer is no.
    if (ProcessImageKind() == ImageKind::X64) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

ImageKind OtherKind() { return ProcessImageKind() == ImageKind::X64 ? ImageKind::X86 : ImageKind::X64; }

// Naming the view explicitly lets a program of either bitness read both; without the flag it would
// get its own.
REGSAM ViewOf(ImageKind kind) { return kind == ImageKind::X64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

std::string ViewName(ImageKind kind) { return std::string("the ") + ImageBitnessName(kind) + " view"; }

// The regsvr32 that registers a module of kind: each bitness writes to its
// own view, and on 64-bit Windows the 32-bit tools are in SysWOW64.
std::string Regsvr32Of(ImageKind kind) {
    // Only the x86 module on 64-bit Windows needs SysWOW64; x64 modules, and x86 ones on 32-bit
    // Windows, use System32.
    return kind == ImageKind::X86 && OnWindows64() ? "%SystemRoot%\\SysWOW64\\regsvr32.exe"
                                                   : "%SystemRoot%\\System32\\regsvr32.exe";
}

std::string RegisterAdvice(ImageKind kind) {
    return std::string("register the ") + ImageArchName(kind) + " Tavrin.ax from an administrator prompt with " +
           Regsvr32Of(kind) + " (or run the package's install.cmd)";
}

// A folder at that path does not count, as it cannot be loaded as a module.
bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a registered path names no file, and what to do. A "?" never stands in
// a file name (beyond the "\\?\" prefix): it is what a path written in the
// ANSI code page holds where the code page lacks a character (a look-alike
// may stand there instead).
std::string MissingFileAnswer(const std::wstring& path, ImageKind kind) {
    const std::string shown = NarrowText(path.c_str());
    // Skips the "?" of the prefix itself: in \\?\C:\a?b.ax the search starts at index 4 and finds
    // the one at index 8, while \\?\C:\ab.ax has none.
    const size_t prefix = path.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
    if (path.find(L'?', prefix) != std::wstring::npos) {
        return shown + " names no file: a \"?\" stands where characters of the module's path were lost, as "
                       "they were written in the ANSI code page, which lacks them (by an older Tavrin.ax or an "
                       "installer), so COM cannot load it; this release's Tavrin.ax records its path whole: " +
               RegisterAdvice(kind);
    }
    return shown + " does not exist: the module was moved or deleted after it was registered; put Tavrin.ax " +
           "where it is to stay and " + RegisterAdvice(kind);
}

// "a 32-bit module", "no Windows module", ...
std::string DescribeImage(ImageKind kind) {
    switch (kind) {
        case ImageKind::X86:
        case ImageKind::X64: return std::string("a ") + ImageBitnessName(kind) + " module";
        case ImageKind::NotAnImage: return "no Windows module";
        case ImageKind::OtherMachine: return "a module for another processor";
        // Also the answer for a file whose header could not be read.
        default: return "unreadable";
    }
}

std::string ClassKeyText() { return "HKCR\\" + ClassKeyName(CLSID_TavrinFrameSink); }

}  // namespace

// The words have at most four letters, to fit the column they are printed in.
const char* VerdictWord(CheckVerdict verdict) {
    switch (verdict) {
        case CheckVerdict::Passed: return "ok";
        case CheckVerdict::Failed: return "FAIL";
        case CheckVerdict::Skipped: return "skip";
        default: return "note";
    }
}

void CRegistrationCheck::Add(CheckVerdict verdict, const std::string& question, const std::string& answer) {
    m_lines.push_back({verdict, question, answer});
}

int CRegistrationCheck::Failures() const {
    int failures = 0;
    for (const CCheckLine& line : m_lines) failures += line.verdict == CheckVerdict::Failed ? 1 : 0;
    return failures;
}

void CRegistrationCheck::Run() {
    // Lines of an earlier run are dropped, so that Failures counts this run alone.
    m_lines.clear();
    // Must run before CheckCreation, which relies on the m_fileMissing found here.
    CheckClassKey();
    CheckFilterMapper();
    CheckCreation();
    CheckOtherBitness();
}

void CRegistrationCheck::CheckClassKey() {
    const ImageKind own = ProcessImageKind();
    // Reads the view of this program's own bitness, the one COM uses when CheckCreation makes the
    // filter.
    const ClassEntries entries = ReadClassEntries(CLSID_TavrinFrameSink, ViewOf(own));
    if (!entries.exists) {
        Add(CheckVerdict::Failed, "class registered",
            "no class key " + ClassKeyText() + " in " + ViewName(own) + ", so " + ImageBitnessName(own) +
                " programs cannot create the filter; " + RegisterAdvice(own));
        // These three depend on the class key. Skipping them by name keeps the report at the same
        // four questions whether or not the key exists.
        for (const char* question : {"module file", "module bitness", "threading model"})
            Add(CheckVerdict::Skipped, question, "not checked: the class is not registered");
        return;
    }
    Add(CheckVerdict::Passed, "class registered", ClassKeyText() + " in " + ViewName(own));
    m_serverPath = entries.serverPath;
    m_threadingModel = entries.threadingModel;
    // Stays false when the key names no module at all; CheckCreation then gives the general
    // advice, not the one about a missing file.
    m_fileMissing = false;
    if (m_serverPath.empty()) {
        Add(CheckVerdict::Failed, "module file",
            "the class key names no module (no InprocServer32 path); " + RegisterAdvice(own));
        Add(CheckVerdict::Skipped, "module bitness", "not checked: the registration names no module");
    } else {
        CheckFile();
    }
    // Checked even if the module file is missing, as the model is a registry value and does not
    // depend on the file.
    CheckThreadingModel();
}

void CRegistrationCheck::CheckThreadingModel() {
    // COM compares the model's name without regard to case.
    const std::string shown = "\"" + NarrowText(m_threadingModel.c_str()) + "\"";
    // "both" passes as well as "Both". An absent value arrives as an empty string, fails, and is
    // shown as "none".
    if (lstrcmpiW(m_threadingModel.c_str(), L"Both") == 0) {
        Add(CheckVerdict::Passed, "threading model", shown);
        return;
    }
    Add(CheckVerdict::Failed, "threading model",
        (m_threadingModel.empty() ? std::string("none") : shown) +
            " where \"Both\" is due, so COM may put the filter in another apartment; " +
            RegisterAdvice(ProcessImageKind()));
}

void CRegistrationCheck::CheckFile() {
    const ImageKind own = ProcessImageKind();
    const std::wstring& path = m_serverPath;
    if (!FileExists(path)) {
        // Remembered for CheckCreation, which is bound to fail too and then points back to this
        // line.
        m_fileMissing = true;
        Add(CheckVerdict::Failed, "module file", MissingFileAnswer(path, own));
        Add(CheckVerdict::Skipped, "module bitness", "not checked: the module file is missing");
        return;
    }
    Add(CheckVerdict::Passed, "module file", NarrowText(path.c_str()) + " exists");
    const ImageKind kind = ReadImageKind(path.c_str());
    // Anything but the own kind fails, including a file that is no module or cannot be read. An
    // x64 check that finds an x86 file says "it is a 32-bit module, which 64-bit programs cannot
    // load".
    if (kind != own) {
        Add(CheckVerdict::Failed, "module bitness",
            "it is " + DescribeImage(kind) + ", which " + ImageBitnessName(own) + " programs cannot load; " +
                RegisterAdvice(own));
    } else {
        Add(CheckVerdict::Passed, "module bitness", DescribeImage(kind) + ", as this program");
    }
}

void CRegistrationCheck::CheckFilterMapper() {
    const ImageKind own = ProcessImageKind();
    const std::vector<MappedFilter> mapped = FindMappedFilters(CLSID_TavrinFrameSink, FilterQuery{});
    // The empty case has to come first, as the branches below read mapped[0].
    if (mapped.empty()) {
        Add(CheckVerdict::Failed, "filter mapper",
            "the filter mapper does not list the filter, so graph tools do not show it; " + RegisterAdvice(own));
    } else if (mapped.size() > 1 || mapped[0].merit != MERIT_DO_NOT_USE) {
        // Two entries fail even if both have the due merit, and a single entry fails with any
        // other, such as MERIT_NORMAL (0x00600000). The text shows the merit of the first entry
        // only.
        Add(CheckVerdict::Failed, "filter mapper",
            FormatText("listed %u times, first with merit 0x%08lX where one entry with MERIT_DO_NOT_USE "
                       "(0x%08lX) is due: an older or foreign registration; ",
                       static_cast<unsigned>(mapped.size()), static_cast<unsigned long>(mapped[0].merit),
                       static_cast<unsigned long>(MERIT_DO_NOT_USE)) +
                RegisterAdvice(own));
    } else {
        Add(CheckVerdict::Passed, "filter mapper",
            "listed as \"" + NarrowText(mapped[0].friendlyName.c_str()) +
                FormatText("\" with merit MERIT_DO_NOT_USE (0x%08lX)", static_cast<unsigned long>(mapped[0].merit)));
    }
}

void CRegistrationCheck::CheckCreation() {
    IBaseFilter* filter = nullptr;
    // Loads the registered module into this process and so proves the registration as a whole,
    // beyond what the single entries say. COM must be initialised on the calling thread.
    const HRESULT hr = CoCreateInstance(CLSID_TavrinFrameSink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (SUCCEEDED(hr) && filter) {
        // The filter was wanted only as proof; it has to be released before the caller shuts COM
        // down.
        filter->Release();
        Add(CheckVerdict::Passed, "creation", "CoCreateInstance made the filter");
        return;
    }
    // Whatever the system answers for a file that is not there (an access
    // denied for a path with "?"), the missing file is the cause.
    if (m_fileMissing) {
        Add(CheckVerdict::Failed, "creation",
            "CoCreateInstance failed with " + DescribeHResult(hr) +
                ", since the registered module path names no file (see \"module file\")");
        return;
    }
    // The file exists or no path is registered, so the cause is open: the system's error is shown
    // along with the advice to register again.
    Add(CheckVerdict::Failed, "creation",
        "CoCreateInstance failed with " + DescribeHResult(hr) + "; " + RegisterAdvice(ProcessImageKind()));
}

void CRegistrationCheck::CheckOtherBitness() {
    const ImageKind other = OtherKind();
    const std::string question = std::string("other bitness (") + ImageArchName(other) + ")";
    if (!OnWindows64()) {
        // A note and not a failure, since no other registry view exists to be checked.
        Add(CheckVerdict::Note, question, "32-bit Windows: there are no 64-bit programs to serve");
        return;
    }
    const ClassEntries entries = ReadClassEntries(CLSID_TavrinFrameSink, ViewOf(other));
    if (!entries.exists) {
        // Many machines need one bitness only, so a missing registration is a note and does not
        // change the exit status. Once a registration exists, though, a wrong one counts as a
        // failure.
        Add(CheckVerdict::Note, question,
            "not registered in " + ViewName(other) + ", so " + ImageBitnessName(other) +
                " programs do not find the filter; if they should, " + RegisterAdvice(other));
        return;
    }
    const std::wstring& path = entries.serverPath;
    const std::string shown = NarrowText(path.c_str());
    // With no path there is no file to open; Unreadable then leads to the last branch, which says
    // "no module".
    const ImageKind kind = path.empty() ? ImageKind::Unreadable : ReadImageKind(path.c_str());
    if (kind == other) {
        Add(CheckVerdict::Passed, question, "registered in " + ViewName(other) + ": " + shown);
    } else if (!path.empty() && !FileExists(path)) {
        // Asked only after the kind did not match, to tell a file that is gone from one that is
        // there but of the wrong kind.
        Add(CheckVerdict::Failed, question,
            "registered in " + ViewName(other) + ", but " + MissingFileAnswer(path, other));
    } else {
        // For an x86 module in the 64-bit view the answer names the path, then "a 32-bit module,
        // which 64-bit programs cannot load", and advises registering the x64 one.
        Add(CheckVerdict::Failed, question,
            "registered in " + ViewName(other) + " with " +
                (path.empty() ? std::string("no module") : shown + ", " + DescribeImage(kind)) +
                ", which " + ImageBitnessName(other) + " programs cannot load; " + RegisterAdvice(other));
    }
}
