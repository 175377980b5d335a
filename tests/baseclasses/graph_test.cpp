#include <gtest/gtest.h>

#include <algorithm>

#include "grapheventqueue.h"
#include "graphfixture.h"

// The runtime's null renderer, from qedit; its CLSID is in strmiids.
extern "C" const CLSID CLSID_NullRenderer;

namespace {

// COM promises a stable pointer only for IUnknown, so two interfaces are compared through it. A
// failed query counts as a different object. Neither argument may be null.
bool SameObject(IUnknown* a, IUnknown* b) {
    CInterfacePtr<IUnknown> ua, ub;
    if (FAILED(a->QueryInterface(IID_IUnknown, ua.PPV())) ||
        FAILED(b->QueryInterface(IID_IUnknown, ub.PPV())))
        return false;
    return ua.Get() == ub.Get();
}

// Only the subtype differs from the YUY2 type; the format block stays as MakeYuy2Type filled it.
CMediaType Rgb24Type() {
    CMediaType mt = MakeYuy2Type(64, 48);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    return mt;
}

TEST_F(GraphTest, ConnectsWithTheRuntimeAllocator) {
    const CMediaType yuy2 = MakeYuy2Type(64, 48);
    TestSourceConfig config;
    config.bufferCount = 3;
    AddSource(yuy2, config);
    ASSERT_EQ(Connect(), S_OK);

    IPin* pInput = m_pRenderer->Pin();
    CInterfacePtr<IPin> pPeer;
    ASSERT_EQ(pInput->ConnectedTo(&pPeer), S_OK);
    EXPECT_EQ(pPeer.Get(), m_pSource->OutputPin());
    AM_MEDIA_TYPE connected;
    ASSERT_EQ(pInput->ConnectionMediaType(&connected), S_OK);
    EXPECT_TRUE(CMediaType(connected) == yuy2);
    // ConnectionMediaType gave the caller its own format block; the comparison above used a
    // temporary copy.
    FreeMediaType(connected);

    // The source took the input pin's allocator, a CLSID_MemoryAllocator, and sized it.
    IMemAllocator* pNotified = m_pRenderer->Pin()->NotifiedAllocator();
    ASSERT_NE(pNotified, nullptr);
    CInterfacePtr<IMemAllocator> pAllocator;
    ASSERT_EQ(m_pRenderer->Pin()->GetAllocator(&pAllocator), S_OK);
    // Asking the pin again must return the allocator it was notified of, not a new one.
    EXPECT_TRUE(SameObject(pAllocator.Get(), pNotified));
    ALLOCATOR_PROPERTIES props = {};
    ASSERT_EQ(pAllocator->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cBuffers, 3);
    // At least, not exactly: an allocator may round the size up.
    EXPECT_GE(props.cbBuffer, static_cast<long>(yuy2.GetSampleSize()));

    // Committed only while the filters are active.
    IMediaSample* pSample = nullptr;
    EXPECT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(m_pControl->Pause(), S_OK);
    ASSERT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    // Returned before Stop, since the allocator finishes decommitting only when its samples are
    // back.
    pSample->Release();
    ASSERT_EQ(m_pControl->Stop(), S_OK);
    EXPECT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);

