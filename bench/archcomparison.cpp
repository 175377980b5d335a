#include "archcomparison.h"

#include <string>
#include <vector>

#include "goalverdicts.h"
#include "texttable.h"

namespace {

// Rows match on section, case, size and metric. The unit takes no part, so a row found in both
// reports shows the first one's unit.
const CBenchReport::Row* FindRow(const CBenchReport& report, const CBenchReport::Row& row) {
    return report.Find(row.section, row.caseName, row.width, row.height, row.metric);
}

// Median, min and max, or blanks where the run has no such row.
void AddFigures(std::vector<std::string>& cells, const CBenchReport::Row* row) {
    cells.push_back(row ? FormatFigure(row->value.median) : "");
    cells.push_back(row ? FormatFigure(row->value.min) : "");
    cells.push_back(row ? FormatFigure(row->value.max) : "");
}

constexpr double kX86Goal = 1.25;

}  // namespace

void PrintArchComparison(const CBenchReport& first, const CBenchReport& second, FILE* out) {
    const std::string a = first.Arch(), b = second.Arch();
    CTextTable table({{"section", false},
                      {"case", false},
                      {"size", false},
                      {"metric", false},
                      {"unit", false},
                      {a + " median", true},
                      {a + " min", true},
                      {a + " max", true},
                      {b + " median", true},
                      {b + " min", true},
                      {b + " max", true},
                      {b + "/" + a, true},
                      {"n", false}});
    // The first run's rows in its order, then any that only the second has.
    std::vector<const CBenchReport::Row*> rows;
    // These point into the reports' own vectors, which do not change during the call.
    for (const CBenchReport::Row& row : first.Rows()) rows.push_back(&row);
    for (const CBenchReport::Row& row : second.Rows())
        if (!FindRow(first, row)) rows.push_back(&row);

    for (size_t i = 0; i < rows.size(); ++i) {
        const CBenchReport::Row& row = *rows[i];
        // Rows that only the second report has come after all of the first's, so a section can
        // appear twice, each time set off by a gap.
        if (i && row.section != rows[i - 1]->section) table.AddGap();
        const CBenchReport::Row* left = FindRow(first, row);
        const CBenchReport::Row* right = FindRow(second, row);
        std::vector<std::string> cells = {row.section, row.caseName,
                                          FormatFrameSize(row.width, row.height), row.metric,
                                          row.unit};
        AddFigures(cells, left);
        AddFigures(cells, right);
        // A ratio only of two positive medians: a fit's intercept can be
        // negative, and its ratio would say nothing.
        cells.push_back(left && right && left->value.median > 0 && right->value.median > 0
                            ? FormatFigure(right->value.median / left->value.median)
                            : "");
        // The row came from one of the reports, so right is not null where left is. Repeats of 5
        // and 5 print as "5", 5 and 3 as "5/3", and a row in one report prints its own number.
        const int n = left ? left->value.repeats : right->value.repeats;
        const bool same = !left || !right || left->value.repeats == right->value.repeats;
        cells.push_back(same ? std::to_string(n)
                             : std::to_string(left->value.repeats) + "/" +
                                   std::to_string(right->value.repeats));
        table.AddLine(cells);
    }
    std::fprintf(out, "%s and %s side by side (%s/%s: ratio of the medians):\n\n", a.c_str(),
                 b.c_str(), b.c_str(), a.c_str());
    table.Print(out);
}

void PrintArchGoals(const CBenchReport& first, const CBenchReport& second, FILE* out) {
    const bool firstIsX86 = first.Arch() == "x86";
    const CBenchReport& x86 = firstIsX86 ? first : second;
    const CBenchReport& x64 = firstIsX86 ? second : first;
    if (x86.Arch() != "x86" || x64.Arch() != "x64") return;
    std::fprintf(out, "\nGoals between the bitnesses (ratio of the medians):\n");
    for (const CBenchReport::Row& row : x86.Rows()) {
        if (row.section != "conversion" || row.metric != "time" || row.caseName == "memcpy") continue;
        const CBenchReport::Row* other = FindRow(x64, row);
        if (!other || other->value.median <= 0) continue;
        const double ratio = row.value.median / other->value.median;
        std::fprintf(out, "  %s x86 %s within %.2fx x64 at %s: %.3fx\n", GoalVerdict(ratio <= kX86Goal).c_str(),
                     row.caseName.c_str(), kX86Goal, FormatFrameSize(row.width, row.height).c_str(), ratio);
    }
}
