/*
 * Passes once the test program starts and a Windows call answers.
 */
#include <gtest/gtest.h>
#include <windows.h>
TEST(Harness, RunsUnderWindowsRuntime) { EXPECT_NE(GetCurrentProcessId(), 0u); }
