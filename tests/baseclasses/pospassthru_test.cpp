/*
 * Follows seeking requests from a renderer through its CPosPassThru to the pin upstream. The
 * fixture supplies the graph, the renderer and a source, and a test that calls neither AddSource
 * nor Connect sees the unconnected answers. The interfaces are asked from the filter rather than
 * made directly, so the tests also cover how the filter hands out its position object. One test
 * goes on to the IDispatch side of IMediaPosition.
 */
#include <gtest/gtest.h>

#include "graphfixture.h"

namespace {

using PosPassThruTest = GraphTest;

TEST_F(PosPassThruTest, AnswersNotImplementedWhileUnconnected) {
    CInterfacePtr<IMediaSeeking> pSeeking;
    ASSERT_EQ(m_pRenderer->Filter()->QueryInterface(IID_IMediaSeeking, pSeeking.PPV()), S_OK);
    LONGLONG duration = 0;
    // The interface is handed out without a connection; only the calls that need an upstream pin
    // fail.
    EXPECT_EQ(pSeeking->GetDuration(&duration), E_NOTIMPL);
    DWORD caps = 0;
    EXPECT_EQ(pSeeking->GetCapabilities(&caps), E_NOTIMPL);

    CInterfacePtr<IMediaPosition> pPosition;
    ASSERT_EQ(pSeeking->QueryInterface(IID_IMediaPosition, pPosition.PPV()), S_OK);
    REFTIME length = 0;
    EXPECT_EQ(pPosition->get_Duration(&length), E_NOTIMPL);

    // Both belong to the filter's object.
    CInterfacePtr<IBaseFilter> pFilter;
    ASSERT_EQ(pPosition->QueryInterface(IID_IBaseFilter, pFilter.PPV()), S_OK);
    // The position object is aggregated, so a query on it goes to the filter, and the same
    // IBaseFilter pointer comes back.
    EXPECT_EQ(pFilter.Get(), m_pRenderer->Filter());

    HRESULT hr = S_OK;
    CPosPassThru withoutPin(TEXT("no pin"), nullptr, &hr, nullptr);
    // The constructor can report only through hr, which starts as S_OK, so E_POINTER must come
    // from the null pin.
    EXPECT_EQ(hr, E_POINTER);
}

TEST_F(PosPassThruTest, ReachesTheUpstreamPin) {
    AddSource(MakeYuy2Type(64, 48));
    ASSERT_EQ(Connect(), S_OK);

    CInterfacePtr<IMediaSeeking> pSeeking;
    ASSERT_EQ(m_pRenderer->Filter()->QueryInterface(IID_IMediaSeeking, pSeeking.PPV()), S_OK);
    LONGLONG duration = 0;
    ASSERT_EQ(pSeeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, kTestSourceDuration);
    DWORD caps = 0;
    ASSERT_EQ(pSeeking->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps, kTestSourceCapabilities);

    LONGLONG current = 5000, stop = 9000;
    // Comparing with a count taken beforehand keeps calls made earlier, such as during the
    // connection, out of the result.
    const LONG calls = m_pSource->SetPositionsCalls();
    ASSERT_EQ(pSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                     AM_SEEKING_AbsolutePositioning),
              S_OK);
    EXPECT_EQ(m_pSource->SetPositionsCalls(), calls + 1);
    EXPECT_EQ(m_pSource->CurrentPosition(), 5000);
    EXPECT_EQ(m_pSource->StopPosition(), 9000);
    // Cleared so that 5000 and 9000 can only come back from the source.
    current = stop = 0;
    ASSERT_EQ(pSeeking->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(current, 5000);
    EXPECT_EQ(stop, 9000);

    // The source pin has no IMediaPosition.
    CInterfacePtr<IMediaPosition> pPosition;
    ASSERT_EQ(m_pRenderer->Filter()->QueryInterface(IID_IMediaPosition, pPosition.PPV()), S_OK);
    REFTIME length = 0;
    EXPECT_EQ(pPosition->get_Duration(&length), E_NOTIMPL);

    // The graph's own seeking asks its renderers.
    CInterfacePtr<IMediaSeeking> pGraphSeeking;
    ASSERT_EQ(m_pGraph->QueryInterface(IID_IMediaSeeking, pGraphSeeking.PPV()), S_OK);
    duration = 0;
    ASSERT_EQ(pGraphSeeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, kTestSourceDuration);
}

TEST_F(PosPassThruTest, PositionDispatchUsesTheRuntimeTypeLibrary) {
    CInterfacePtr<IMediaPosition> pPosition;
    ASSERT_EQ(m_pRenderer->Filter()->QueryInterface(IID_IMediaPosition, pPosition.PPV()), S_OK);
    UINT count = 0;
    ASSERT_EQ(pPosition->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* pInfo = nullptr;
    // With one type info the only valid index is 0, so 1 is the first one out of range.
    EXPECT_EQ(pPosition->GetTypeInfo(1, 0, &pInfo), DISP_E_BADINDEX);

    OLECHAR name[] = L"Duration";
    LPOLESTR names[] = {name};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(pPosition->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_NE(id, DISPID_UNKNOWN);
    // Unconnected, a property read through Invoke reaches get_Duration,
    // whose failure comes back as the exception's code.
    DISPPARAMS none = {};
    VARIANT result;
    VariantInit(&result);
    // Zeroed so that strings Invoke leaves unset are null when they are freed below.
    EXCEPINFO exception = {};
    EXPECT_EQ(pPosition->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &exception,
                                nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, E_NOTIMPL);
    // The caller of Invoke owns these three strings; SysFreeString ignores a null one.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
}

}  // namespace
