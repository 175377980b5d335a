/*
 * Judges the figures of a filled report against fixed limits and appends the outcome as verdict
 * lines. CheckGoals must run after the benches have added their rows and before the report is
 * printed. It looks up single figures with CBenchReport::Find, so the section, case and metric
 * strings here must equal those the benches wrote; a row that is absent just gives no line. Goals
 * come first, then ratios listed for information.
 */
#include "goals.h"

#include <cstdio>
#include <string>

#include "benchsizes.h"
#include "goalverdicts.h"
#include "texttable.h"

namespace {

// This and kReceiveGoal are upper limits, kFloorGoal is a lower one; a median equal to its limit
// meets the goal.
constexpr double kWriteFrameGoal = 1.05;
constexpr double kReceiveGoal = 1.5;
constexpr double kFloorGoal = 0.95;

std::string SizeText(const FrameSize& s) { return FormatFrameSize(s.width, s.height); }

}  // namespace

void CheckGoals(CBenchReport& report) {
    char line[256];
    report.AddVerdict("Goals (medians):");

    for (const FrameSize& size : kWriteFrameSizes) {
        // Leaves 320x240, the first entry of kWriteFrameSizes, without a verdict.
        if (size.width < 640) continue;
        const auto* row = report.Find("writeframe", "WriteFrame/memcpy", size.width, size.height, "ratio");
        if (!row) continue;
        std::snprintf(line, sizeof line, "  %s WriteFrame within %.2fx memcpy at %s: %.3fx",
                      GoalVerdict(row->value.median <= kWriteFrameGoal).c_str(), kWriteFrameGoal,
                      SizeText(size).c_str(), row->value.median);
        report.AddVerdict(line);
    }

    if (const auto* row = report.Find("receive", "Receive/wait", 640, 480, "ratio")) {
        std::snprintf(line, sizeof line,
                      "  %s unrequested Receive within %.1fx a zero-time-out wait: %.3fx",
                      GoalVerdict(row->value.median <= kReceiveGoal).c_str(), kReceiveGoal,
                      row->value.median);
        report.AddVerdict(line);
    }
    if (const auto* row = report.Find("receive", "allocations", 640, 480, "allocations")) {
        // The maximum decides, not the median: with a median of 0 and a maximum of 1 the goal is
        // missed.
        std::snprintf(line, sizeof line, "  %s no allocation per unrequested sample: %g (max %g)",
                      GoalVerdict(row->value.max == 0).c_str(), row->value.median, row->value.max);
        report.AddVerdict(line);
    }

    for (const FrameSize& size : kEndToEndSizes) {
        const auto* vsFloor = report.Find("endtoend", "Tavrin in place/protocol floor",
                                          size.width, size.height, "ratio");
        if (!vsFloor) continue;
        std::snprintf(line, sizeof line,
                      "  %s Tavrin at least %.2fx the protocol floor at %s: %.3fx",
                      GoalVerdict(vsFloor->value.median >= kFloorGoal).c_str(), kFloorGoal,
                      SizeText(size).c_str(), vsFloor->value.median);
        report.AddVerdict(line);
    }

    AddGoalVerdicts(report, "conversion");

    // A consumer in another process pays a wineserver round trip for every
    // event call, which a callback in the streaming thread never does.
    report.AddVerdict("Information, no goal (medians):");
    // The RGB conversions' goals are libyuv's (the native bench).
    for (const CBenchReport::Row& row : report.Rows()) {
        // A goal row for the same case and size means the ratio is more than information: "to
        // NV12/memcpy" has one and is passed over, "to BGRA32/memcpy" has none and is listed.
        if (row.section != "conversion" || row.metric != "ratio" ||
            report.Find(row.section, row.caseName, row.width, row.height, "goal"))
            continue;
        std::snprintf(line, sizeof line, "  %s at %s: %.3fx", row.caseName.c_str(),
                      FormatFrameSize(row.width, row.height).c_str(), row.value.median);
        // Adding while iterating over Rows() works because verdicts go into a vector of their own.
        report.AddVerdict(line);
    }
    for (const FrameSize& size : kEndToEndSizes) {
        const auto* vsGrabber = report.Find("endtoend", "Tavrin in place/Sample Grabber",
                                            size.width, size.height, "ratio");
        if (!vsGrabber) continue;
        std::snprintf(line, sizeof line, "  Tavrin in place / Sample Grabber at %s: %.3fx",
                      SizeText(size).c_str(), vsGrabber->value.median);
        report.AddVerdict(line);
    }
}