    // Disconnecting drops the allocator on both sides.
    pAllocator.Release();
    // The test's own references go before the pins are taken apart; pPeer is filled again below.
    pPeer.Release();
    ASSERT_EQ(m_pGraph->Disconnect(m_pSource->OutputPin()), S_OK);
    ASSERT_EQ(m_pGraph->Disconnect(pInput), S_OK);
    EXPECT_FALSE(m_pRenderer->Pin()->HasAllocator());
    EXPECT_EQ(pInput->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(pPeer.Get(), nullptr);
}

TEST_F(GraphTest, RefusedTypeLeavesBothPinsUnconnected) {
    const CMediaType rgb = Rgb24Type();
    AddSource(rgb);
    // A type named by the caller is refused as such. With null the pins negotiate, and as the
    // source has only RGB24 to propose, the attempt runs out of types instead.
    struct {
        const AM_MEDIA_TYPE* pmt;
        HRESULT expected;
    } const cases[] = {{&rgb, VFW_E_TYPE_NOT_ACCEPTED}, {nullptr, VFW_E_NO_ACCEPTABLE_TYPES}};
    for (const auto& c : cases) {
        EXPECT_EQ(Connect(c.pmt), c.expected);
        for (IPin* pPin : {m_pSource->OutputPin(), static_cast<IPin*>(m_pRenderer->Pin())}) {
            // A pointer that is not null shows that ConnectedTo clears it when it fails.
            IPin* pPeer = reinterpret_cast<IPin*>(1);
            EXPECT_EQ(pPin->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
            EXPECT_EQ(pPeer, nullptr);
        }
    }

    IPin* pInput = m_pRenderer->Pin();
    // QueryAccept answers no with S_FALSE, which SUCCEEDED would take for a yes; ReceiveConnection
    // below returns a real error for the same type.
    EXPECT_EQ(pInput->QueryAccept(&rgb), S_FALSE);
    const CMediaType yuy2 = MakeYuy2Type(64, 48);
    EXPECT_EQ(pInput->QueryAccept(&yuy2), S_OK);
    EXPECT_EQ(pInput->ReceiveConnection(m_pSource->OutputPin(), &rgb), VFW_E_TYPE_NOT_ACCEPTED);
    IPin* pPeer = nullptr;
    EXPECT_EQ(pInput->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
}

TEST_F(GraphTest, ConnectionThatCannotCompleteIsUndoneAtBothEnds) {
    const CMediaType yuy2 = MakeYuy2Type(64, 48);
    AddSource(yuy2);
    CTestRendererPin* pInput = m_pRenderer->Pin();
    // The renderer has taken the connection when the source's allocator is refused.
    pInput->failNotifyAllocator = E_ABORT;
    const AM_MEDIA_TYPE* const offers[] = {&yuy2, nullptr};
    for (const AM_MEDIA_TYPE* pmt : offers) {
        EXPECT_EQ(Connect(pmt), E_ABORT);
        for (IPin* pPin : {m_pSource->OutputPin(), static_cast<IPin*>(pInput)}) {
            IPin* pPeer = reinterpret_cast<IPin*>(1);
            EXPECT_EQ(pPin->ConnectedTo(&pPeer), VFW_E_NOT_CONNECTED);
            EXPECT_EQ(pPeer, nullptr);
        }
        EXPECT_FALSE(pInput->HasAllocator());
    }
    pInput->failNotifyAllocator = S_OK;
    EXPECT_EQ(Connect(), S_OK);
}

TEST_F(GraphTest, RuntimeFiltersRefusalsAndFailuresReachTheCaller) {
    const CMediaType yuy2 = MakeYuy2Type(64, 48);
    AddSource(yuy2);
    IPin* pOutput = m_pSource->OutputPin();
    // The first pin of each is its input. The null renderer comes last, so
    // that the source is seen to connect after the others failed.
    struct {
        const char* name;
        const CLSID* clsid;
        HRESULT withType;
        HRESULT withoutType;
    } const cases[] = {
        {"audio codec wrapper", &CLSID_ACMWrapper, VFW_E_TYPE_NOT_ACCEPTED,
         VFW_E_NO_ACCEPTABLE_TYPES},
        // A pin that pulls its data takes no samples pushed to it, which
        // says more than a refusal of the types.
        {"AVI splitter", &CLSID_AviSplitter, E_NOINTERFACE, E_NOINTERFACE},
        {"null renderer", &CLSID_NullRenderer, S_OK, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInterfacePtr<IBaseFilter> pPeer;
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   pPeer.PPV()),
                  S_OK);
        ASSERT_EQ(m_pGraph->AddFilter(pPeer.Get(), L"Peer"), S_OK);
        CInterfacePtr<IEnumPins> pPins;
        ASSERT_EQ(pPeer->EnumPins(&pPins), S_OK);
        CInterfacePtr<IPin> pInput;
        ASSERT_EQ(pPins->Next(1, &pInput, nullptr), S_OK);

        const AM_MEDIA_TYPE* const offers[] = {&yuy2, nullptr};
        for (const AM_MEDIA_TYPE* pmt : offers) {
            const HRESULT expected = pmt ? c.withType : c.withoutType;
            EXPECT_EQ(m_pGraph->ConnectDirect(pOutput, pInput.Get(), pmt), expected);
            if (expected == S_OK) {
                ASSERT_EQ(m_pGraph->Disconnect(pOutput), S_OK);
                ASSERT_EQ(m_pGraph->Disconnect(pInput.Get()), S_OK);
            }
            for (IPin* pPin : {pOutput, pInput.Get()}) {
                IPin* pConnected = reinterpret_cast<IPin*>(1);
                EXPECT_EQ(pPin->ConnectedTo(&pConnected), VFW_E_NOT_CONNECTED);
                EXPECT_EQ(pConnected, nullptr);
            }
        }
        ASSERT_EQ(m_pGraph->RemoveFilter(pPeer.Get()), S_OK);
    }
}

TEST_F(GraphTest, StreamsIntactFramesAndCompletesOnceEachRun) {
    TestSourceConfig config;
    config.frameLimit = 8;
    AddSource(MakeYuy2Type(64, 48), config);
    ASSERT_EQ(Connect(), S_OK);
    // Every EC_COMPLETE of the renderer then reaches the queue, not only the
    // graph's own one once all renderers are done.
    ASSERT_EQ(m_pEvents->CancelDefaultHandling(EC_COMPLETE), S_OK);

    // Twice, so that Stop is seen to reset the stream for the next Run.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Arrivals pile up over both runs, so each run is judged from this mark. In the second,
        // before is 8 and entries 8 to 15 must carry indices 0 to 7.
        const size_t before = m_pRenderer->Pin()->Arrivals().size();
        ASSERT_EQ(m_pControl->Run(), S_OK);
        ASSERT_TRUE(m_pSource->WaitForStreamEnd(kWaitMs));
        EXPECT_EQ(m_pSource->FramesDelivered(), 8);
        LONG_PTR result = E_FAIL;
        // Taking this event off the queue lets the count below look for a second one alone.
        ASSERT_TRUE(WaitForGraphEvent(m_pEvents.Get(), EC_COMPLETE, kWaitMs, &result));
        EXPECT_EQ(result, S_OK);
        // A repeated end of stream completes nothing more.
        EXPECT_EQ(m_pRenderer->Pin()->EndOfStream(), S_OK);
        EXPECT_EQ(CountGraphEvents(m_pEvents.Get(), EC_COMPLETE), 0);

        const auto arrivals = m_pRenderer->Pin()->Arrivals();
        ASSERT_EQ(arrivals.size() - before, 8u);
        for (size_t i = before; i < arrivals.size(); ++i) {
            EXPECT_EQ(arrivals[i].result, S_OK);
            EXPECT_TRUE(arrivals[i].intact);
            EXPECT_EQ(arrivals[i].index, static_cast<LONG>(i - before));
        }
        ASSERT_EQ(m_pControl->Stop(), S_OK);
        EXPECT_EQ(RendererState(), State_Stopped);
    }
}

TEST_F(GraphTest, EndOfStreamWhilePausedCompletesAtRun) {
    TestSourceConfig config;
    config.frameLimit = 3;
    AddSource(MakeYuy2Type(64, 48), config);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(m_pEvents->CancelDefaultHandling(EC_COMPLETE), S_OK);

    ASSERT_EQ(m_pControl->Pause(), S_OK);
    // The renderer does not hold back a sample while paused, so the whole stream can end before
    // Run.
    ASSERT_TRUE(m_pSource->WaitForStreamEnd(kWaitMs));
    EXPECT_EQ(m_pRenderer->Pin()->IntactFrames(), 3);
    // The end of stream has arrived, but its completion is kept back until the filter runs.
    EXPECT_EQ(CountGraphEvents(m_pEvents.Get(), EC_COMPLETE), 0);

    ASSERT_EQ(m_pControl->Run(), S_OK);
    EXPECT_TRUE(WaitForGraphEvent(m_pEvents.Get(), EC_COMPLETE, kWaitMs));
    // Pausing and running again sends no second one.
    ASSERT_EQ(m_pControl->Pause(), S_OK);
    // Completion is sent once per stream, and only a stop starts a new stream; a pause in between
    // does not.
    ASSERT_EQ(m_pControl->Run(), S_OK);
    EXPECT_EQ(CountGraphEvents(m_pEvents.Get(), EC_COMPLETE), 0);
}

TEST_F(GraphTest, StopEndsAnEndlessStream) {
    TestSourceConfig config;
    config.frameLimit = -1;
    AddSource(MakeYuy2Type(64, 48), config);
    ASSERT_EQ(Connect(), S_OK);

    ASSERT_EQ(m_pControl->Run(), S_OK);
    // Waiting for five frames makes sure that Stop meets a stream in full flow and not one still
    // starting.
    ASSERT_TRUE(m_pRenderer->Pin()->WaitForIntactFrames(5, kWaitMs));
    ASSERT_EQ(m_pControl->Stop(), S_OK);
    EXPECT_EQ(RendererState(), State_Stopped);
    // The streaming thread has ended with the stop.
    EXPECT_FALSE(m_pSource->StreamingThreadExists());
    // Stopping must not let a half-written frame through, so each recorded arrival is checked.
    for (const auto& arrival : m_pRenderer->Pin()->Arrivals()) EXPECT_TRUE(arrival.intact);
    EXPECT_EQ(CountGraphEvents(m_pEvents.Get(), EC_COMPLETE), 0);
}

TEST_F(GraphTest, SamplePropertiesCarryTheFieldFlags) {
    TestSourceConfig config;
    config.frameLimit = 6;
    // Three values repeat over six frames: frames 0 and 3 carry 0x5, 1 and 4 carry 0x6, 2 and 5
    // carry 0.
    config.fieldFlags = {0x1 | 0x4, 0x2 | 0x4, 0x0};
    AddSource(MakeYuy2Type(64, 48), config);
    ASSERT_EQ(Connect(), S_OK);

    ASSERT_EQ(m_pControl->Run(), S_OK);
    ASSERT_TRUE(m_pSource->WaitForStreamEnd(kWaitMs));
    const auto arrivals = m_pRenderer->Pin()->Arrivals();
    ASSERT_EQ(arrivals.size(), 6u);
    for (size_t i = 0; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i].result, S_OK);
        EXPECT_EQ(arrivals[i].typeFlags, config.fieldFlags[i % 3]) << i;
    }
}

