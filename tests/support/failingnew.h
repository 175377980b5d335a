#pragma once
// Makes the next nothrow allocations of the test program fail, so that the
// library's out-of-memory paths can be reached.

// After `skip` more calls of operator new(size_t, nothrow_t) that succeed,
// the next `count` calls return null.
void FailNextNothrowAllocations(int count, int skip = 0);
