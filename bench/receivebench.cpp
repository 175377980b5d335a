#include "receivebench.h"

#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocationcounter.h"
#include "benchsizes.h"
#include "comptr.h"
#include "critsec.h"
#include "frameregion.h"
#include "framesink.h"
#include "framesinkinputpin.h"
#include "graphhelpers.h"
#include "scopedhandle.h"
#include "stuboutputpin.h"
#include "yuy2format.h"

namespace {

const char kSection[] = "receive";
constexpr LONG kWidth = 640;
constexpr LONG kHeight = 480;

// A new auto-reset, unsignalled event of the given name.
HANDLE CreateNamedEvent(const std::string& name) {
    return CreateEventA(nullptr, FALSE, FALSE, name.c_str());
}

void AddMicros(CBenchReport& report, const char* caseName, const std::vector<double>& seconds) {
    std::vector<double> micros;
    // Seconds become microseconds: 5e-7 s is reported as 0.5.
    for (double s : seconds) micros.push_back(s * 1e6);
    report.Add(kSection, caseName, kWidth, kHeight, "time", "us", Summarize(micros));
}

std::string Describe(const char* what, HRESULT hr) {
    return std::string("receive: ") + DescribeFailure(what, hr);
}

}  // namespace

void RunReceiveBench(CBenchReport& report, const TimingPlan& plan) {
    CYuy2Format format(kWidth, kHeight);
    const std::wstring channelName = MakeChannelName(L"rx");
    const std::string base = ChannelBaseName(channelName);
    ChannelObjectNames names;
    if (!MakeChannelObjectNames(base, &names)) {
        report.AddVerdict(Describe("the channel's names", E_OUTOFMEMORY));
        return;
    }
    // The consumer's side: both events exist, the start event stays unsignalled.
    CKernelHandle start, ready;
    start.Reset(CreateNamedEvent(names.start));
    ready.Reset(CreateNamedEvent(names.ready));

    HRESULT hr = S_OK;
    CUnknown* object = CFrameSink::CreateInstance(nullptr, &hr);
    if (!object || FAILED(hr)) {
        delete object;
        report.AddVerdict(Describe("CFrameSink::CreateInstance", hr));
        return;
    }
    // Declared before the sink's references, so that it outlives the connection.
    CStubOutputPin upstream;
    CInterfacePtr<IBaseFilter> filter;
    hr = object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.PPV());
    if (FAILED(hr)) {
        delete object;
        report.AddVerdict(Describe("IBaseFilter", hr));
        return;
    }
    CFrameSink* const sink = static_cast<CFrameSink*>(object);
    CInterfacePtr<IFileSinkFilter> fileSink;
    CInterfacePtr<IMemInputPin> memInput;
    CInterfacePtr<IMemAllocator> allocator;
    CInterfacePtr<IMediaSample> sample;
    IPin* const pin = sink->InputPin();

    auto fail = [&](const char* what, HRESULT result) {
        report.AddVerdict(Describe(what, result));
        filter->Stop();
        pin->Disconnect();
    };
    hr = filter->QueryInterface(IID_IFileSinkFilter, fileSink.PPV());
    if (SUCCEEDED(hr)) hr = fileSink->SetFileName(channelName.c_str(), format.MediaType());
    if (hr != S_OK) return fail("SetFileName", hr);
    hr = pin->ReceiveConnection(&upstream, format.MediaType());
    if (FAILED(hr)) return fail("ReceiveConnection", hr);
    hr = pin->QueryInterface(IID_IMemInputPin, memInput.PPV());
    if (FAILED(hr)) return fail("IMemInputPin", hr);

    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          allocator.PPV());
    if (FAILED(hr)) return fail("CLSID_MemoryAllocator", hr);
    ALLOCATOR_PROPERTIES wanted = {2, format.FrameBytes(), 1, 0}, actual = {};
    hr = allocator->SetProperties(&wanted, &actual);
    if (SUCCEEDED(hr)) hr = memInput->NotifyAllocator(allocator.Get(), FALSE);
    if (SUCCEEDED(hr)) hr = allocator->Commit();
    if (FAILED(hr)) return fail("allocator", hr);
    hr = filter->Run(0);
    if (FAILED(hr)) return fail("Run", hr);
    hr = allocator->GetBuffer(&sample, nullptr, nullptr, 0);
    if (SUCCEEDED(hr)) hr = sample->SetActualDataLength(format.FrameBytes());
    if (FAILED(hr)) return fail("GetBuffer", hr);

    IMediaSample* const s = sample.Get();
    IMemInputPin* const input = memInput.Get();
    HANDLE const startEvent = start.Get();
    volatile HRESULT lastReceive = S_OK;
    volatile DWORD lastWait = 0;
    volatile LONG lastFlags = 0;
    // An event like the ready event that nobody waits on, so that the
    // sink's own ready event stays unsignalled for the check below.
    CKernelHandle spare;
    spare.Reset(CreateNamedEvent("TavrinBenchSpare" + base));
    HANDLE const readySpare = spare.Get();
    CCritSec section;
    FILTER_STATE state;

    std::vector<TimedCase> cases = {
        {[&](int n) {
             for (int i = 0; i < n; ++i) lastReceive = input->Receive(s);
         }},
        {[&](int n) {
             for (int i = 0; i < n; ++i) lastWait = WaitForSingleObject(startEvent, 0);
         }},
        // The stages of an unrequested sample, on their own: the base class
        // reads the sample's properties through IMediaSample2, the pin asks the
        // filter's state (under the filter lock) and takes the receive lock.
        {[&](int n) {
             for (int i = 0; i < n; ++i) {
                 IMediaSample2* sample2 = nullptr;
                 if (SUCCEEDED(s->QueryInterface(IID_IMediaSample2,
                                                 reinterpret_cast<void**>(&sample2)))) {
                     AM_SAMPLE2_PROPERTIES props;
                     sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props));
                     lastFlags = props.dwTypeSpecificFlags;
                     sample2->Release();
                 }
             }
         }},
        {[&](int n) {
             for (int i = 0; i < n; ++i) filter->GetState(0, &state);
         }},
        {[&](int n) {
             for (int i = 0; i < n; ++i) {
                 CAutoLock lock(&section);
             }
         }},
        // Not on this path, but what a requested frame adds besides its copy.
        {[&](int n) {
             for (int i = 0; i < n; ++i) SetEvent(readySpare);
         }},
        // Nor this: what the runtime's allocator costs every sample upstream.
        {[&](int n) {
             for (int i = 0; i < n; ++i) {
                 IMediaSample* spareSample = nullptr;
                 if (SUCCEEDED(allocator->GetBuffer(&spareSample, nullptr, nullptr, 0)))
                     spareSample->Release();
             }
         }},
    };

    // Counted over the same runs of Receive that are timed; the hooks see
    // the filter's code, which is linked into this executable.
    std::vector<double> allocationsPerSample;
    {
        std::vector<TimedCase> counted = {{[&](int n) {
            const AllocationCounts before = CAllocationCounter::Snapshot();
            cases[0].body(n);
            const AllocationCounts made = CAllocationCounter::Snapshot() - before;
            allocationsPerSample.push_back(double(made.Total()) / n);
        }}};
        counted.insert(counted.end(), cases.begin() + 1, cases.end());
        const auto times = TimeInterleaved(counted, plan);

        AddMicros(report, "Receive unrequested", times[0]);
        AddMicros(report, "WaitForSingleObject 0", times[1]);
        report.Add(kSection, "Receive/wait", kWidth, kHeight, "ratio", "x",
                   Summarize(Ratios(times[0], times[1])));
        AddMicros(report, "stage IMediaSample2 properties", times[2]);
        AddMicros(report, "stage filter state query", times[3]);
        AddMicros(report, "stage critical section", times[4]);
        AddMicros(report, "stage SetEvent", times[5]);
        AddMicros(report, "stage allocator GetBuffer+Release", times[6]);
    }
    report.Add(kSection, "allocations", kWidth, kHeight, "allocations", "per sample",
               Summarize(allocationsPerSample));

    // The path must have dropped every sample: S_OK, nothing laid, nothing
    // announced.
    FrameHeader header = {};
    CKernelHandle mapping;
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, names.mapping.c_str()));
    if (mapping.IsOpen()) {
        CMappedView view;
        view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof header));
        if (view.Get()) std::memcpy(&header, view.Get(), sizeof header);
    }
    if (lastReceive != S_OK || WaitForSingleObject(ready.Get(), 0) != WAIT_TIMEOUT ||
        header.dataLength != 0)
        report.AddVerdict("receive: an unrequested sample was not dropped cleanly");

    sample.Release();
    filter->Stop();
    allocator->Decommit();
    pin->Disconnect();
}
