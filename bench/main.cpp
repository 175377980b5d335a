// tavrin-bench: measures the frame hand-off in one run, so that the ratios
// between the paths hold on a noisy machine.
//   tavrin-bench.exe [--csv FILE] [--quick] [--no-table]
//   tavrin-bench.exe --compare FIRST.csv SECOND.csv   (two runs side by side)
//   tavrin-bench.exe --consumer TAG BASE   (started by the bench itself)

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "allocationcounter.h"
#include "archcomparison.h"
#include "benchreport.h"
#include "consumer.h"
#include "conversionbench.h"
#include "endtoendbench.h"
#include "goals.h"
#include "receivebench.h"
#include "runfolder.h"
#include "simdpath.h"
#include "sinkconversioncases.h"
#include "writeframebench.h"

namespace {

// Wine's ntdll.dll exports wine_get_version and Windows' own does not, so one lookup both tells
// the two apart and yields the version.
std::string RuntimeName() {
    using WineVersionFn = const char*(CDECL*)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // GCC warns about a direct cast between unlike function pointer types; the step through void*
    // avoids that.
    auto version = ntdll ? reinterpret_cast<WineVersionFn>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                         : nullptr;
    return version ? std::string("Wine ") + version() : std::string("Windows");
}

// The processors this process may run on (a process pinned with taskset has
// fewer than the machine), counted from its affinity mask.
unsigned long UsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    // Without a mask the machine's full count has to do, which ignores any pinning.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        SYSTEM_INFO info;
        GetNativeSystemInfo(&info);
        return info.dwNumberOfProcessors;
    }
    unsigned long count = 0;
    // Each pass clears the lowest set bit, so the loop runs once per usable processor: a mask of
    // 1011 goes to 1010, 1000 and 0, which counts 3.
    for (; process; process &= process - 1) ++count;
    return count;
}

struct BenchOptions {
    std::string csvPath;
    bool quick = false;
    // Verdicts only; the figures go to the CSV.
    bool noTable = false;
};

// Runs every bench into one report, then checks the goals and prints. The result is 1 when the
// temporary folder or the CSV fails; a missed goal shows in the verdicts and leaves it at 0.
int RunBench(const BenchOptions& options) {
    CRunFolder folder;
    if (!folder.IsReady()) {
        std::fprintf(stderr, "tavrin-bench: cannot make a temporary folder\n");
        return 1;
    }
    std::printf("tavrin-bench: %s, %s process, %lu logical processors%s\n",
                RuntimeName().c_str(), ProcessArch(), UsableProcessors(),
                options.quick ? ", quick run" : "");
    std::printf("allocation hooks: %s\n\n", CAllocationCounter::CheckHooks().c_str());
    // Output to a pipe or a file is held in a buffer, so without the flushes here and below the
    // progress lines would show up long after the step they announce.
    std::fflush(stdout);

    TimingPlan timing;
    EndToEndPlan endToEnd;
    // A quick run times each conversion case for about 3 x 0.01 = 0.03 s instead of the default 11
    // x 0.04 = 0.44 s, calibration and warm-up aside.
    if (options.quick) {
        timing.repeats = 3;
        timing.repeatSeconds = 0.01;
        endToEnd.repeats = 2;
        endToEnd.windowSeconds = 0.2;
    }

    CBenchReport report(ProcessArch());
    std::printf("measuring WriteFrame against memcpy...\n");
    std::fflush(stdout);
    RunWriteFrameBench(report, timing);
    std::printf("measuring unrequested samples...\n");
    std::fflush(stdout);
    RunReceiveBench(report, timing);
    std::printf("measuring end to end...\n\n");
    std::fflush(stdout);
    RunEndToEndBench(report, endToEnd);
    std::printf("measuring conversions against memcpy (%s path)...\n\n", SimdPathName(BestSimdPath()));
    std::fflush(stdout);
    std::vector<ConversionCase> conversions = SinkConversionCases();
    const std::vector<ConversionCase> consumer = ConsumerConversionCases();
    // Both directions go into one list, so that a single call times them under the same plan.
    conversions.insert(conversions.end(), consumer.begin(), consumer.end());
    RunConversionBench(report, timing, conversions);
    // This has to follow all the benches, whose figures it checks, and precede the printing, which
    // shows the verdicts it adds.
    CheckGoals(report);

    if (options.noTable)
        report.PrintVerdicts(stdout);
    else
        report.PrintTable(stdout);
    // The CSV comes after the printing, so a path that cannot be written still leaves the results
    // on the console, though the exit code is 1.
    if (!options.csvPath.empty() && !report.WriteCsv(options.csvPath)) {
        std::fprintf(stderr, "tavrin-bench: cannot write %s\n", options.csvPath.c_str());
        return 1;
    }
    return 0;
}

bool LoadRun(CBenchReport& run, const char* path) {
    if (run.ReadCsv(path)) return true;
    std::fprintf(stderr, "tavrin-bench: cannot read %s as a bench CSV\n", path);
    return false;
}

// Works from the two files alone, with nothing measured. If the first cannot be read, the second
// is not tried and only the first is named in the message.
int Compare(const char* firstPath, const char* secondPath) {
    CBenchReport first(""), second("");
    if (!LoadRun(first, firstPath) || !LoadRun(second, secondPath)) return 1;
    PrintArchComparison(first, second, stdout);
    PrintArchGoals(first, second, stdout);
    return 0;
}

constexpr char kUsage[] =
    "usage: tavrin-bench [--csv FILE] [--quick] [--no-table]\n"
    "       tavrin-bench --compare FIRST.csv SECOND.csv\n"
    "Times the hand-off and the conversions and prints each case's verdict against its goal.\n"
    "  --csv FILE   also writes every figure to FILE\n"
    "  --quick      fewer and shorter repeats: a smoke run, with noisy figures\n"
    "  --no-table   the verdicts only, without the table of every figure\n"
    "  --compare    prints two runs' CSVs side by side (x64 against x86)\n";

}  // namespace

// The modes that stand alone are recognised by their exact argument count and return early.
// Anything else goes through the option loop, so --compare with a single file ends there as an
// unknown option, with the usage text and exit code 2.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Returns before COM and the allocation hooks are set up below, so the consumer process starts
    // without either.
    if (argc == 4 && std::strcmp(argv[1], "--consumer") == 0) return RunConsumer(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return Compare(argv[2], argv[3]);

    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        // A --csv with no file name after it fails this test and falls through to the usage text.
        if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
            options.csvPath = argv[++i];
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
        } else if (std::strcmp(argv[i], "--no-table") == 0) {
            options.noTable = true;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        std::fprintf(stderr, "tavrin-bench: COM could not be initialised\n");
        return 1;
    }
    // The hooks go in before RunBench, which reports on their state at its start.
    CAllocationCounter::Install();
    // The run folder and the report are locals of RunBench, so they are destroyed before the hooks
    // come out and COM is closed.
    const int code = RunBench(options);
    CAllocationCounter::Uninstall();
    CoUninitialize();
    return code;
}
