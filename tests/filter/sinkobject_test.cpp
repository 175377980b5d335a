// The sink as a COM object: creation, aggregation, the routing of interface
// queries, reference counts, and IFileSinkFilter.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "comptr.h"
#include "consumerchannel.h"
#include "filterpins.h"
#include "framesink.h"
#include "framesinkinspector.h"
#include "scopedhandle.h"
#include "testfolder.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

// An outer object that aggregates the sink: answers IUnknown itself and
// hands every other query to the sink's non-delegating IUnknown.
class COuter : public IUnknown {
public:
    // The count is already 1 when this body runs, so references the sink takes and drops on its
    // outer object during creation cannot delete it. The one non-delegating reference taken here
    // is what keeps the sink alive.
    explicit COuter(HRESULT* phr) {
        m_inner = CFrameSink::CreateInstance(this, phr);
        if (m_inner) m_inner->NonDelegatingAddRef();
    }
    CUnknown* Inner() const { return m_inner; }
    LONG Count() const { return m_ref; }

    // Answering IUnknown here gives the aggregate a single identity. For other interfaces the sink
    // makes the reference, and it lands on this object's count because the sink delegates to its
    // outer object.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner->NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_ref); }
    // Setting the count back to 1 before the sink is released makes an AddRef and Release pair
    // from its teardown go 1, 2, 1. From zero it would go 0, 1, 0 and enter the deleting branch a
    // second time.
    STDMETHODIMP_(ULONG) Release() override {
        const LONG ref = InterlockedDecrement(&m_ref);
        if (ref == 0) {
            m_ref = 1;  // the inner object's last calls must not bring us back here
            if (m_inner) m_inner->NonDelegatingRelease();
            delete this;
        }
        return ref;
    }

private:
    // Private, so that the object can be made only with new and ends only through Release.
    virtual ~COuter() = default;
    CUnknown* m_inner = nullptr;
    volatile LONG m_ref = 1;
};

// INonDelegatingUnknown declares its three methods in the order of IUnknown, so its vtable can be
// called as one. The static_cast comes first to reach the right base subobject; the
// reinterpret_cast then changes the type and not the address. AddRef on the result is
// NonDelegatingAddRef.
IUnknown* AsUnknown(CUnknown* object) {
    return reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(object));
}

// Release returns the count left after the extra reference is dropped, which is the count before
// the call: 3 goes to 4 and back to 3. This holds only while no other thread takes or drops
// references on the object.
ULONG CountOf(IUnknown* unknown) {
    unknown->AddRef();
    return unknown->Release();
}

// What a query is expected to lead to. kPosition has no pointer in the fixture to compare with, so
// the test only asks that the same pointer comes back each time; kNone stands for E_NOINTERFACE
// with a null result.
enum class Answer { kSinkItself, kFilter, kPosition, kIdentity, kNone };

struct Route {
    const IID* iid;
    const char* name;
    Answer answer;
};

// IBaseFilter derives from IMediaFilter, and that from IPersist, so one pointer can serve all
// three. The two pin interfaces are listed as refused because they are reached through the
// filter's pin, not by a query on the sink.
const Route kRoutes[] = {
    {&IID_IFileSinkFilter, "IFileSinkFilter", Answer::kSinkItself},
    {&IID_IBaseFilter, "IBaseFilter", Answer::kFilter},
    {&IID_IMediaFilter, "IMediaFilter", Answer::kFilter},
    {&IID_IPersist, "IPersist", Answer::kFilter},
    {&IID_IMediaSeeking, "IMediaSeeking", Answer::kPosition},
    {&IID_IMediaPosition, "IMediaPosition", Answer::kPosition},
    {&IID_IUnknown, "IUnknown", Answer::kIdentity},
    {&IID_IPin, "IPin", Answer::kNone},
    {&IID_IMemInputPin, "IMemInputPin", Answer::kNone},
    {&IID_IAMovieSetup, "IAMovieSetup", Answer::kNone},
    {&IID_IQualityControl, "IQualityControl", Answer::kNone},
};

