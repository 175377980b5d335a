#pragma once
// Two runs of the bench side by side, one per bitness: every row's median,
// minimum and maximum from each, and the ratio of the medians, second run
// over first, where both are positive.

#include <cstdio>

#include "benchreport.h"

void PrintArchComparison(const CBenchReport& first, const CBenchReport& second, FILE* out);

// The goal between the bitnesses: on every conversion the x86 run's median
// time within 1.25x the x64 run's (x86 has half the vector registers), as
// verdicts. Nothing when the runs are not one of each.
void PrintArchGoals(const CBenchReport& first, const CBenchReport& second, FILE* out);
