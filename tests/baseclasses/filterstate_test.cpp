/*
 * Drives the renderer filter through Pause, Run and Stop by hand and checks the state it reports
 * against the calls its input pin has counted. SetUp connects the pin to a source but never runs
 * the graph, so the state changes come from the tests alone. Error codes stored in the pin's fail
 * fields show how a refusal inside the pin travels back through the filter. The last test leaves
 * states aside and checks interface lookup, shared reference counts and the hold on the reference
 * clock.
 */
#include <gtest/gtest.h>

#include "graphfixture.h"

namespace {

// The renderer's state changes called directly, with its pin connected in a
// graph that itself stays stopped.
class FilterStateTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        TestSourceConfig config;
        config.frameLimit = 0;
        AddSource(MakeYuy2Type(64, 48), config);
        ASSERT_EQ(Connect(), S_OK);
        m_pFilter = m_pRenderer->Filter();
        m_pPin = m_pRenderer->Pin();
    }
    void TearDown() override {
        // Errors a test has left in the pin are cleared before Stop, which would otherwise return
        // them.
        m_pPin->failActive = m_pPin->failInactive = m_pPin->failRun = S_OK;
        if (m_pFilter) m_pFilter->Stop();
        GraphTest::TearDown();
    }

    IBaseFilter* m_pFilter = nullptr;
    CTestRendererPin* m_pPin = nullptr;
};

TEST_F(FilterStateTest, StateChangesReachConnectedPins) {
    EXPECT_EQ(RendererState(), State_Stopped);
    EXPECT_TRUE(m_pRenderer->IsStopped());
    EXPECT_FALSE(m_pRenderer->IsActive());

    ASSERT_EQ(m_pFilter->Pause(), S_OK);
    EXPECT_EQ(RendererState(), State_Paused);
    EXPECT_TRUE(m_pRenderer->IsActive());
    EXPECT_EQ(m_pPin->ActiveCalls(), 1);
    // Only a change from stopped activates the pins.
    ASSERT_EQ(m_pFilter->Run(0), S_OK);
    // Paused to running and back to paused never passes through stopped, so the count stays at 1.
    ASSERT_EQ(m_pFilter->Pause(), S_OK);
    EXPECT_EQ(m_pPin->ActiveCalls(), 1);

    ASSERT_EQ(m_pFilter->Stop(), S_OK);
    EXPECT_EQ(RendererState(), State_Stopped);
    EXPECT_EQ(m_pPin->InactiveCalls(), 1);
    // Stopping a stopped filter succeeds without reaching the pin again.
    ASSERT_EQ(m_pFilter->Stop(), S_OK);
    EXPECT_EQ(m_pPin->InactiveCalls(), 1);

    // Run from stopped goes through the filter's own Pause.
    const LONG pauses = m_pRenderer->PauseCalls();
    ASSERT_EQ(m_pFilter->Run(0), S_OK);
    EXPECT_EQ(m_pRenderer->PauseCalls(), pauses + 1);
    EXPECT_EQ(RendererState(), State_Running);
    EXPECT_EQ(m_pPin->ActiveCalls(), 2);
}

TEST_F(FilterStateTest, PinFailuresStopTheChange) {
    m_pPin->failActive = E_ABORT;
    EXPECT_EQ(m_pFilter->Pause(), E_ABORT);
    EXPECT_EQ(RendererState(), State_Stopped);
    // Run from stopped has to activate the pin first, so it meets the same error as Pause and
    // leaves the filter stopped.
    EXPECT_EQ(m_pFilter->Run(0), E_ABORT);
    EXPECT_EQ(RendererState(), State_Stopped);
    m_pPin->failActive = S_OK;

    ASSERT_EQ(m_pFilter->Pause(), S_OK);
    m_pPin->failRun = E_ABORT;
    // This time the filter is already paused, so only the run step fails and the paused state is
    // kept.
    EXPECT_EQ(m_pFilter->Run(0), E_ABORT);
    EXPECT_EQ(RendererState(), State_Paused);
    m_pPin->failRun = S_OK;

    // Stop reports the pin's failure yet stops.
    m_pPin->failInactive = E_ABORT;
    EXPECT_EQ(m_pFilter->Stop(), E_ABORT);
    EXPECT_EQ(RendererState(), State_Stopped);
}