// The sample that carries a new type is accepted (false) or refused (true).
class NewTypeTest : public GraphTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewTypeTest, SampleWithANewTypeIsCheckedByThePin) {
    const bool refused = GetParam();
    // The accepted type is a smaller YUY2 picture, 32 x 24 x 2 = 1536 bytes, which fits the
    // buffers agreed for 64 x 48 (6144 bytes).
    const CMediaType newType = refused ? Rgb24Type() : MakeYuy2Type(32, 24);
    TestSourceConfig config;
    config.frameLimit = 4;
    // The third sample, index 2, brings the new type. The lambda holds newType by reference, so
    // the streaming thread must be done with it before the test body ends.
    config.filler = [&newType](IMediaSample* pSample, LONG index) {
        if (index == 2) pSample->SetMediaType(const_cast<CMediaType*>(&newType));
        return S_OK;
    };
    AddSource(MakeYuy2Type(64, 48), config);
    ASSERT_EQ(Connect(), S_OK);

    ASSERT_EQ(m_pControl->Run(), S_OK);
    ASSERT_TRUE(m_pSource->WaitForStreamEnd(kWaitMs));
    const auto arrivals = m_pRenderer->Pin()->Arrivals();
    if (!refused) {
        ASSERT_EQ(arrivals.size(), 4u);
        for (const auto& arrival : arrivals) EXPECT_EQ(arrival.result, S_OK);
        EXPECT_TRUE(WaitForGraphEvent(m_pEvents.Get(), EC_COMPLETE, kWaitMs));
        return;
    }

