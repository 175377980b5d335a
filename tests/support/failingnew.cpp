// Replaces the program's nothrow operator new; the base class library is
// linked statically into the test, so its allocations come here too.

#include "failingnew.h"

#include <cstdlib>
#include <new>

namespace {
int g_successesFirst = 0;
int g_failuresDue = 0;
}

void FailNextNothrowAllocations(int count, int skip) {
    g_successesFirst = skip;
    g_failuresDue = count;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_successesFirst > 0) {
        --g_successesFirst;
    } else if (g_failuresDue > 0) {
        --g_failuresDue;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
