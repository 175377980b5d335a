/*
 * SetUp starts COM, notes how many library objects are alive, then builds the graph and adds the
 * renderer. A test calls AddSource before Connect, because Connect uses the source's pin. TearDown
 * stops the graph before it releases anything and then expects the object count to be back where
 * it began, so a leaked reference fails the test that caused it.
 */
#pragma once
// A real filter graph holding the test renderer and, on demand, a test source.

#include <gtest/gtest.h>

#include <control.h>
#include <streams.h>

#include "testrenderer.h"
#include "testsource.h"
#include "videotype.h"

// A bound for waits on the streaming thread; reaching it means a failure.
constexpr DWORD kWaitMs = 20000;

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // Read before the renderer exists, so that its objects count as new.
        m_startObjects = CBaseObject::ObjectsActive();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_pGraph.PPV()),
                  S_OK);
        ASSERT_EQ(m_pGraph->QueryInterface(IID_IMediaControl, m_pControl.PPV()), S_OK);
        ASSERT_EQ(m_pGraph->QueryInterface(IID_IMediaEventEx, m_pEvents.PPV()), S_OK);
        ASSERT_EQ(CTestRenderer::Create(&m_pRenderer), S_OK);
        ASSERT_EQ(m_pGraph->AddFilter(m_pRenderer->Filter(), L"Renderer"), S_OK);
    }

    void TearDown() override {
        if (m_pControl) m_pControl->Stop();
        m_pEvents.Release();
        m_pControl.Release();
        m_pGraph.Release();
        if (m_pSource) m_pSource->Release();
        if (m_pRenderer) m_pRenderer->Release();
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_startObjects)
            << "objects of the library still alive";
        // Comes last, once the interface pointers are released.
        CoUninitialize();
    }

    // Adds a source that proposes mt.
    void AddSource(const AM_MEDIA_TYPE& mt, const TestSourceConfig& config = TestSourceConfig()) {
        // m_pSource holds one source, so a test adds one at most. A failed ASSERT here leaves only
        // this helper, not the calling test.
        ASSERT_EQ(CTestSource::Create(mt, config, &m_pSource), S_OK);
        ASSERT_EQ(m_pGraph->AddFilter(m_pSource->Filter(), L"Source"), S_OK);
    }

    HRESULT Connect(const AM_MEDIA_TYPE* pmt = nullptr) {
        // ConnectDirect puts no other filter in between; a null pmt leaves the type to the pins.
        return m_pGraph->ConnectDirect(m_pSource->OutputPin(), m_pRenderer->Pin(), pmt);
    }

    FILTER_STATE RendererState() {
        FILTER_STATE state = State_Running;
        EXPECT_EQ(m_pRenderer->GetState(0, &state), S_OK);
        return state;
    }

    LONG m_startObjects = 0;
    CInterfacePtr<IGraphBuilder> m_pGraph;
    CInterfacePtr<IMediaControl> m_pControl;
    CInterfacePtr<IMediaEventEx> m_pEvents;
    CTestRenderer* m_pRenderer = nullptr;
    CTestSource* m_pSource = nullptr;
};
