/*
 * Gives the tests guarded memory, a video media type, text conversion, file access and a count of
 * leaked handles. A guarded buffer lays its bytes inside a larger allocation whose first and last
 * pages cannot be touched, and frees that allocation as a whole. The file functions take a path
 * and keep no state between calls.
 */
#include "testsupport.h"

#include "scopedhandle.h"

namespace {

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// Handles this process holds, or -1 where the runtime does not report them.
long CountProcessHandles() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return static_cast<long>(count);

    // Some runtimes answer 0 there; the system handle table still tells.
    struct HandleEntry {
        ULONG processId;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct HandleTable {
        ULONG count;
        HandleEntry entries[1];
    };
    using QueryFunction = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto query =
        ntdll ? reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
              : nullptr;
    if (!query) return -1;
    const ULONG kSystemHandleInformation = 16;
    const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<BYTE> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
               kInfoLengthMismatch &&
           buffer.size() < (1u << 26))
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    const HandleTable* table = reinterpret_cast<const HandleTable*>(buffer.data());
    long own = 0;
    // entries is declared with one element, but count of them follow one another in the buffer.
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].processId == GetCurrentProcessId()) ++own;
    return own;
}

}  // namespace

CGuardedBuffer::CGuardedBuffer(size_t size, Placement placement) : m_size(size) {
    const size_t page = PageSize();
    // Rounds up to whole pages and adds a guard page on each side: with 4096-byte pages, 5000
    // bytes need 2 pages and 4 are allocated.
    const size_t pages = (size + page - 1) / page;
    const size_t total = (pages + 2) * page;
    m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // Data() stays null after a failed allocation while Size() still gives the size asked for, so
    // callers check Data() before they fill or read.
    if (!m_base) return;
    DWORD old;
    VirtualProtect(m_base, page, PAGE_NOACCESS, &old);
    VirtualProtect(m_base + total - page, page, PAGE_NOACCESS, &old);
    // For those 5000 bytes, kFlushEnd starts at offset 16384 - 4096 - 5000 = 7288 and ends at
    // 12288, where the last guard page begins. The 3192 bytes before the data stay accessible, so
    // this placement does not catch a small step before the start.
    m_data = placement == kFlushEnd ? m_base + total - page - size : m_base + page;
}

CGuardedBuffer::~CGuardedBuffer() {
    if (m_base) VirtualFree(m_base, 0, MEM_RELEASE);
}

void CGuardedBuffer::FillPattern(BYTE seed) {
    // The factor 7 is odd, so 256 bytes in a row all differ; the second term shifts the next 256
    // by 13, so that they do not repeat the first.
    for (size_t i = 0; i < m_size; ++i) m_data[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8) * 13);
}

CTestVideoType::CTestVideoType(WORD bitCount, LONG width, LONG height) {
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biBitCount = bitCount;
    format.bmiHeader.biPlanes = 1;
    type.cbFormat = sizeof format;
}

const AM_MEDIA_TYPE* CTestVideoType::Type() {
    // Set on each call, not in the constructor, so that a copied object points at its own format
    // block. The result is valid only while this object lives.
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    return &type;
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string Narrow(const std::wstring& text) {
    // The length -1 makes the count include the terminating null: "abc" gives 4, and the resize
    // below cuts the string back to 3.
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size) - 1);
    return narrow;
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

LONGLONG FileSizeOf(const char* path) {
    CFileHandle file;
    // Asking for no read or write access and sharing everything lets the size be read while others
    // hold the file open.
    file.Reset(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr));
    if (!file.IsOpen()) return -1;
    LARGE_INTEGER size;
    return GetFileSizeEx(file.Get(), &size) ? size.QuadPart : -1;
}

bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes) {
    CFileHandle file;
    file.Reset(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.IsOpen()) return false;
    DWORD written = 0;
    // A write that stops short counts as a failure too.
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool CountLeakedHandles(const std::function<void()>& cycle, long* pLeaked) {
    cycle();
    const long before = CountProcessHandles();
    if (before < 0) return false;
    for (int i = 0; i < 10; ++i) cycle();
    *pLeaked = CountProcessHandles() - before;
    return true;
}
