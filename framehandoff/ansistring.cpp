/*
 * Keeps a counted narrow string in one heap buffer, and turns UTF-16 text into a narrow code page
 * in two ways. Changes of length fill a new buffer before the old one is deleted, and a failed
 * allocation drops the storage instead of throwing. AssignBstr sizes the buffer through Resize and
 * fills it through ConvertWidePrefix, which pads or cuts the form. ConvertExactForm instead
 * refuses a text that does not come back unchanged.
 */
#include "ansistring.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

CAnsiString::CAnsiString() : m_data(nullptr), m_length(0) {}

CAnsiString::CAnsiString(const char* text) : m_data(nullptr), m_length(0) {
    if (!text) return;
    const size_t length = strlen(text);
    // The length and its NUL must both count within a LONG; a longer text ends like a failed
    // allocation.
    if (length > static_cast<size_t>(LONG_MAX) - 1) return;
    m_data = new (std::nothrow) char[length + 1];
    if (!m_data) return;
    memcpy(m_data, text, length + 1);
    m_length = static_cast<LONG>(length);
}

// The members are emptied first because Append reads m_length and frees m_data.
CAnsiString::CAnsiString(const CAnsiString& other) : m_data(nullptr), m_length(0) { Append(other); }

CAnsiString::CAnsiString(CAnsiString&& other) noexcept : m_data(other.m_data), m_length(other.m_length) {
    other.m_data = nullptr;
    other.m_length = 0;
}

CAnsiString& CAnsiString::operator=(CAnsiString&& other) noexcept {
    // A move onto itself would otherwise release the text before taking it.
    if (this != &other) {
        Release();
        m_data = other.m_data;
        m_length = other.m_length;
        other.m_data = nullptr;
        other.m_length = 0;
    }
    return *this;
}

CAnsiString::~CAnsiString() { Release(); }

void CAnsiString::Release() {
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
}

char CAnsiString::CharAt(LONG index) const {
    if (m_length == 0 || !m_data) return '\0';
    // With length 4, -1 becomes 3, -9 becomes -5 and is raised to 0, and 7 is lowered to 3.
    if (index < 0) index += m_length;
    if (index < 0) index = 0;
    if (index >= m_length) index = m_length - 1;
    return m_data[index];
}

void CAnsiString::Resize(LONG length) {
    if (length < 0) {
        length += m_length;
        if (length < 0) {
            Release();
            return;
        }
    }
    // Resize(0) on a string without storage therefore allocates nothing, while cutting cam1 by -4
    // gives a one-byte buffer that holds just the NUL.
    if (length == m_length) return;
    char* data = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!data) {
        Release();
        return;
    }
    const LONG kept = m_length < length ? m_length : length;
    if (kept > 0) memcpy(data, m_data, static_cast<size_t>(kept));
    // The extra byte is the terminator: growing from 3 to 5 clears bytes 3, 4 and 5.
    memset(data + kept, 0, static_cast<size_t>(length - kept) + 1);
    delete[] m_data;
    m_data = data;
    m_length = length;
}

void CAnsiString::AppendBytes(const char* bytes, LONG count) {
    // Leaves room for the NUL; written as a subtraction, the test itself cannot overflow.
    if (count > LONG_MAX - 1 - m_length) {
        Release();
        return;
    }
    // Same result as Resize followed by a copy, but the new buffer is filled
    // before the old one goes, so bytes may point into this string.
    const LONG length = m_length + count;
    char* data = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!data) {
        Release();
        return;
    }
    if (m_length > 0) memcpy(data, m_data, static_cast<size_t>(m_length));
    memcpy(data + m_length, bytes, static_cast<size_t>(count));
    data[length] = '\0';
    delete[] m_data;
    m_data = data;
    m_length = length;
}

void CAnsiString::Append(const char* text) {
    if (!text || !*text) return;
    const size_t count = strlen(text);
    // Guards only the cast to LONG; AppendBytes tests the sum.
    if (count > static_cast<size_t>(LONG_MAX)) {
        Release();
        return;
    }
    AppendBytes(text, static_cast<LONG>(count));
}

void CAnsiString::Append(const CAnsiString& other) {
    if (other.m_length == 0 || !other.m_data) return;
    AppendBytes(other.m_data, other.m_length);
}

