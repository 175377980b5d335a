#pragma once
// What the bench and its consumer process share: a small named mapping that
// carries one command and its results, and two events, "go" (the bench has
// set a command) and "done" (the consumer has answered it). The consumer
// answers "done" once at start, when it has created the channel's events.

#include <windows.h>

#include <string>

enum ConsumerCommand : LONG { kConsumerMeasure = 0, kConsumerQuit = 1 };

// How the consumer treats each frame once the ready event came.
enum ConsumerMode : LONG {
    // Checks the header and uses the frame where it lies, in the region.
    kConsumerReadsInPlace = 0,
    // Also copies the rows out of the region into its own memory.
    kConsumerCopiesOut = 1,
};

struct ConsumerControlBlock {
    // Set by the bench.
    LONG command;
    LONG mode;
    LONG width;
    LONG height;
    LONG warmupFrames;
    double windowSeconds;
    // Set by the consumer.
    LONG frames;
    LONG failures;  // timed-out waits and headers that did not match
    double seconds;
    double latencyP50;  // request-to-ready, seconds
    double latencyP99;
    double copyP50;  // copying one frame out of the region, seconds
};

struct ConsumerControlNames {
    std::string block;
    std::string go;
    std::string done;
};

ConsumerControlNames MakeConsumerControlNames(const std::string& tag);