// Runs with the sink standalone and aggregated under COuter.
class SinkIdentity : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Taken before anything is created, so that TearDown can compare against it and notice an
        // object that outlived the test.
        m_objectsAtStart = CBaseObject::ObjectsActive();
        HRESULT hr = S_OK;
        if (GetParam()) {
            // COuter takes the sink's non-delegating reference itself; the standalone branch has
            // to take its own. In both cases the fixture ends up owning one reference, on the
            // outer object or on the sink.
            m_outer = new COuter(&hr);
            m_inner = m_outer->Inner();
            m_controlling = m_outer;
        } else {
            m_inner = CFrameSink::CreateInstance(nullptr, &hr);
            ASSERT_NE(m_inner, nullptr);
            EXPECT_EQ(m_inner->NonDelegatingAddRef(), 1u);
            // Standalone, the sink's non-delegating IUnknown is the controlling one, so CountOf
            // and InnerCount read the same counter. Under COuter they read two different ones.
            m_controlling = AsUnknown(m_inner);
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(m_inner, nullptr);
        ASSERT_EQ(m_controlling->QueryInterface(IID_IFileSinkFilter, m_fileSink.PPV()), S_OK);
        ASSERT_EQ(m_controlling->QueryInterface(IID_IBaseFilter, m_filter.PPV()), S_OK);
    }

    // The interface pointers go first because they hold references on the controlling object.
    // After that one reference should be left, so a test that forgets a Release shows up here as a
    // count above 1, or as a last Release that does not return 0.
    void TearDown() override {
        m_fileSink.Release();
        m_filter.Release();
        if (m_outer) {
            EXPECT_EQ(m_outer->Count(), 1);
            m_outer->Release();
        } else if (m_inner) {
            EXPECT_EQ(m_inner->NonDelegatingRelease(), 0u);
        }
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_objectsAtStart);
    }

    // Reads the sink's own counter, bypassing any outer object, by the same up-and-down step as
    // CountOf.
    ULONG InnerCount() {
        m_inner->NonDelegatingAddRef();
        return m_inner->NonDelegatingRelease();
    }

    LONG m_objectsAtStart = 0;
    COuter* m_outer = nullptr;
    CUnknown* m_inner = nullptr;
    // Borrowed: it holds no reference of its own and is valid as long as m_outer or m_inner is.
    IUnknown* m_controlling = nullptr;
    CInterfacePtr<IFileSinkFilter> m_fileSink;
    CInterfacePtr<IBaseFilter> m_filter;
};

TEST_P(SinkIdentity, RoutesEveryQueryByTheTableFromEveryInterface) {
    // A value that is neither null nor a real object, so that a refused query passes only if it
    // really writes null to the result.
    void* ppvMarker = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(m_inner->NonDelegatingQueryInterface(IID_IFileSinkFilter, nullptr), E_POINTER);

    // COM requires a query to give the same answer whichever interface of the object it is made
    // on, so each row of the table is tried from the controlling IUnknown, from IFileSinkFilter
    // and from IBaseFilter.
    IUnknown* doors[] = {m_controlling, m_fileSink.Get(), m_filter.Get()};
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        void* answered = nullptr;
        for (IUnknown* door : doors) {
            const ULONG before = CountOf(m_controlling);
            void* pv = ppvMarker;
            const HRESULT hr = door->QueryInterface(*route.iid, &pv);
            if (route.answer == Answer::kNone) {
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(pv, nullptr);
                EXPECT_EQ(CountOf(m_controlling), before);
                continue;
            }
            ASSERT_EQ(hr, S_OK);
            ASSERT_NE(pv, nullptr);
            EXPECT_EQ(CountOf(m_controlling), before + 1) << "one reference, on the controlling IUnknown";
            // The first door sets the pointer the other two must match. Its reference is dropped
            // at the end of the round, so answered is compared as an address and never called
            // through.
            if (!answered) answered = pv;
            EXPECT_EQ(pv, answered) << "the same pointer through every interface";

            // COM identity: every interface leads back to the controlling IUnknown.
            IUnknown* unknown = static_cast<IUnknown*>(pv);
            IUnknown* identity = nullptr;
            ASSERT_EQ(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity, m_controlling);
            // Both references, the identity's and the queried interface's, are given back before
            // the next door, so that the count read there starts from the same level.
            identity->Release();
            unknown->Release();
        }
        switch (route.answer) {
        case Answer::kSinkItself:
            EXPECT_EQ(answered, static_cast<void*>(m_fileSink.Get()));
            break;
        case Answer::kFilter:
            EXPECT_EQ(answered, static_cast<void*>(m_filter.Get()))
                << "IBaseFilter, IMediaFilter and IPersist are one pointer";
            break;
        case Answer::kIdentity:
            EXPECT_EQ(answered, static_cast<void*>(m_controlling));
            break;
        case Answer::kPosition:
        case Answer::kNone:
            break;
        }
    }
}