void CAnsiString::AssignBstr(BSTR text) {
    // SysStringLen reads the length stored with the BSTR, so a NUL inside the text counts as a
    // unit.
    const UINT units = text ? SysStringLen(text) : 0;
    if (units > static_cast<UINT>(LONG_MAX) - 1) {
        Release();
        return;
    }
    const LONG length = static_cast<LONG>(units);
    Resize(length);
    // A null buffer after a nonzero length means that Resize could not allocate.
    if (length == 0 || !m_data) return;
    if (!ConvertWidePrefix(CP_ACP, text, length, m_data)) {
        Release();
        return;
    }
    m_data[length] = '\0';
}

bool ConvertWidePrefix(UINT codePage, const WCHAR* text, int units, char* dest) {
    if (units <= 0) return true;
    const size_t size = static_cast<size_t>(units);
    // An explicit count, not -1, keeps the function from adding a NUL, for which dest may have no
    // room.
    const int written = WideCharToMultiByte(codePage, 0, text, units, dest, units, nullptr, nullptr);
    if (written > 0) {
        memset(dest + written, 0, size - static_cast<size_t>(written));
        return true;
    }
    // The form is longer than units bytes (or cannot be made): convert it
    // whole into scratch memory and keep its first units bytes.
    const bool tooShort = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    const int needed = tooShort ? WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr) : 0;
    // In UTF-8 the two units U+00E9 and "a" take three bytes, C3 A9 61, so dest gets C3 A9. The
    // cut goes by bytes and may split a character.
    if (needed > units) {
        std::unique_ptr<char[]> full(new (std::nothrow) char[static_cast<size_t>(needed)]);
        if (full && WideCharToMultiByte(codePage, 0, text, units, full.get(), needed, nullptr, nullptr) == needed) {
            memcpy(dest, full.get(), size);
            return true;
        }
    }
    memset(dest, 0, size);
    return false;
}

namespace {

// UTF-8 and UTF-7 carry every character and take neither the best-fit flag
// nor the default-character query.
bool TakesBestFitFlag(UINT codePage) {
    // CP_ACP is only an alias, and the ANSI code page behind it can itself be UTF-8.
    const UINT actual = codePage == CP_ACP ? GetACP() : codePage;
    return actual != CP_UTF8 && actual != CP_UTF7;
}

}  // namespace

HRESULT ConvertExactForm(UINT codePage, const WCHAR* text, char* dest, int destBytes) {
    const bool bestFitFlag = TakesBestFitFlag(codePage);
    // Without the flag and the query, as for UTF-8, only the comparison at the end finds a loss,
    // such as a lone surrogate that became U+FFFD.
    const DWORD flags = bestFitFlag ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL defaulted = FALSE;
    BOOL* const pDefaulted = bestFitFlag ? &defaulted : nullptr;
    // Length -1 includes the NUL, so even an empty text gives at least 1 byte.
    const int bytes = WideCharToMultiByte(codePage, flags, text, -1, nullptr, 0, nullptr, pDefaulted);
    if (bytes <= 0 || defaulted) return kLostCharactersResult;

    // The form is made where it is wanted, or where it can be checked.
    char local[MAX_PATH];
    std::unique_ptr<char[]> scratch;
    // A dest that is too small is not refused yet: the form is still checked elsewhere, so that
    // lost characters are reported ahead of a short buffer.
    char* form = dest && bytes <= destBytes ? dest : local;
    if (bytes > static_cast<int>(sizeof local) && form == local) {
        scratch.reset(new (std::nothrow) char[static_cast<size_t>(bytes)]);
        if (!scratch) return E_OUTOFMEMORY;
        form = scratch.get();
    }
    if (WideCharToMultiByte(codePage, flags, text, -1, form, bytes, nullptr, pDefaulted) != bytes || defaulted) {
        return kLostCharactersResult;
    }

    // Back as the narrow functions take it: the same units, one by one.
    const size_t units = wcslen(text) + 1;
    const int back = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, form, bytes, nullptr, 0);
    if (back <= 0 || static_cast<size_t>(back) != units) return kLostCharactersResult;
    WCHAR localWide[MAX_PATH + 1];
    std::unique_ptr<WCHAR[]> scratchWide;
    WCHAR* wide = localWide;
    if (units > ARRAYSIZE(localWide)) {
        scratchWide.reset(new (std::nothrow) WCHAR[units]);
        if (!scratchWide) return E_OUTOFMEMORY;
        wide = scratchWide.get();
    }
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, form, bytes, wide, back) != back ||
        wmemcmp(wide, text, units) != 0) {
        return kLostCharactersResult;
    }
    // Reached with an exact form that did not fit; a null dest only asks whether the text can be
    // carried.
    if (dest && form != dest) return HResultFromWin32Code(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}
