#pragma once
// The consumer's side of a cross-bitness run: asks the sink for frames of the
// test source through the channel's events and checks each one in the shared
// region byte for byte.

#include <windows.h>

#include <string>

#include "consumerchannel.h"

// Opens the region of channelName, then count times signals the start event,
// waits for the ready event and compares the header and the rows with the
// test source's frame of the index the rows carry; the indexes must rise.
// False with *pError saying what was wrong.
bool CheckStreamedFrames(const CConsumerEvents& events, const std::wstring& channelName, LONG width,
                         LONG height, int count, std::string* pError);
