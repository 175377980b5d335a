#include "guardedbuffer.h"

namespace {

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

CGuardedBuffer::CGuardedBuffer(size_t size, Placement placement) : m_size(size) {
    const size_t page = PageSize();
    const size_t pages = (size + page - 1) / page;
    const size_t total = (pages + 2) * page;
    m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_base) return;
    DWORD old;
    VirtualProtect(m_base, page, PAGE_NOACCESS, &old);
    VirtualProtect(m_base + total - page, page, PAGE_NOACCESS, &old);
    m_data = placement == kFlushEnd ? m_base + total - page - size : m_base + page;
}

CGuardedBuffer::~CGuardedBuffer() {
    if (m_base) VirtualFree(m_base, 0, MEM_RELEASE);
}

void CGuardedBuffer::FillPattern(BYTE seed) {
    for (size_t i = 0; i < m_size; ++i) m_data[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8) * 13);
}
