#pragma once
// The verdicts of goals that a section states as rows: each row of metric
// "goal" holds the most its case's "ratio" median may be.

#include <string>

#include "benchreport.h"

// "met   " or "MISSED", as every verdict line begins.
std::string GoalVerdict(bool met);

// One verdict per goal row of section, in the order the rows were added.
void AddGoalVerdicts(CBenchReport& report, const std::string& section);