    // The refusal ends the stream: the source stops delivering, and the graph
    // hears of the abort but of no completion.
    ASSERT_EQ(arrivals.size(), 3u);
    // Samples 0 and 1 pass, 2 is refused, and the fourth is never delivered.
    EXPECT_EQ(arrivals[1].result, S_OK);
    EXPECT_EQ(arrivals[2].result, VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(m_pSource->LastDeliverResult(), VFW_E_INVALIDMEDIATYPE);
    // Both counts are made on one list, so neither check can use up events the other needs.
    const auto codes = TakeGraphEvents(m_pEvents.Get());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EC_ERRORABORT), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EC_COMPLETE), 0);

    // Every further sample fails until the filter stops.
    CInterfacePtr<IMemAllocator> pAllocator;
    // The graph is still running, so the allocator is committed and can hand out a sample for the
    // direct calls.
    ASSERT_EQ(m_pRenderer->Pin()->GetAllocator(&pAllocator), S_OK);
    IMediaSample* pSample = nullptr;
    ASSERT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(m_pRenderer->Pin()->Receive(pSample), VFW_E_RUNTIME_ERROR);
    EXPECT_EQ(m_pRenderer->Pin()->EndOfStream(), VFW_E_RUNTIME_ERROR);
    pSample->Release();
    // Stop clears the error, which is why the next Run streams from the start.
    ASSERT_EQ(m_pControl->Stop(), S_OK);
    ASSERT_EQ(m_pControl->Run(), S_OK);
    ASSERT_TRUE(m_pSource->WaitForStreamEnd(kWaitMs));
    // The test's own sample, then the second run up to the refusal again.
    const auto again = m_pRenderer->Pin()->Arrivals();
    // Three from the first run, one from the test and three from the second make seven; entry 3 is
    // the test's own, 4 and 5 pass, and 6 is refused.
    ASSERT_EQ(again.size(), 7u);
    EXPECT_EQ(again[3].result, VFW_E_RUNTIME_ERROR);
    EXPECT_EQ(again[4].result, S_OK);
    EXPECT_EQ(again[6].result, VFW_E_INVALIDMEDIATYPE);
}

