#pragma once
// The handles that a piece of work leaves open in this process.

#include <functional>

// Runs cycle once, so that what it sets up once for good is not counted, then
// ten times more. False where the runtime does not report handle counts; else
// *pLeaked receives the handles those ten runs left open.
bool CountLeakedHandles(const std::function<void()>& cycle, long* pLeaked);