TEST_P(SinkIdentity, OnePositionPassThroughServesBothInterfaces) {
    // Counting live base-class objects shows when the pass-through comes into being: the first
    // query adds exactly one, and the later ones, made through the pass-through itself and through
    // the filter, add none.
    const LONG objectsBefore = CBaseObject::ObjectsActive();
    CInterfacePtr<IMediaSeeking> seeking;
    ASSERT_EQ(m_controlling->QueryInterface(IID_IMediaSeeking, seeking.PPV()), S_OK);
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore + 1) << "made on first demand";

    CInterfacePtr<IMediaPosition> position;
    ASSERT_EQ(seeking->QueryInterface(IID_IMediaPosition, position.PPV()), S_OK);
    CInterfacePtr<IMediaSeeking> seekingAgain;
    ASSERT_EQ(position->QueryInterface(IID_IMediaSeeking, seekingAgain.PPV()), S_OK);
    CInterfacePtr<IMediaPosition> positionAgain;
    ASSERT_EQ(m_filter->QueryInterface(IID_IMediaPosition, positionAgain.PPV()), S_OK);
    EXPECT_EQ(seekingAgain.Get(), seeking.Get());
    EXPECT_EQ(positionAgain.Get(), position.Get());
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore + 1) << "no second pass-through";
}

TEST_P(SinkIdentity, ReferencesReachTheControllingUnknownOnly) {
    // The pin is included because its lifetime is that of the filter: a reference on it has to
    // keep the whole sink alive, and so must show on the controlling count.
    CInterfacePtr<IPin> pin(FirstPin(m_filter.Get()));
    ASSERT_TRUE(pin);
    CInterfacePtr<IMediaSeeking> seeking;
    ASSERT_EQ(m_fileSink->QueryInterface(IID_IMediaSeeking, seeking.PPV()), S_OK);

    IUnknown* interfaces[] = {m_fileSink.Get(), m_filter.Get(), pin.Get(), seeking.Get()};
    const ULONG inner = InnerCount();
    for (IUnknown* unknown : interfaces) {
        const ULONG before = CountOf(m_controlling);
        unknown->AddRef();
        EXPECT_EQ(CountOf(m_controlling), before + 1);
        // Checked only when aggregated. Standalone, the sink's own count is the controlling count
        // and has just risen by one.
        if (GetParam()) {
            EXPECT_EQ(InnerCount(), inner) << "the sink's own count stays the outer object's one reference";
        }
        unknown->Release();
        EXPECT_EQ(CountOf(m_controlling), before);
    }

    // The non-delegating IUnknown stays the sink's own, also under an outer object.
    IUnknown* own = nullptr;
    // This is the one query an aggregated object must not pass outward: the outer object needs a
    // way to the inner IUnknown to control its lifetime. The reference therefore lands on the
    // sink's own count, as the next checks show, and is given back there.
    ASSERT_EQ(m_inner->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&own)), S_OK);
    EXPECT_EQ(own, AsUnknown(m_inner));
    EXPECT_EQ(InnerCount(), inner + 1);
    m_inner->NonDelegatingRelease();
}