// Bool() yields false, then true, so the instance ending in /0 is the accepted case and /1 the
// refused one.
INSTANTIATE_TEST_SUITE_P(AcceptedAndRefused, NewTypeTest, ::testing::Bool());

TEST_F(GraphTest, ReceiveFollowsTheStreamState) {
    // A source that ends at once, so that only the test's samples arrive.
    TestSourceConfig config;
    config.frameLimit = 0;
    AddSource(MakeYuy2Type(64, 48), config);
    ASSERT_EQ(Connect(), S_OK);
    CTestRendererPin* pPin = m_pRenderer->Pin();
    CInterfacePtr<IMemAllocator> pAllocator;
    ASSERT_EQ(pPin->GetAllocator(&pAllocator), S_OK);

    ASSERT_EQ(m_pControl->Pause(), S_OK);
    // Both samples are held at once, so the pool needs two buffers; with flags of 0, GetBuffer
    // would wait for a free one.
    IMediaSample* samples[2] = {};
    for (auto& pSample : samples)
        ASSERT_EQ(pAllocator->GetBuffer(&pSample, nullptr, nullptr, 0), S_OK);

    EXPECT_EQ(pPin->Receive(samples[0]), S_OK);
    EXPECT_EQ(pPin->Receive(nullptr), E_POINTER);
    // A start value that no count can have shows that the pin wrote the result.
    long processed = -1;
    EXPECT_EQ(pPin->ReceiveMultiple(samples, 2, &processed), S_OK);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(pPin->ReceiveCanBlock(), S_OK);

    ASSERT_EQ(pPin->BeginFlush(), S_OK);
    EXPECT_TRUE(pPin->IsFlushing());
    // Samples are turned away during a flush with S_FALSE, which is not a failure code, and
    // ReceiveMultiple reports none processed.
    EXPECT_EQ(pPin->Receive(samples[0]), S_FALSE);
    EXPECT_EQ(pPin->ReceiveMultiple(samples, 2, &processed), S_FALSE);
    EXPECT_EQ(processed, 0);
    ASSERT_EQ(pPin->EndFlush(), S_OK);
    EXPECT_EQ(pPin->Receive(samples[1]), S_OK);

    ASSERT_EQ(m_pControl->Stop(), S_OK);
    // The samples are kept past Stop so that these calls fail for the state and not for the
    // argument.
    EXPECT_EQ(pPin->Receive(samples[0]), VFW_E_WRONG_STATE);
    EXPECT_EQ(pPin->EndOfStream(), VFW_E_WRONG_STATE);
    for (auto* pSample : samples) pSample->Release();
}

