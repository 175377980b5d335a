#pragma once
// Two runs of the bench side by side, one per bitness: every row's median,
// minimum and maximum from each, and the ratio of the medians, second run
// over first, where both are positive.

#include <cstdio>

#include "benchreport.h"

void PrintArchComparison(const CBenchReport& first, const CBenchReport& second, FILE* out);