TEST_P(SinkIdentity, FilterHasOneInputPinReachedOnlyThroughIt) {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(m_filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TavrinFrameSink);

    CInterfacePtr<IEnumPins> pins;
    ASSERT_EQ(m_filter->EnumPins(&pins), S_OK);
    IPin* all[2] = {};
    ULONG fetched = 0;
    // Two pins are asked for although one is expected: S_FALSE with fetched at 1 means the
    // enumeration ran out, which proves that there is no second pin.
    EXPECT_EQ(pins->Next(2, all, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    CInterfacePtr<IPin> pin(all[0]);

    CInterfacePtr<IPin> found;
    ASSERT_EQ(m_filter->FindPin(L"Input", &found), S_OK);
    EXPECT_EQ(found.Get(), pin.Get());
    PIN_INFO info = {};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Input");
    EXPECT_EQ(info.dir, PINDIR_INPUT);
    EXPECT_EQ(info.pFilter, m_filter.Get());
    // QueryPinInfo hands out pFilter with a reference. Kept, it would make the count checks in
    // TearDown fail.
    if (info.pFilter) info.pFilter->Release();

    // The pin answers its own interfaces, not the sink's.
    CInterfacePtr<IMemInputPin> input;
    EXPECT_EQ(pin->QueryInterface(IID_IMemInputPin, input.PPV()), S_OK);
    void* pv = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(pin->QueryInterface(IID_IFileSinkFilter, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
}

// Bool() yields false and then true, so each SinkIdentity test runs twice; the lambda turns the
// flag into a readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P(Sink, SinkIdentity, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Aggregated") : std::string("Standalone");
                         });

// IFileSinkFilter on a standalone sink that is never connected.
class SinkNaming : public ::testing::Test {
protected:
    // The sink is created without an outer object, so the fixture's non-delegating reference and
    // those of m_fileSink are on one count, and DestroySink can bring it to zero.
    void SetUp() override {
        HRESULT hr = S_OK;
        m_unknown = CFrameSink::CreateInstance(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        m_unknown->NonDelegatingAddRef();
        ASSERT_EQ(m_unknown->NonDelegatingQueryInterface(IID_IFileSinkFilter, m_fileSink.PPV()), S_OK);
    }
    void TearDown() override { DestroySink(); }

    // Some tests call this themselves to look at what destruction leaves on disk, and TearDown
    // then calls it again. Clearing m_unknown makes the second call do nothing. Channel and Writer
    // must not be used afterwards, as they read the sink through that pointer.
    void DestroySink() {
        m_fileSink.Release();
        if (m_unknown) m_unknown->NonDelegatingRelease();
        m_unknown = nullptr;
    }
    const CFrameChannel& Channel() const { return CFrameSinkInspector::Channel(static_cast<CFrameSink*>(m_unknown)); }
    const CFrameWriter& Writer() const { return CFrameSinkInspector::Writer(static_cast<CFrameSink*>(m_unknown)); }
    // The placeholder keeps a missing name apart from an empty one, which the sink can also hold.
    // The name arrives as a task-memory copy owned by the caller, hence the CoTaskMemFree, which
    // accepts null.
    std::wstring CurrentName() {
        LPOLESTR name = nullptr;
        EXPECT_EQ(m_fileSink->GetCurFile(&name, nullptr), S_OK);
        std::wstring result = name ? name : L"<none>";
        CoTaskMemFree(name);
        return result;
    }

    CUnknown* m_unknown = nullptr;
    CInterfacePtr<IFileSinkFilter> m_fileSink;
};

// While registered, every task-memory allocation of the process fails.
class CFailingMallocSpy : public IMallocSpy {
public:
    // No reference is counted here: the spy lives on the test's stack, and AddRef and Release
    // return constants. It must therefore be revoked before it goes out of scope.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IMallocSpy) {
            *ppv = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The request goes through unchanged and the real allocator runs; the failure is made
    // afterwards, in PostAlloc. The remaining hooks pass their values on, so freeing, resizing and
    // size queries behave as usual while the spy is registered.
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T cbRequest) override { return cbRequest; }
    // The block the allocator made is kept from the caller: a test leaks it.
    void* STDMETHODCALLTYPE PostAlloc(void*) override { return nullptr; }
    void* STDMETHODCALLTYPE PreFree(void* pRequest, BOOL) override { return pRequest; }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* pRequest, SIZE_T cbRequest, void** ppNewRequest, BOOL) override {
        *ppNewRequest = pRequest;
        return cbRequest;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* pActual, BOOL) override { return pActual; }
    void* STDMETHODCALLTYPE PreGetSize(void* pRequest, BOOL) override { return pRequest; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T cbActual, BOOL) override { return cbActual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* pRequest, BOOL) override { return pRequest; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int fActual) override { return fActual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

// Compares raw bytes instead of fields, so any padding inside the structure counts too: it passes
// only if the whole structure was cleared.
bool IsAllZero(const AM_MEDIA_TYPE& mt) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&mt);
    for (size_t i = 0; i < sizeof(mt); ++i)
        if (bytes[i]) return false;
    return true;
}

TEST_F(SinkNaming, GetCurFileHandsOutATaskMemoryCopyAndAnEmptyType) {
    AM_MEDIA_TYPE mt;
    // Filled with a non-zero pattern so that a byte the sink fails to clear is noticed. The same
    // is done again before the second successful call.
    std::memset(&mt, 0xCD, sizeof(mt));
    LPOLESTR name = reinterpret_cast<LPOLESTR>(0x1234);
    EXPECT_EQ(m_fileSink->GetCurFile(nullptr, &mt), E_POINTER);
    EXPECT_EQ(m_fileSink->SetFileName(nullptr, nullptr), E_POINTER);

    // Having no name yet is a success with a null name, not an error, so a caller has to look at
    // the pointer as well as the result.
    EXPECT_EQ(m_fileSink->GetCurFile(&name, &mt), S_OK);
    EXPECT_EQ(name, nullptr);
    EXPECT_TRUE(IsAllZero(mt));

    const std::wstring given = UniqueChannelName(L"cur");
    CMediaType format = MakeYuy2Type(20, 20);
    ASSERT_EQ(m_fileSink->SetFileName(given.c_str(), &format), S_OK);
    std::memset(&mt, 0xCD, sizeof(mt));
    ASSERT_EQ(m_fileSink->GetCurFile(&name, &mt), S_OK);
    EXPECT_TRUE(IsAllZero(mt)) << "the format handed over is not reported back";
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, given.c_str());
    // Equal text at a different address: the caller gets a copy, not the string it passed in.
    EXPECT_NE(static_cast<const WCHAR*>(name), given.c_str());

    CInterfacePtr<IMalloc> malloc;
    ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
    // DidAlloc returns 1 for a block this allocator made. The size check below adds one character
    // for the terminator, and uses "at least" because an allocator may round up.
    EXPECT_EQ(malloc->DidAlloc(name), 1) << "the caller frees the copy with CoTaskMemFree";
    EXPECT_GE(malloc->GetSize(name), (given.size() + 1) * sizeof(WCHAR));
    CoTaskMemFree(name);

    // A copy that cannot be made is a failure, not a name that is missing.
    CFailingMallocSpy spy;
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    name = reinterpret_cast<LPOLESTR>(0x1234);
    const HRESULT hr = m_fileSink->GetCurFile(&name, nullptr);
    // Revoked before the results are checked, so that nothing after the call under test meets the
    // failing allocator.
    CoRevokeMallocSpy();
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(name, nullptr);
}

