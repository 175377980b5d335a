/*
 * Allocates one page more than asked, so that a page boundary surely lies within reach, and zeroes
 * the bytes from there.
 */
#include "pagebytes.h"

#include <cstring>
#include <new>

void CPageBytes::Assign(size_t count) {
    constexpr size_t kPage = 4096;
    m_storage.reset(new (std::nothrow) uint8_t[count + kPage]);
    m_data = nullptr;
    m_size = 0;
    if (!m_storage) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_storage.get());
    // A block 16 bytes past a boundary moves up by 4080; the outer remainder keeps an aligned one
    // at 0 instead of 4096.
    m_data = m_storage.get() + (kPage - start % kPage) % kPage;
    m_size = count;
    std::memset(m_data, 0, count);
}
