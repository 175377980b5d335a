/*
 * Asks the DirectShow filter mapper for the filters that match a query and keeps those of one
 * class. Each moniker's property bag is read for its class ID first, and only a match has its name
 * and filter data read. COM must be initialised on the calling thread; if the mapper cannot be
 * created, the result is empty, just as when nothing matches.
 */
#include "filtermapperview.h"

#include <oleauto.h>
#include <cstring>
#include <uuids.h>

#include "comptr.h"

namespace {

// A property that is missing or not a string gives an empty text. The text is copied before
// VariantClear frees the string.
std::wstring ReadBstr(IPropertyBag* pBag, LPCOLESTR name) {
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(pBag->Read(name, &value, nullptr)) && value.vt == VT_BSTR) text = value.bstrVal;
    VariantClear(&value);
    return text;
}

// The filter data's bytes; empty when there are none.
std::vector<BYTE> ReadBlob(IPropertyBag* pBag, LPCOLESTR name) {
    VARIANT value;
    VariantInit(&value);
    std::vector<BYTE> bytes;
    void* data = nullptr;
    // The type is checked before parray is touched, since the union holds an array only for this
    // type; access is ended only if it was gained.
    if (SUCCEEDED(pBag->Read(name, &value, nullptr)) && value.vt == (VT_ARRAY | VT_UI1) && value.parray &&
        SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
        const BYTE* first = static_cast<const BYTE*>(data);
        bytes.assign(first, first + value.parray->rgsabound[0].cElements);
        SafeArrayUnaccessData(value.parray);
    }
    VariantClear(&value);
    return bytes;
}

// The merit of serialised filter data, which starts with its version and
// the merit, 32 bits each.
DWORD MeritOf(const std::vector<BYTE>& filterData) {
    DWORD merit = 0;
    // The merit is bytes 4 to 7; data shorter than 8 bytes gives merit 0. Copying avoids reading a
    // DWORD from a byte buffer through a cast.
    if (filterData.size() >= 2 * sizeof(DWORD)) memcpy(&merit, filterData.data() + sizeof(DWORD), sizeof merit);
    return merit;
}

bool SameClass(const std::wstring& text, REFCLSID clsid) {
    CLSID parsed;
    // Compares parsed values, so the case of the hex digits does not matter; text that does not
    // parse matches no class.
    return !text.empty() && SUCCEEDED(CLSIDFromString(text.c_str(), &parsed)) && parsed == clsid;
}

}  // namespace

std::vector<MappedFilter> FindMappedFilters(REFCLSID clsid, const FilterQuery& query) {
    std::vector<MappedFilter> found;
    CInterfacePtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                mapper.PPV())))
        return found;
    CInterfacePtr<IEnumMoniker> monikers;
    // With an input type, one type pair is passed and an input pin is required; with null, neither
    // restricts the search.
    const HRESULT hr = mapper->EnumMatchingFilters(
        &monikers, 0, FALSE, query.minimumMerit, query.inputType != nullptr, query.inputType ? 1 : 0,
        query.inputType, nullptr, nullptr, query.render, query.outputNeeded, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr) || !monikers) return found;

    for (;;) {
        CInterfacePtr<IMoniker> moniker;
        // The pointers are declared inside the loop, so each round releases its moniker and bag,
        // also when it skips an entry.
        if (monikers->Next(1, &moniker, nullptr) != S_OK) break;
        CInterfacePtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PPV()))) continue;
        if (!SameClass(ReadBstr(bag.Get(), L"CLSID"), clsid)) continue;
        MappedFilter filter;
        filter.friendlyName = ReadBstr(bag.Get(), L"FriendlyName");
        const std::vector<BYTE> filterData = ReadBlob(bag.Get(), L"FilterData");
        filter.hasFilterData = !filterData.empty();
        filter.merit = MeritOf(filterData);
        // The search goes on after a match, as a class can be registered in more than one
        // category.
        found.push_back(filter);
    }
    return found;
}
