#pragma once
// The consumer, run as a process of its own (the bench re-launched with
// --consumer): it creates the channel's two events, then, for each command,
// asks for every frame it can get during the window (signal the start event,
// wait for the ready event, take the frame) and reports frames, time and the
// request-to-ready latencies.

#include <string>

// Returns the process exit code.
int RunConsumer(const std::string& controlTag, const std::string& baseName);
