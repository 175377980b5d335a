// tavrin-bench: measures the frame hand-off in one run, so that the ratios
// between the paths hold on a noisy machine.
//   tavrin-bench.exe [--csv FILE] [--quick]
//   tavrin-bench.exe --consumer TAG BASE   (started by the bench itself)

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "allocationcounter.h"
#include "benchreport.h"
#include "consumer.h"
#include "endtoendbench.h"
#include "goals.h"
#include "receivebench.h"
#include "runfolder.h"
#include "writeframebench.h"

namespace {

std::string RuntimeName() {
    using WineVersionFn = const char*(CDECL*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto version = ntdll ? reinterpret_cast<WineVersionFn>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                         : nullptr;
    return version ? std::string("Wine ") + version() : std::string("Windows");
}

int RunBench(const std::string& csvPath, bool quick) {
    CRunFolder folder;
    if (!folder.IsReady()) {
        std::fprintf(stderr, "tavrin-bench: cannot make a temporary folder\n");
        return 1;
    }
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    std::printf("tavrin-bench: %s, 32-bit process, %lu logical processors%s\n",
                RuntimeName().c_str(), static_cast<unsigned long>(system.dwNumberOfProcessors),
                quick ? ", quick run" : "");
    std::printf("allocation hooks: %s\n\n", CAllocationCounter::CheckHooks().c_str());
    std::fflush(stdout);

    TimingPlan timing;
    EndToEndPlan endToEnd;
    if (quick) {
        timing.repeats = 3;
        timing.repeatSeconds = 0.01;
        endToEnd.repeats = 2;
        endToEnd.windowSeconds = 0.2;
    }

    CBenchReport report;
    std::printf("measuring WriteFrame against memcpy...\n");
    std::fflush(stdout);
    RunWriteFrameBench(report, timing);
    std::printf("measuring unrequested samples...\n");
    std::fflush(stdout);
    RunReceiveBench(report, timing);
    std::printf("measuring end to end...\n\n");
    std::fflush(stdout);
    RunEndToEndBench(report, endToEnd);
    CheckGoals(report);

    report.PrintTable(stdout);
    if (!csvPath.empty()) {
        if (!report.WriteCsv(csvPath)) {
            std::fprintf(stderr, "tavrin-bench: cannot write %s\n", csvPath.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--consumer") == 0) return RunConsumer(argv[2], argv[3]);

    std::string csvPath;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
            csvPath = argv[++i];
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            std::fprintf(stderr, "usage: tavrin-bench [--csv FILE] [--quick]\n");
            return 2;
        }
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        std::fprintf(stderr, "tavrin-bench: COM could not be initialised\n");
        return 1;
    }
    CAllocationCounter::Install();
    const int code = RunBench(csvPath, quick);
    CAllocationCounter::Uninstall();
    CoUninitialize();
    return code;
}