TEST_F(FilterStateTest, UnconnectedPinsAreLeftAlone) {
    // The graph's Disconnect breaks just the end it is given, so both pins need a call.
    ASSERT_EQ(m_pGraph->Disconnect(m_pSource->OutputPin()), S_OK);
    ASSERT_EQ(m_pGraph->Disconnect(m_pPin), S_OK);
    // With these errors armed, S_OK from the filter shows that it skipped the pin.
    m_pPin->failActive = m_pPin->failInactive = E_ABORT;
    EXPECT_EQ(m_pFilter->Pause(), S_OK);
    EXPECT_EQ(m_pFilter->Stop(), S_OK);
    EXPECT_EQ(m_pPin->ActiveCalls(), 0);
    EXPECT_EQ(m_pPin->InactiveCalls(), 0);
}

TEST_F(FilterStateTest, ConnectionNeedsAStoppedFilter) {
    ASSERT_EQ(m_pFilter->Pause(), S_OK);
    EXPECT_EQ(m_pPin->Disconnect(), VFW_E_NOT_STOPPED);
    // The existing connection is reported here, not the paused state.
    EXPECT_EQ(m_pPin->ReceiveConnection(m_pSource->OutputPin(), &m_pPin->CurrentMediaType()),
              VFW_E_ALREADY_CONNECTED);
    ASSERT_EQ(m_pFilter->Stop(), S_OK);
    EXPECT_EQ(m_pSource->OutputPin()->Connect(m_pPin, nullptr), VFW_E_ALREADY_CONNECTED);
}

TEST_F(FilterStateTest, InterfacesClockAndIdentity) {
    void* pv[3] = {};
    const IID* iids[3] = {&IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(m_pFilter->QueryInterface(*iids[i], &pv[i]), S_OK);
        EXPECT_EQ(pv[i], m_pFilter);
        m_pFilter->Release();
    }
    // A non-null start value shows that the failed query clears the pointer.
    void* pPin = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_pFilter->QueryInterface(IID_IPin, &pPin), E_NOINTERFACE);
    EXPECT_EQ(pPin, nullptr);

    // The pin's counts are the filter's.
    const ULONG filterRefs = m_pFilter->AddRef();
    EXPECT_EQ(m_pPin->AddRef(), filterRefs + 1);
    m_pPin->Release();
    m_pFilter->Release();

    CLSID clsid = CLSID_NULL;
    ASSERT_EQ(m_pFilter->GetClassID(&clsid), S_OK);
    EXPECT_NE(clsid, CLSID_NULL);
    LPWSTR vendor = nullptr;
    EXPECT_EQ(m_pFilter->QueryVendorInfo(&vendor), E_NOTIMPL);

    REFERENCE_TIME streamTime = 0;
    EXPECT_EQ(m_pRenderer->StreamTime(streamTime), VFW_E_NO_CLOCK);
    CInterfacePtr<IReferenceClock> pClock;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IReferenceClock, pClock.PPV()),
              S_OK);
    // AddRef returns the new count, so one less is the count before the probe; the Release after
    // it undoes the probe.
    const ULONG clockRefs = pClock->AddRef() - 1;
    pClock->Release();
    ASSERT_EQ(m_pFilter->SetSyncSource(pClock.Get()), S_OK);
    EXPECT_EQ(pClock->AddRef() - 1, clockRefs + 1);
    pClock->Release();
    CInterfacePtr<IReferenceClock> pGot;
    ASSERT_EQ(m_pFilter->GetSyncSource(&pGot), S_OK);
    EXPECT_EQ(pGot.Get(), pClock.Get());
    // Given back before the last count, which would otherwise be one too high.
    pGot.Release();
    EXPECT_EQ(m_pRenderer->StreamTime(streamTime), S_OK);
    ASSERT_EQ(m_pFilter->SetSyncSource(nullptr), S_OK);
    EXPECT_EQ(pClock->AddRef() - 1, clockRefs);
    pClock->Release();
}

}  // namespace
