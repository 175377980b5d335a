// tavrin-native-bench: the pixel conversions built for this machine with the
// host compiler, against libyuv's in the same process and the same run.
//   tavrin-native-bench [--csv FILE] [--quick] [--case TEXT] [--path SSE2|SSSE3]

#include <libyuv.h>
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "benchreport.h"
#include "goalverdicts.h"
#include "libyuvbench.h"
#include "processorcap.h"
#include "simdpath.h"

namespace {

std::string ProcessorName() {
    std::ifstream info("/proc/cpuinfo");
    const std::string key = "model name";
    for (std::string line; std::getline(info, line);) {
        const size_t colon = line.find(':');
        if (line.compare(0, key.size(), key) == 0 && colon != std::string::npos) return line.substr(colon + 2);
    }
    return "unknown processor";
}

// The processors this process may run on (fewer than the machine's when
// pinned with taskset).
int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// libyuv's widest path, as it reports it.
const char* LibyuvPathName() {
    if (libyuv::TestCpuFlag(libyuv::kCpuHasAVX2)) return "AVX2";
    if (libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3)) return "SSSE3";
    if (libyuv::TestCpuFlag(libyuv::kCpuHasSSE2)) return "SSE2";
    return "C";
}

// Caps both sides at path: ours through the processor reading, libyuv through
// its own flags, as on a processor that has nothing wider.
bool CapPaths(const char* path) {
    const int initialized = 1;  // libyuv's flag that the mask is already made
    if (std::strcmp(path, "SSE2") == 0) {
        CapProcessorFeatures(CProcessorCap::Sse2);
        libyuv::MaskCpuFlags(initialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2);
        return true;
    }
    if (std::strcmp(path, "SSSE3") == 0) {
        CapProcessorFeatures(CProcessorCap::Ssse3);
        libyuv::MaskCpuFlags(initialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string csvPath;
    std::string only;
    TimingPlan timing;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
            csvPath = argv[++i];
        } else if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc && CapPaths(argv[i + 1])) {
            ++i;
        } else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            timing.repeats = 3;
            timing.repeatSeconds = 0.01;
        } else {
            std::fprintf(stderr, "usage: tavrin-native-bench [--csv FILE] [--quick] [--case TEXT] [--path SSE2|SSSE3]\n");
            return 2;
        }
    }
    std::printf("tavrin-native-bench: %s, %d logical processors, %s process%s\n", ProcessorName().c_str(),
                UsableProcessors(), ProcessArch(), timing.repeats < 11 ? ", quick run" : "");
    std::printf("paths: Tavrin %s, libyuv %s (each chosen at run time)\n", SimdPathName(BestSimdPath()),
                LibyuvPathName());
    std::printf("libyuv's matrix and rounding differ from Tavrin's: the pairs compare time only, not bytes.\n");
    std::printf("measuring conversions against libyuv...\n\n");
    std::fflush(stdout);

    CBenchReport report(ProcessArch());
    // --case: only the pairs whose name holds TEXT, for timing one change quickly.
    std::vector<CLibyuvPair> pairs;
    for (const CLibyuvPair& pair : LibyuvPairs()) {
        if (std::strstr(pair.name, only.c_str())) pairs.push_back(pair);
    }
    RunLibyuvBench(report, timing, pairs);
    report.AddVerdict("Goals against libyuv (medians of the repeats' ratios):");
    AddGoalVerdicts(report, "libyuv");
    report.PrintTable(stdout);
    if (!csvPath.empty() && !report.WriteCsv(csvPath)) {
        std::fprintf(stderr, "tavrin-native-bench: cannot write %s\n", csvPath.c_str());
        return 1;
    }
    return 0;
}
