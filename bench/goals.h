#pragma once
// The performance goals, checked against the figures of the run and added to
// the report as verdicts. Nothing fails on a missed goal.

#include "benchreport.h"

void CheckGoals(CBenchReport& report);
