/*
 * Puts scripted filter mappers in the way of code that creates the real ones through COM. Two
 * class factories are registered under the platform's mapper class ids; each makes a new mapper on
 * request, or returns the failure set in the script. The mappers append their calls to the script
 * and answer from its result list. The script is shared by pointer, so it has to outlive the
 * registration and every mapper made from it.
 */
#include "fakemapper.h"

#include <new>
#include <uuids.h>

namespace {

// IUnknown of an object with one interface, made with one reference.
template <class Interface>
class CSingleInterface : public Interface {
public:
    // Release deletes through this class, so the destructor must be virtual for the derived one,
    // which lowers the live count, to run.
    virtual ~CSingleInterface() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer without interlocked access, so these objects are meant for
    // calls from one thread at a time.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because the member no longer exists after the delete.
        const ULONG count = --m_cRef;
        if (count == 0) delete this;
        return count;
    }

private:
    ULONG m_cRef = 1;
};

// A stand-in mapper: counted live in the script, recording its calls there.
template <class Interface>
class CFakeBase : public CSingleInterface<Interface> {
public:
    // Paired with the destructor, this leaves liveMappers at 0 once the code under test has
    // released every mapper it created.
    explicit CFakeBase(MapperScript* pScript) : m_pScript(pScript) { ++m_pScript->liveMappers; }
    ~CFakeBase() override { --m_pScript->liveMappers; }

protected:
    // The call's position in the record picks its answer. With results {S_OK, E_FAIL}, the second
    // recorded call fails, and the third and later ones get S_OK. The index is read before the
    // push, so counting starts at 0.
    HRESULT Record(MapperCall call) {
        const size_t index = m_pScript->calls.size();
        m_pScript->calls.push_back(std::move(call));
        return index < m_pScript->results.size() ? m_pScript->results[index] : S_OK;
    }

    MapperScript* const m_pScript;
};

// Fills in the fields common to the recorded methods. A null name leaves the string empty, since a
// std::wstring cannot be assigned from a null pointer.
MapperCall Call(const char* method, REFCLSID clsid, LPCWSTR name = nullptr) {
    MapperCall call;
    call.method = method;
    call.clsid = clsid;
    if (name) call.name = name;
    return call;
}

class CFakeMapper2 : public CFakeBase<IFilterMapper2> {
public:
    using CFakeBase::CFakeBase;

    // Methods that return E_NOTIMPL are not recorded, so they use up no entry of the result list.
    STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) override {
        MapperCall call = Call("UnregisterFilter", Filter);
        call.extrasNull = !pclsidCategory && !szInstance;
        return Record(std::move(call));
    }
    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                const REGFILTER2* prf2) override {
        MapperCall call = Call("RegisterFilter", clsidFilter, Name);
        call.extrasNull = !ppMoniker && !pclsidCategory && !szInstance;
        call.pRf2 = prf2;
        // This copies the structure only. The pin array it points to still belongs to the caller.
        if (prf2) call.rf2 = *prf2;
        return Record(std::move(call));
    }
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker**, DWORD, WINBOOL, DWORD, WINBOOL, DWORD,
                                     const GUID*, const REGPINMEDIUM*, const CLSID*, WINBOOL,
                                     WINBOOL, DWORD, const GUID*, const REGPINMEDIUM*,
                                     const CLSID*) override {
        return E_NOTIMPL;
    }
};

class CFakeMapper : public CFakeBase<IFilterMapper> {
public:
    using CFakeBase::CFakeBase;

    STDMETHODIMP RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) override {
        MapperCall call = Call("RegisterFilter", clsid, Name);
        call.merit = dwMerit;
        return Record(std::move(call));
    }
    STDMETHODIMP RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterPin(CLSID Filter, LPCWSTR Name, WINBOOL bRendered, WINBOOL bOutput,
                             WINBOOL bZero, WINBOOL bMany, CLSID ConnectsToFilter,
                             LPCWSTR ConnectsToPin) override {
        MapperCall call = Call("RegisterPin", Filter, Name);
        call.flags[0] = bRendered;
        call.flags[1] = bOutput;
        call.flags[2] = bZero;
        call.flags[3] = bMany;
        call.other = ConnectsToFilter;
        if (ConnectsToPin) call.connectsToPin = ConnectsToPin;
        return Record(std::move(call));
    }
    STDMETHODIMP RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                 CLSID clsSubType) override {
        MapperCall call = Call("RegisterPinType", clsFilter, strName);
        call.other = clsMajorType;
        call.subtype = clsSubType;
        return Record(std::move(call));
    }
    STDMETHODIMP UnregisterFilter(CLSID Filter) override { return Record(Call("UnregisterFilter", Filter)); }
    STDMETHODIMP UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterPin(CLSID, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMatchingFilters(IEnumRegFilters**, DWORD, WINBOOL, CLSID, CLSID, WINBOOL,
                                     WINBOOL, CLSID, CLSID) override {
        return E_NOTIMPL;
    }
};

// Makes one kind of stand-in, or fails as the script says.
template <class Fake>
class CFakeFactory : public CSingleInterface<IClassFactory> {
public:
    // The member pointer selects which creation result of the script this factory obeys, so one
    // template serves both mappers.
    CFakeFactory(MapperScript* pScript, HRESULT MapperScript::*result)
        : m_pScript(pScript), m_result(result) {}

    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        // Read at each creation, so a test can change the outcome while the factories stay
        // registered.
        const HRESULT hr = m_pScript->*m_result;
        if (FAILED(hr)) return hr;
        Fake* pFake = new (std::nothrow) Fake(m_pScript);
        if (!pFake) return E_OUTOFMEMORY;
        const HRESULT hrQuery = pFake->QueryInterface(riid, ppv);
        // Drops the reference the mapper was made with. After a successful query the caller's
        // reference remains; after a failed one this deletes the mapper.
        pFake->Release();
        return hrQuery;
    }
    STDMETHODIMP LockServer(WINBOOL) override { return S_OK; }

private:
    MapperScript* const m_pScript;
    HRESULT MapperScript::*const m_result;
};

}  // namespace

// Each factory starts with one reference, owned here. COM must already be initialized on the
// calling thread. If a registration fails its cookie stays 0, which is how Registered() finds out.
// REGCLS_MULTIPLEUSE lets one registration serve repeated creations.
CFakeMappers::CFakeMappers(MapperScript* pScript)
    : m_pFactory2(new CFakeFactory<CFakeMapper2>(pScript, &MapperScript::createMapper2)),
      m_pFactory1(new CFakeFactory<CFakeMapper>(pScript, &MapperScript::createMapper)) {
    CoRegisterClassObject(CLSID_FilterMapper2, m_pFactory2, CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &m_cookie2);
    CoRegisterClassObject(CLSID_FilterMapper, m_pFactory1, CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &m_cookie1);
}

CFakeMappers::~CFakeMappers() {
    // Revoking makes COM give up its own references, so the releases below drop the last ones
    // unless someone else still holds a factory.
    if (m_cookie2) CoRevokeClassObject(m_cookie2);
    if (m_cookie1) CoRevokeClassObject(m_cookie1);
    m_pFactory2->Release();
    m_pFactory1->Release();
}