// Whether the sink holds the events of a channel, once the consumer has closed
// its own handles: an event without handles is gone.
bool SinkHoldsEvents(const std::wstring& channelName) {
    // OpenEventA finds existing events and never creates one, so success means that somebody still
    // has a handle. With the consumer's handles closed that can only be the sink. Both events must
    // be there; the handle opened here is closed at the end of each round and does not keep the
    // event alive.
    const std::string base = BaseNameOf(channelName);
    bool held = true;
    for (const std::string& name : {"Ox_Start" + base, "Ox_Ready" + base}) {
        CKernelHandle event;
        event.Reset(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
        held = held && event.IsOpen();
    }
    return held;
}

TEST_F(SinkNaming, NameLengthLimits) {
    const std::wstring first = UniqueChannelName(L"len");
    CMediaType format = MakeYuy2Type(20, 20);
    {
        // The events exist while the sink is named, so it can open them; at the end of the block
        // the consumer's handles close and the sink's are the only ones left, as SinkHoldsEvents
        // requires.
        CConsumerEvents events(first, false);
        ASSERT_EQ(m_fileSink->SetFileName(first.c_str(), &format), S_OK);
    }
    ASSERT_TRUE(SinkHoldsEvents(first));

    // Over 260 characters: the bare code 206, and nothing changes.
    const std::wstring tooLong(261, L'n');
    CMediaType other = MakeYuy2Type(640, 480);
    // The bare code is a positive number, so SUCCEEDED would accept it. The comparison has to be
    // with the exact value, here and for ERROR_INVALID_NAME below.
    EXPECT_EQ(m_fileSink->SetFileName(tooLong.c_str(), &other), static_cast<HRESULT>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(CurrentName(), first);
    EXPECT_TRUE(SinkHoldsEvents(first));
    EXPECT_EQ(Writer().Geometry().width, 20);
    EXPECT_EQ(Writer().Geometry().height, 20);

    // 260 characters are taken, but the ANSI path with its terminator does not
    // fit 260 bytes: the bare code 123, with name, events and format replaced.
    const std::wstring longest(260, L'n');
    EXPECT_EQ(m_fileSink->SetFileName(longest.c_str(), &other), static_cast<HRESULT>(ERROR_INVALID_NAME));
    EXPECT_EQ(CurrentName(), longest);
    EXPECT_FALSE(SinkHoldsEvents(first)) << "the earlier events are closed";
    EXPECT_EQ(Writer().Geometry().width, 640);
    EXPECT_EQ(Writer().Geometry().height, 480);
}

// Edge values of every field the geometry reads: a format that is no sane
// positive picture, or whose sizes leave 32 bits, is refused as a media type
// and changes nothing; the sample size 1000 keeps the region small, so that
// only the picture can refuse.
TEST_F(SinkNaming, FormatsThatAreNoSanePictureAreRefusedAndChangeNothing) {
    using Change = void (*)(VIDEOINFOHEADER&);
    // Each change is applied to a fresh, valid 320 by 240 YUY2 type, so what is refused is the one
    // thing the change alters. The lambdas capture nothing and so convert to plain function
    // pointers.
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"width -1", [](VIDEOINFOHEADER& f) { f.bmiHeader.biWidth = -1; }},
        {"width 0", [](VIDEOINFOHEADER& f) { f.bmiHeader.biWidth = 0; }},
        {"width INT_MIN", [](VIDEOINFOHEADER& f) { f.bmiHeader.biWidth = INT_MIN; }},
        {"height 0", [](VIDEOINFOHEADER& f) { f.bmiHeader.biHeight = 0; }},
        {"height INT_MIN", [](VIDEOINFOHEADER& f) { f.bmiHeader.biHeight = INT_MIN; }},
        {"all zero", [](VIDEOINFOHEADER& f) { f = VIDEOINFOHEADER(); }},
        {"target from INT_MIN to INT_MAX", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{INT_MIN, 0, INT_MAX, 10}; }},
        {"target inverted across", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{10, 0, 5, 10}; }},
        {"target inverted down", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{0, 10, 10, 5}; }},
        {"target left of the bitmap", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{-1, 0, 10, 10}; }},
        {"target above the bitmap", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{0, -1, 10, 10}; }},
        {"target past the right edge", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{0, 0, 321, 240}; }},
        {"target past the bottom", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{0, 0, 320, 241}; }},
        {"target past the bottom of a top-down bitmap",
         [](VIDEOINFOHEADER& f) {
             // A negative height marks a top-down bitmap. It still has 240 rows, so a bottom edge
             // of 241 is one row too far, as in the bottom-up case.
             f.bmiHeader.biHeight = -240;
             f.rcTarget = RECT{0, 0, 320, 241};
         }},
        {"target at INT_MAX", [](VIDEOINFOHEADER& f) { f.rcTarget = RECT{INT_MAX - 1, 0, INT_MAX, 1}; }},
        {"row bytes over 32 bits",
         [](VIDEOINFOHEADER& f) {
             // 0x20000000 pixels of 4 bytes make a row of 2,147,483,648 bytes, one more than a
             // signed 32-bit number can hold.
             f.bmiHeader.biBitCount = 32;
             f.bmiHeader.biWidth = 0x20000000;
         }},
        {"row bytes of width INT_MAX", [](VIDEOINFOHEADER& f) { f.bmiHeader.biWidth = INT_MAX; }},
        {"bits of the target's left edge over 32 bits",
         [](VIDEOINFOHEADER& f) {
             // The target lies inside the bitmap, so a bounds check alone would let it pass. Its
             // left edge is at bit 39999 * 65535 = 2,621,334,465, beyond the signed 32-bit maximum
             // of 2,147,483,647, although the row itself is only 327,675,000 bytes.
             f.bmiHeader.biBitCount = 65535;
             f.bmiHeader.biWidth = 40000;
             f.bmiHeader.biHeight = 1;
             f.rcTarget = RECT{39999, 0, 40000, 1};
         }},
        {"bytes above the target's top edge over 32 bits",
         [](VIDEOINFOHEADER& f) {
             // Again a target within the bitmap. At 2 bytes a pixel a row takes 2000 bytes, so the
             // 1,999,999 rows above the target come to 3,999,998,000 bytes, too many for a signed
             // 32-bit number.
             f.bmiHeader.biWidth = 1000;
             f.bmiHeader.biHeight = 2000000;
             f.rcTarget = RECT{0, 1999999, 1000, 2000000};
         }},
    };
    const std::wstring first = UniqueChannelName(L"sane");
    CMediaType format = MakeYuy2Type(20, 20);
    {
        CConsumerEvents events(first, false);
        ASSERT_EQ(m_fileSink->SetFileName(first.c_str(), &format), S_OK);
    }
    const DWORD regionSize = Writer().RegionSize();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaType bad = MakeYuy2Type(320, 240);
        bad.SetSampleSize(1000);
        c.change(*reinterpret_cast<VIDEOINFOHEADER*>(bad.Format()));
        // A new name for each case, so that PathExists below shows whether the refused call got as
        // far as making a backing file.
        const std::wstring other = UniqueChannelName(L"insane");
        EXPECT_EQ(m_fileSink->SetFileName(other.c_str(), &bad), E_INVALIDARG);
        EXPECT_EQ(CurrentName(), first);
        EXPECT_TRUE(SinkHoldsEvents(first));
        EXPECT_FALSE(PathExists(other));
        EXPECT_EQ(Writer().Geometry().width, 20);
        EXPECT_EQ(Writer().Geometry().height, 20);
        EXPECT_EQ(Writer().RegionSize(), regionSize);
    }
}

