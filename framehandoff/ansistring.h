// A small narrow-character string, used only to build the channel's kernel
// object names.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "win32result.h"

// Holds length characters plus a NUL in a heap buffer, or no buffer at all.
//
// Allocation failure: an operation whose allocation fails leaves the string
// without storage (Data() null, Length() 0), exactly like a string that never
// had any. Name builders test Data() to tell a failed string from a made one.
// Nothing throws.
class CAnsiString {
public:
    CAnsiString();
    // A null text gives the empty string without storage; any other text,
    // the empty one included, is copied into a buffer of exactly its length + 1.
    explicit CAnsiString(const char* text);
    // Starts empty, then appends other; a copy of an empty string has no storage.
    CAnsiString(const CAnsiString& other);
    // Takes other's buffer, leaving other without storage. Lets the name
    // builders return by value without a copy that could fail.
    CAnsiString(CAnsiString&& other) noexcept;
    CAnsiString& operator=(const CAnsiString&) = delete;
    // Takes other's buffer, releasing this one's; other is left without storage.
    CAnsiString& operator=(CAnsiString&& other) noexcept;
    ~CAnsiString();

    LONG Length() const { return m_length; }
    const char* Data() const { return m_data; }
    char* Data() { return m_data; }

    // Character at index; a negative index counts from the end. Indexes before
    // the start give the first character, at or past the end the last one.
    // An empty string gives NUL.
    char CharAt(LONG index) const;

    // Nothing when length already equals n; a negative n means Length() + n.
    // Otherwise a buffer of n + 1 characters takes the first min(Length(), n)
    // characters, the rest up to n are set to NUL for the caller to fill, and
    // a NUL ends it. A negative Length() + n leaves the string without storage.
    void Resize(LONG length);

    // Nothing for an empty or null text; otherwise the text follows the old end.
    // The text may lie inside this string.
    void Append(const char* text);
    void Append(const CAnsiString& other);

    // n = SysStringLen(text), 0 for null. Holds the first n bytes of the text's
    // form in the ANSI code page (CP_ACP, no default character): NUL-padded when
    // that form is shorter than n bytes, cut at n bytes when it is longer (a
    // double-byte code page), always n characters and a NUL at n.
    void AssignBstr(BSTR text);

private:
    void Release();
    void AppendBytes(const char* bytes, LONG count);

    char* m_data;
    LONG m_length;
};

// Writes exactly units bytes to dest: the first units bytes of the form that
// the first units UTF-16 units of text take in codePage (flags 0, no default
// character), NUL-padded where that form is shorter. dest need not hold more
// than units bytes. False, with dest all NUL, when the conversion fails or its
// scratch buffer (needed only for a form longer than units) cannot be allocated.
bool ConvertWidePrefix(UINT codePage, const WCHAR* text, int units, char* dest);

// Converts the NUL-terminated text into codePage (CP_ACP for the narrow Win32
// functions) only when that form carries every character: taken back, as the
// narrow functions take it, it is the very text again, with no character
// replaced by the default character or by a best-fit look-alike. S_OK, with
// the form and its NUL in dest when dest is given; kLostCharactersResult;
// HResultFromWin32Code(ERROR_INSUFFICIENT_BUFFER) when dest's destBytes cannot
// hold it; E_OUTOFMEMORY (only for a text or a form longer than MAX_PATH).
// dest holds nothing of use unless S_OK.
HRESULT ConvertExactForm(UINT codePage, const WCHAR* text, char* dest, int destBytes);