TEST_F(GraphTest, PinsAndFilterInfoAreFoundThroughTheFilter) {
    const CMediaType yuy2 = MakeYuy2Type(64, 48);
    AddSource(yuy2);
    IBaseFilter* pFilter = m_pRenderer->Filter();
    IPin* pInput = m_pRenderer->Pin();

    CInterfacePtr<IEnumPins> pEnum;
    ASSERT_EQ(pFilter->EnumPins(&pEnum), S_OK);
    IPin* pins[2] = {};
    ULONG fetched = 0;
    // Fewer pins than asked for gives S_FALSE, yet the one fetched is valid and carries a
    // reference to release.
    EXPECT_EQ(pEnum->Next(2, pins, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(pins[0], pInput);
    pins[0]->Release();
    // The fetched count may be null when a single pin is asked for.
    EXPECT_EQ(pEnum->Next(1, pins, nullptr), S_FALSE);
    EXPECT_EQ(pEnum->Reset(), S_OK);
    EXPECT_EQ(pEnum->Skip(1), S_OK);
    EXPECT_EQ(pEnum->Skip(1), S_FALSE);
    CInterfacePtr<IEnumPins> pClone;
    // A clone takes over the position, here the end, so it has nothing left to give.
    ASSERT_EQ(pEnum->Clone(&pClone), S_OK);
    EXPECT_EQ(pClone->Next(1, pins, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    CInterfacePtr<IPin> pFound;
    ASSERT_EQ(pFilter->FindPin(L"Input", &pFound), S_OK);
    EXPECT_EQ(pFound.Get(), pInput);
    // A failed search must also clear the pointer left from the successful one.
    EXPECT_EQ(pFilter->FindPin(L"Output", &pFound), VFW_E_NOT_FOUND);
    EXPECT_EQ(pFound.Get(), nullptr);

    PIN_INFO pinInfo = {};
    ASSERT_EQ(pInput->QueryPinInfo(&pinInfo), S_OK);
    EXPECT_EQ(pinInfo.pFilter, pFilter);
    EXPECT_EQ(pinInfo.dir, PINDIR_INPUT);
    EXPECT_STREQ(pinInfo.achName, L"Input");
    // QueryPinInfo returned the filter with a reference that belongs to the caller.
    pinInfo.pFilter->Release();
    LPWSTR id = nullptr;
    ASSERT_EQ(pInput->QueryId(&id), S_OK);
    EXPECT_STREQ(id, L"Input");
    // The id string is the caller's, in task memory.
    CoTaskMemFree(id);
    // Starts as the opposite of the expected answer, so a call that writes nothing is noticed.
    PIN_DIRECTION dir = PINDIR_OUTPUT;
    ASSERT_EQ(pInput->QueryDirection(&dir), S_OK);
    EXPECT_EQ(dir, PINDIR_INPUT);

    // The input pin proposes no types; the source proposes its one.
    for (IPin* pPin : {pInput, m_pSource->OutputPin()}) {
        CInterfacePtr<IEnumMediaTypes> pTypes;
        ASSERT_EQ(pPin->EnumMediaTypes(&pTypes), S_OK);
        AM_MEDIA_TYPE* types[2] = {};
        EXPECT_EQ(pTypes->Next(2, types, &fetched), S_FALSE);
        ASSERT_EQ(fetched, pPin == pInput ? 0u : 1u);
        if (fetched) {
            EXPECT_TRUE(CMediaType(*types[0]) == yuy2);
            // Next hands over the type together with its format block, and DeleteMediaType frees
            // both.
            DeleteMediaType(types[0]);
        }
    }

    // The graph names the filter and is kept without a reference.
    FILTER_INFO info = {};
    ASSERT_EQ(pFilter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Renderer");
    ASSERT_NE(info.pGraph, nullptr);
    EXPECT_TRUE(SameObject(info.pGraph, m_pGraph.Get()));
    // QueryFilterInfo added a reference to the graph pointer.
    info.pGraph->Release();
    const ULONG graphRefs = m_pGraph->AddRef() - 1;
    m_pGraph->Release();
    // Leaving and joining again must balance: the graph's count after both equals the one just
    // read.
    ASSERT_EQ(m_pGraph->RemoveFilter(pFilter), S_OK);
    ASSERT_EQ(m_pGraph->AddFilter(pFilter, L"Again"), S_OK);
    EXPECT_EQ(m_pGraph->AddRef() - 1, graphRefs);
    m_pGraph->Release();

    // Out of the graph the filter has no name, no graph pointer to release, and nobody to pass
    // events to.
    ASSERT_EQ(m_pGraph->RemoveFilter(pFilter), S_OK);
    ASSERT_EQ(pFilter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"");
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_EQ(m_pRenderer->NotifyEvent(EC_COMPLETE, S_OK, 0), E_NOTIMPL);
}

}  // namespace