TEST_F(SinkNaming, NullMediaTypeKeepsTheFormat) {
    // The state before any format is given: a default region of 2,000,000 bytes and an empty
    // geometry.
    EXPECT_EQ(Writer().RegionSize(), 2000000u);
    EXPECT_EQ(Writer().Geometry().width, 0);
    EXPECT_EQ(Writer().Geometry().height, 0);
    EXPECT_EQ(Writer().Geometry().rowBytes, 0);

    // An odd width makes the row padding visible: 21 pixels of 2 bytes are 42 bytes, rounded up to
    // a multiple of four, 44. With the sample size cleared by SetVariableSize the region follows
    // from the picture: 44 * 20 + 16 = 896 bytes.
    CMediaType format = MakeYuy2Type(21, 20);
    format.SetVariableSize();
    ASSERT_EQ(m_fileSink->SetFileName(UniqueChannelName(L"fmt").c_str(), &format), S_OK);
    // The second call changes the name but passes no type, so the values checked below must have
    // survived from the first.
    ASSERT_EQ(m_fileSink->SetFileName(UniqueChannelName(L"fmt").c_str(), nullptr), S_OK);
    EXPECT_EQ(Writer().Geometry().width, 21);
    EXPECT_EQ(Writer().Geometry().height, 20);
    EXPECT_EQ(Writer().Geometry().rowBytes, 44);
    EXPECT_EQ(Writer().RegionSize(), 44u * 20 + 16);
}

