#pragma once
// Zeroed bytes that start on a page, for the frames the benches convert and
// copy. The heap would place each buffer at an offset of its own within a
// cache line and a page, differently from one build and one run to the next:
// rows that straddle cache lines in one case and not in the one it is held
// against, or loads that alias stores within a page, would time the
// allocator rather than the code.

#include <cstddef>
#include <cstdint>
#include <memory>

class CPageBytes {
public:
    // count zeroed bytes on a page of their own; Data() is null when memory
    // is short.
    void Assign(size_t count);
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_storage;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
