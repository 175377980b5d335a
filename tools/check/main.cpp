// tavrin-check: is the Tavrin sink registered so that programs of this
// bitness find it? One line per question; exit 1 when anything is wrong.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "consoletext.h"
#include "errortext.h"
#include "moduleimage.h"
#include "registrationcheck.h"

namespace {

const char kUsage[] =
    "usage: tavrin-check [--help | -h]\n"
    "Checks the registration of the Tavrin sink for programs of this bitness: the class key,\n"
    "the module file it names and that file's bitness, the threading model, the filter\n"
    "mapper's entry and its merit, creation through COM, and the other bitness's\n"
    "registration. Run the x86 tavrin-check for 32-bit programs, the x64 one for 64-bit ones.\n"
    "Exit status: 0 all is well, 1 something is wrong (each FAIL line says what to do),\n"
    "2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    // Any argument ends the program here without a check. Help goes to stdout with status 0 only
    // when it is the sole argument; "--help -h" is a bad call and gives 2.
    if (argc > 1) {
        const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
        WriteText(help ? stdout : stderr, kUsage);
        return help ? 0 : 2;
    }
    // Must come before Run, which creates the filter through COM on this thread.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        WriteText(stderr,
                  FormatText("tavrin-check: cannot initialise COM (0x%08lX)\n", static_cast<unsigned long>(hr)));
        return 1;
    }
    CRegistrationCheck check;
    check.Run();
    // The filter is released within Run and the lines are plain text, so COM can go before they
    // are printed.
    CoUninitialize();

    WriteText(stdout, FormatText("tavrin-check (%s): the Tavrin sink for %s programs\n",
                                 ImageArchName(ProcessImageKind()), ImageBitnessName(ProcessImageKind())));
    for (const CCheckLine& line : check.Lines()) {
        // The verdict is padded to four characters, the length of "FAIL", so that the questions
        // line up.
        WriteText(stdout, FormatText("%-4s  %s: %s\n", VerdictWord(line.verdict), line.question.c_str(),
                                     line.answer.c_str()));
    }
    // Only failed lines count; skipped ones and notes leave the exit status at 0.
    const int failures = check.Failures();
    if (failures == 0) {
        WriteText(stdout, "tavrin-check: all is well\n");
        return 0;
    }
    // Reads "1 thing is wrong" or "3 things are wrong".
    WriteText(stdout, FormatText("tavrin-check: %d %s wrong\n", failures, failures == 1 ? "thing is" : "things are"));
    return 1;
}