TEST_F(SinkNaming, RenamingAndDestructionDeleteTheBackingFilesLeftBehind) {
    const std::wstring first = UniqueChannelName(L"two");
    const std::wstring second = UniqueChannelName(L"two");
    CMediaType format = MakeYuy2Type(20, 20);

    ASSERT_EQ(m_fileSink->SetFileName(first.c_str(), &format), S_OK);
    const DWORD attributes = GetFileAttributesW(first.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the probe leaves the file on disk";
    // Wine keeps the hidden attribute; the temporary one it does not store.
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);

    // Covers the case where the old and the new name are equal: deleting the earlier name's file
    // must not remove the one still in use.
    ASSERT_EQ(m_fileSink->SetFileName(first.c_str(), &format), S_OK);
    EXPECT_TRUE(PathExists(first)) << "naming the same channel again keeps its file";

    ASSERT_EQ(m_fileSink->SetFileName(second.c_str(), &format), S_OK);
    EXPECT_EQ(CurrentName(), second);
    EXPECT_FALSE(PathExists(first)) << "the earlier name's file goes with the name";
    EXPECT_TRUE(PathExists(second));

    // Destroyed within the test, because the file of the last name goes only with the sink.
    DestroySink();
    EXPECT_FALSE(PathExists(second));
}

