#pragma once
// AM_MEDIA_TYPE that owns its format block and its pUnk reference.

#include <windows.h>
#include <strmif.h>
#include <uuids.h>

// The format block comes from CoTaskMemAlloc, like that of every media type
// handed across an interface, so copies may go to callers that free them the
// COM way. Nothing throws: a copy that cannot allocate its format block is
// left without one and Set reports E_OUTOFMEMORY.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    // phr, when given, receives E_OUTOFMEMORY if the format block could not be copied.
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& rt, HRESULT* phr = nullptr);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& rt);
    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    // Equal major type, subtype, format type and format block.
    bool operator==(const CMediaType& rt) const;
    bool operator!=(const CMediaType& rt) const { return !(*this == rt); }

    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);

    // A major type is set.
    BOOL IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* ptype) { majortype = *ptype; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* ptype) { subtype = *ptype; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* ptype) { formattype = *ptype; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }

    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    // lSampleSize for fixed-size samples, else 0.
    ULONG GetSampleSize() const;
    void SetSampleSize(ULONG sz);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL bCompressed) { bTemporalCompression = bCompressed; }

    // Replaces the format block with a copy of length bytes at pFormat;
    // FALSE when it cannot be allocated (the type then has none).
    BOOL SetFormat(const BYTE* pFormat, ULONG length);
    // Replaces the format block with an uninitialised one of length bytes;
    // null when it cannot be allocated (the type then has none).
    BYTE* AllocFormatBuffer(ULONG length);
    // Grows or shrinks the format block, keeping its leading bytes.
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();

    // Back to an empty type: no major type, fixed-size samples of one byte.
    void InitMediaType();
    // A wildcard: no major type, or no format type.
    BOOL IsPartiallySpecified() const;
    // Every field that ppartial sets (major type, subtype, format type with its
    // block) is equal here.
    BOOL MatchesPartial(const CMediaType* ppartial) const;
};

// Frees the format block and releases pUnk; the structure stays.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a media type made by CreateMediaType (or handed out by an enumerator).
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
// Deep copy into pmtTarget, whose old contents are not freed; E_OUTOFMEMORY
// leaves the copy without a format block.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// A deep copy in task memory for DeleteMediaType; null when out of memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
