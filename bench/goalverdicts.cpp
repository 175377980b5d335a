/*
 * Pairs each goal row of a section with the ratio row of the same case and size, and puts the
 * comparison of their medians into the report as a line of text.
 */
#include "goalverdicts.h"

#include <cstdio>

#include "texttable.h"

std::string GoalVerdict(bool met) { return met ? "met   " : "MISSED"; }

void AddGoalVerdicts(CBenchReport& report, const std::string& section) {
    char line[256];
    for (const CBenchReport::Row& goal : report.Rows()) {
        if (goal.section != section || goal.metric != "goal") continue;
        const auto* row = report.Find(goal.section, goal.caseName, goal.width, goal.height, "ratio");
        // A goal whose ratio was not measured gets no line, neither met nor missed.
        if (!row) continue;
        std::snprintf(line, sizeof line, "  %s %s within %.2fx at %s: %.3fx",
                      GoalVerdict(row->value.median <= goal.value.median).c_str(), goal.caseName.c_str(),
                      goal.value.median, FormatFrameSize(goal.width, goal.height).c_str(), row->value.median);
        report.AddVerdict(line);
    }
}
