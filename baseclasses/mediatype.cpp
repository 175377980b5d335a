/*
 * Copies, compares and frees media types whose format block lives in task memory and whose pUnk is
 * a counted reference. CMediaType builds on the free functions: copy construction and Set go
 * through CopyMediaType, destruction through FreeMediaType. The code here changes pbFormat and
 * cbFormat together, so a failed allocation leaves both zero or, in ReallocFormatBuffer, both as
 * they were.
 */
#include "mediatype.h"

#include <cstring>

namespace {

// Blocks of length bytes; a missing block equals only another missing one.
bool FormatsEqual(const BYTE* a, const BYTE* b, ULONG length) {
    if (!a || !b) return a == b;
    return memcmp(a, b, length) == 0;
}

}  // namespace

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.pbFormat) CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk) {
        IUnknown* pUnk = mt.pUnk;
        // Cleared before the call, so that code run by the Release cannot find the pointer here
        // and release it again.
        mt.pUnk = nullptr;
        pUnk->Release();
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    if (!pmtTarget || !pmtSource) return E_POINTER;
    *pmtTarget = *pmtSource;
    // A format block is a pointer together with its length; with either
    // missing there is nothing that could be copied safely.
    pmtTarget->pbFormat = nullptr;
    pmtTarget->cbFormat = 0;
    HRESULT hr = S_OK;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (pmtTarget->pbFormat) {
            pmtTarget->cbFormat = pmtSource->cbFormat;
            memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
        } else {
            hr = E_OUTOFMEMORY;
        }
    }
    // The struct copy duplicated the pointer without counting it. The AddRef also runs after a
    // failed format allocation, so the target can go to FreeMediaType in either case.
    if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
    return hr;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    if (!pSrc) return nullptr;
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt) return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        DeleteMediaType(pmt);
        return nullptr;
    }
    return pmt;
}

CMediaType::CMediaType() {
    InitMediaType();
}

CMediaType::CMediaType(const GUID* ptype) {
    InitMediaType();
    majortype = *ptype;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    const HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr) && phr) *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt), phr) {}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

HRESULT CMediaType::Set(const CMediaType& rt) {
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    if (&rt == this) return S_OK;
    // Copy first: rt may be reached through our own pUnk or format.
    AM_MEDIA_TYPE copy;
    const HRESULT hr = CopyMediaType(&copy, &rt);
    // copy is a plain struct without a destructor, so the assignment below moves its block and
    // reference here. When the format could not be allocated the old contents still go, and the
    // other fields are the new ones.
    FreeMediaType(*this);
    *static_cast<AM_MEDIA_TYPE*>(this) = copy;
    return hr;
}

// The sample size, the fixed-size and compression flags and pUnk do not count.
bool CMediaType::operator==(const CMediaType& rt) const {
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat &&
           (cbFormat == 0 || FormatsEqual(pbFormat, rt.pbFormat, cbFormat));
}

BOOL CMediaType::IsValid() const {
    return !IsEqualGUID(majortype, GUID_NULL);
}

ULONG CMediaType::GetSampleSize() const {
    return bFixedSizeSamples ? lSampleSize : 0;
}

void CMediaType::SetSampleSize(ULONG sz) {
    // Zero stands for variable size; lSampleSize keeps its old value, but GetSampleSize then
    // answers 0.
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

BOOL CMediaType::SetFormat(const BYTE* pFormat, ULONG length) {
    if (length != 0 && !pFormat) return FALSE;
    // Frees the old block before the copy, so pFormat must not point into it. Length 0 just clears
    // the format and succeeds.
    BYTE* p = AllocFormatBuffer(length);
    if (!p && length != 0) return FALSE;
    if (length != 0) memcpy(p, pFormat, length);
    return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    ResetFormatBuffer();
    if (length == 0) return nullptr;
    pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (pbFormat) cbFormat = length;
    return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    // With no block yet this allocates one. Growing from 4 bytes to 10 keeps the first 4 and
    // leaves the other 6 uninitialised.
    auto* p = static_cast<BYTE*>(CoTaskMemRealloc(pbFormat, length));
    if (!p) return nullptr;  // the old block stays
    pbFormat = p;
    cbFormat = length;
    return pbFormat;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType() {
    ZeroMemory(static_cast<AM_MEDIA_TYPE*>(this), sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

// GUID_NULL in ppartial matches anything, so a partial type with just a major type accepts every
// subtype and format. Once its format type is set the block counts too: a partial with cbFormat 0
// rejects a type whose cbFormat is 88.
BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) &&
        !IsEqualGUID(majortype, ppartial->majortype))
        return FALSE;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype))
        return FALSE;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype)) return FALSE;
        if (cbFormat != ppartial->cbFormat) return FALSE;
        if (cbFormat != 0 && !FormatsEqual(pbFormat, ppartial->pbFormat, cbFormat)) return FALSE;
    }
    return TRUE;
}
