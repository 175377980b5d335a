// No exception leaves the C interface: an exception thrown inside a call ends
// it with TAVRIN_E_MEMORY for std::bad_alloc and TAVRIN_E_SYSTEM for anything
// else, each with a text, and the channel works on. The throw is injected
// through the program's own operator new, which the static library uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "tavrinconsumer.h"

namespace {

enum class CInjected { kNothing, kBadAlloc, kOther };

// What the next throwing allocation throws; one call only.
volatile LONG g_injected = static_cast<LONG>(CInjected::kNothing);

}  // namespace

void* operator new(std::size_t size) {
    const auto injected = static_cast<CInjected>(
        InterlockedExchange(&g_injected, static_cast<LONG>(CInjected::kNothing)));
    if (injected == CInjected::kBadAlloc) throw std::bad_alloc();
    // Stands for any other exception a part of the library might throw.
    if (injected == CInjected::kOther) throw std::runtime_error("injected");
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

TEST(ConsumerGuard, AnExceptionInsideACallEndsThereWithAStatusAndAText) {
    const struct {
        CInjected injected;
        TavrinStatus status;
        const char* words;
    } cases[] = {
        {CInjected::kBadAlloc, TAVRIN_E_MEMORY, "out of memory"},
        {CInjected::kOther, TAVRIN_E_SYSTEM, "an unexpected exception inside the consumer library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        TavrinChannel* channel = nullptr;
        ASSERT_EQ(TavrinNewChannel(&channel), TAVRIN_OK);
        // Making the working folder's path is the call's first allocation.
        InterlockedExchange(&g_injected, static_cast<LONG>(c.injected));
        const TavrinStatus status = TavrinCreateChannel(channel);
        InterlockedExchange(&g_injected, static_cast<LONG>(CInjected::kNothing));
        EXPECT_EQ(status, c.status);
        const char* text = nullptr;
        ASSERT_EQ(TavrinGetLastError(channel, &text), TAVRIN_OK);
        EXPECT_NE(std::string(text).find(c.words), std::string::npos) << text;

        EXPECT_EQ(TavrinCreateChannel(channel), TAVRIN_OK);
        EXPECT_EQ(TavrinFreeChannel(channel), TAVRIN_OK);
    }
}

}  // namespace
