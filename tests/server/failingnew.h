#pragma once
// Makes the next nothrow allocations of the test program fail, so that the
// library's out-of-memory paths can be reached.

// The next `count` calls of operator new(size_t, nothrow_t) return null.
void FailNextNothrowAllocations(int count);