TEST_F(SinkNaming, ANameAnotherSinkHoldsIsRefusedAndChangesNothing) {
    const std::wstring own = UniqueChannelName(L"own");
    const std::wstring held = UniqueChannelName(L"held");
    CMediaType small = MakeYuy2Type(20, 20);
    CMediaType large = MakeYuy2Type(640, 480);
    {
        // Gives the sink a complete earlier state, with name, open events and a small format, so
        // that a refusal which changes any of it is noticed.
        CConsumerEvents events(own, false);
        ASSERT_EQ(m_fileSink->SetFileName(own.c_str(), &small), S_OK);
    }
    // The holder: a paused sink with the channel open.
    HRESULT hr = S_OK;
    CUnknown* holder = CFrameSink::CreateInstance(nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    holder->NonDelegatingAddRef();
    CInterfacePtr<IFileSinkFilter> holderName;
    CInterfacePtr<IBaseFilter> holderFilter;
    ASSERT_EQ(holder->NonDelegatingQueryInterface(IID_IFileSinkFilter, holderName.PPV()), S_OK);
    ASSERT_EQ(holder->NonDelegatingQueryInterface(IID_IBaseFilter, holderFilter.PPV()), S_OK);
    ASSERT_EQ(holderName->SetFileName(held.c_str(), &small), S_OK);
    // SetFileName alone does not keep the channel; pausing opens it, and the mapping checked next
    // is the sign that the name is now held.
    ASSERT_EQ(holderFilter->Pause(), S_OK);
    ASSERT_TRUE(MappingExists(held));

    // Unlike the bare codes for bad names this is a real failure HRESULT. The large format is
    // passed on purpose: had it been taken, the width would be 640 instead of 20.
    EXPECT_EQ(m_fileSink->SetFileName(held.c_str(), &large), HRESULT_FROM_WIN32(ERROR_BUSY));
    EXPECT_EQ(CurrentName(), own);
    EXPECT_TRUE(SinkHoldsEvents(own));
    EXPECT_EQ(Writer().Geometry().width, 20);
    EXPECT_EQ(Writer().RegionSize(), 20u * 2 * 20 + 16);
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    ASSERT_TRUE(GetFileAttributesExW(held.c_str(), GetFileExInfoStandard, &file));
    // The holder's file has its small size, 20 * 2 * 20 + 16 = 816 bytes. A probe with the large
    // format would have needed room for 640 * 2 * 480 bytes of picture.
    EXPECT_EQ(file.nFileSizeLow, 20u * 2 * 20 + 16) << "the holder's file is not probed";

    // Once the holder stops, the name is free.
    ASSERT_EQ(holderFilter->Stop(), S_OK);
    EXPECT_EQ(m_fileSink->SetFileName(held.c_str(), &large), S_OK);
    // The interface pointers are let go before the last non-delegating reference, so that this
    // reference is the one that destroys the holder.
    holderFilter.Release();
    holderName.Release();
    holder->NonDelegatingRelease();
}

// Names under 4 characters have no base name: the sink holds them as given but
// treats them as no channel name at all, and never touches a file of that name.
TEST_F(SinkNaming, NamesUnderFourCharactersHoldNoChannel) {
    const wchar_t* const names[] = {L"", L"q", L"q7", L"q7z"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::Message() << "length " << wcslen(name));
        // An empty name cannot be a file, so that case checks only the results and the state of
        // the sink.
        const bool onDisk = *name != L'\0';
        if (onDisk) {
            CFileHandle file;
            // Opened without sharing, and closed at the end of this block, before the sink sees
            // the name. The four bytes written are the mark by which emptying or replacing the
            // file would be noticed later.
            file.Reset(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file.IsOpen());
            DWORD written = 0;
            WriteFile(file.Get(), "keep", 4, &written, nullptr);
        }
        CMediaType format = MakeYuy2Type(20, 20);
        // The call reports an error and still takes the name over, as the next line checks, so the
        // error does not mean that the earlier name is kept.
        EXPECT_EQ(m_fileSink->SetFileName(name, &format), static_cast<HRESULT>(ERROR_INVALID_NAME));
        EXPECT_EQ(CurrentName(), name);

        CInterfacePtr<IBaseFilter> filter;
        ASSERT_EQ(m_unknown->NonDelegatingQueryInterface(IID_IBaseFilter, filter.PPV()), S_OK);
        EXPECT_EQ(filter->Pause(), S_OK) << "the channel cannot open, the state change goes ahead";
        EXPECT_FALSE(Channel().IsBackingFileOpen());
        EXPECT_EQ(filter->Stop(), S_OK);
        if (onDisk) {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            ASSERT_TRUE(GetFileAttributesExW(name, GetFileExInfoStandard, &data));
            EXPECT_EQ(data.nFileSizeLow, 4u) << "not emptied by the sink";
        }
    }
    // Destroyed before the files are looked at, since deletion at that point is what is being
    // tested. By then the sink has held each of the names, so both renaming and destruction have
    // had their chance to delete one.
    DestroySink();
    for (const wchar_t* name : names) {
        if (!*name) continue;
        EXPECT_TRUE(PathExists(name)) << "destruction deletes nothing for a name without base name";
        // The sink leaves these files alone, so the test removes what it created.
        DeleteFileW(name);
    }
}

}  // namespace
