// tavrin-grab's reading of the graph's queue: a sink's refusal of the
// channel is told with the consumer library's reason, not the graph's code.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <uuids.h>

#include <string>

#include "channelptr.h"
#include "comptr.h"
#include "errortext.h"
#include "grabruns.h"
#include "graphevents.h"

namespace {

// Goes from a channel whose sink has a valid name, through a second name that cannot be opened, to
// the error text that CGraphEvents makes of it.
TEST(GraphEvents, ASinksRefusalOfTheChannelIsToldWithTheLibrarysReason) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The inner block releases the channel and the interface pointers before CoUninitialize
        // ends COM on this thread.
        CChannelPtr channel;
        ASSERT_TRUE(channel.New());
        CInterfacePtr<IUnknown> sink;
        ASSERT_EQ(TavrinCreateSink(channel.Get(), NarrowText(ModulePath().c_str()).c_str(), &sink), TAVRIN_OK)
            << ChannelError(channel.Get());
        ASSERT_EQ(TavrinCreateChannel(channel.Get()), TAVRIN_OK) << ChannelError(channel.Get());
        const TavrinVideoFormat format = {sizeof(TavrinVideoFormat), 64, 48};
        ASSERT_EQ(TavrinNameChannel(channel.Get(), sink.Get(), &format), TAVRIN_OK) << ChannelError(channel.Get());
        // Named anew behind the library's back with a name that opens no channel.
        CInterfacePtr<IFileSinkFilter> fileSink;
        ASSERT_EQ(sink->QueryInterface(IID_IFileSinkFilter, fileSink.PPV()), S_OK);
        // The sink answers with the bare Win32 code 123. As an HRESULT that is not negative, so
        // SUCCEEDED would take it for success; hence the exact comparison.
        ASSERT_EQ(fileSink->SetFileName(L"q7", nullptr), static_cast<HRESULT>(ERROR_INVALID_NAME));

        CInterfacePtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV()),
                  S_OK);
        CInterfacePtr<IBaseFilter> filter;
        ASSERT_EQ(sink->QueryInterface(IID_IBaseFilter, filter.PPV()), S_OK);
        ASSERT_EQ(graph->AddFilter(filter.Get(), L"Tavrin sink"), S_OK);
        CGraphEvents events;
        std::string error;
        // Attached before Run, so that the queue is already being read for this channel when the
        // sink reports.
        ASSERT_EQ(events.Attach(graph.Get(), channel.Get(), error), S_OK) << error;
        CInterfacePtr<IMediaControl> control;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.PPV()), S_OK);
        // Run itself returns S_OK. The refusal shows only in the queue that Drain reads next.
        ASSERT_EQ(control->Run(), S_OK);

        // The same code 123, now as the failure HRESULT 0x8007007B, which FAILED does recognise.
        EXPECT_EQ(events.Drain(nullptr, error), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
        EXPECT_NE(error.find("the sink could not open the channel"), std::string::npos) << error;
        EXPECT_NE(error.find("no usable base name (ERROR_INVALID_NAME"), std::string::npos) << error;
        control->Stop();
        graph->RemoveFilter(filter.Get());
    }
    CoUninitialize();
}

}  // namespace
