// One side of a cross-bitness run, in a process of this tree's bitness:
//   crossbitness_peer consume CHANNEL WIDTH HEIGHT FRAMES CREATED RUNNING REPORT
//     the consumer: creates the channel's events, sets the event CREATED,
//     waits for RUNNING, then asks for FRAMES frames and checks each one.
//   crossbitness_peer serve MODULE CHANNEL WIDTH HEIGHT RUNNING DONE REPORT
//     the host: runs a graph with the sink from the module file MODULE on the
//     channel, whose events the consumer has made, sets RUNNING and keeps the
//     graph running until DONE is set.
//   crossbitness_peer stream CHANNEL WIDTH HEIGHT FRAMES REPORT
//     both in one process, with the sink created by its CLSID.
// REPORT receives "<bits>-bit", for a sink the line "module <its file>", and
// last "ok" or "error: <what went wrong>". Exit code 0 ok, 1 failed, 2 usage.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ansitext.h"
#include "consumerchannel.h"
#include "framecheck.h"
#include "scopedhandle.h"
#include "sinkhost.h"

namespace {

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
const DWORD kPeerTimeoutMs = 60000;

class CReport {
public:
    explicit CReport(const char* path) : m_file(std::fopen(path, "w")) {
        Line(std::to_string(sizeof(void*) * 8) + "-bit");
    }
    ~CReport() {
        if (m_file) std::fclose(m_file);
    }
    bool Valid() const { return m_file != nullptr; }
    void Line(const std::string& text) {
        // Each line at once: a peer that the test ends keeps what it wrote.
        if (m_file) {
            std::fprintf(m_file, "%s\n", text.c_str());
            std::fflush(m_file);
        }
    }
    int Done() {
        Line("ok");
        return 0;
    }
    int Fail(const std::string& why) {
        Line("error: " + why);
        return 1;
    }

private:
    FILE* m_file;
};

// Waits, bounded, for the named event that the test made.
bool WaitForNamedEvent(const char* name, std::string* pError) {
    CKernelHandle event;
    event.Reset(OpenEventA(SYNCHRONIZE, FALSE, name));
    if (!event.IsOpen()) {
        *pError = std::string("cannot open the event ") + name;
        return false;
    }
    const bool set = WaitForSingleObject(event.Get(), kPeerTimeoutMs) == WAIT_OBJECT_0;
    if (!set) {
        *pError = std::string("the event ") + name + " was not set within " + std::to_string(kPeerTimeoutMs) + " ms";
    }
    return set;
}

bool SetNamedEvent(const char* name) {
    CKernelHandle event;
    event.Reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, name));
    return event.IsOpen() && SetEvent(event.Get());
}

LONG Number(const char* text) { return std::strtol(text, nullptr, 10); }

int Consume(char** argv, CReport& report) {
    const std::wstring channel = Widen(argv[0]);
    const CConsumerEvents events(channel);
    if (!events.Valid()) return report.Fail("cannot create the channel's events");
    if (!SetNamedEvent(argv[4])) return report.Fail(std::string("cannot set the event ") + argv[4]);
    std::string error;
    if (!WaitForNamedEvent(argv[5], &error)) return report.Fail(error);
    if (!CheckStreamedFrames(events, channel, Number(argv[1]), Number(argv[2]), Number(argv[3]), &error))
        return report.Fail(error);
    return report.Done();
}

int Serve(char** argv, CReport& report) {
    CSinkHost host;
    std::string error;
    if (FAILED(host.CreateSink(Widen(argv[0]).c_str(), error))) return report.Fail(error);
    report.Line("module " + Narrow(host.SinkModulePath()));
    if (FAILED(host.Run(Widen(argv[1]), Number(argv[2]), Number(argv[3]), error))) return report.Fail(error);
    if (!SetNamedEvent(argv[4])) return report.Fail(std::string("cannot set the event ") + argv[4]);
    if (!WaitForNamedEvent(argv[5], &error)) return report.Fail(error);
    host.Stop();
    return report.Done();
}

int Stream(char** argv, CReport& report) {
    const std::wstring channel = Widen(argv[0]);
    const CConsumerEvents events(channel);
    if (!events.Valid()) return report.Fail("cannot create the channel's events");
    CSinkHost host;
    std::string error;
    if (FAILED(host.CreateSink(nullptr, error))) return report.Fail(error);
    report.Line("module " + Narrow(host.SinkModulePath()));
    const LONG width = Number(argv[1]), height = Number(argv[2]);
    if (FAILED(host.Run(channel, width, height, error))) return report.Fail(error);
    if (!CheckStreamedFrames(events, channel, width, height, Number(argv[3]), &error)) return report.Fail(error);
    host.Stop();
    return report.Done();
}

struct Role {
    const char* name;
    int arguments;  // after the role, the report's path included
    int (*run)(char** argv, CReport& report);
};

const Role kRoles[] = {
    {"consume", 7, Consume},
    {"serve", 7, Serve},
    {"stream", 5, Stream},
};

}  // namespace

int main(int argc, char** argv) {
    for (const Role& role : kRoles) {
        if (argc < 2 || std::string(argv[1]) != role.name) continue;
        if (argc != role.arguments + 2) return 2;
        CReport report(argv[argc - 1]);
        if (!report.Valid()) return 2;
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return report.Fail("CoInitializeEx");
        const int status = role.run(argv + 2, report);
        CoUninitialize();
        return status;
    }
    return 2;
}
