#include "benchreport.h"

#include <algorithm>

namespace {

std::string FormatNumber(double v) {
    char text[32];
    const double a = v < 0 ? -v : v;
    if (a == 0)
        std::snprintf(text, sizeof text, "0");
    else if (a >= 1000)
        std::snprintf(text, sizeof text, "%.0f", v);
    else if (a >= 100)
        std::snprintf(text, sizeof text, "%.1f", v);
    else if (a >= 1)
        std::snprintf(text, sizeof text, "%.3f", v);
    else
        std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

std::string FormatSize(int width, int height) {
    if (!width && !height) return "-";
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

void CBenchReport::Add(const std::string& section, const std::string& caseName, int width,
                       int height, const std::string& metric, const std::string& unit,
                       const Summary& value) {
    m_rows.push_back(Row{section, caseName, width, height, metric, unit, value});
}

void CBenchReport::AddVerdict(const std::string& text) { m_verdicts.push_back(text); }

const CBenchReport::Row* CBenchReport::Find(const std::string& section,
                                            const std::string& caseName, int width, int height,
                                            const std::string& metric) const {
    for (const Row& row : m_rows) {
        if (row.section == section && row.caseName == caseName && row.width == width &&
            row.height == height && row.metric == metric)
            return &row;
    }
    return nullptr;
}

void CBenchReport::PrintTable(FILE* out) const {
    const char* headings[] = {"section", "case", "size", "metric", "median", "min", "max",
                              "unit", "n"};
    std::vector<std::vector<std::string>> cells;
    for (const Row& row : m_rows) {
        cells.push_back({row.section, row.caseName, FormatSize(row.width, row.height),
                         row.metric, FormatNumber(row.value.median),
                         FormatNumber(row.value.min), FormatNumber(row.value.max), row.unit,
                         std::to_string(row.value.repeats)});
    }
    size_t widths[9];
    for (int c = 0; c < 9; ++c) {
        widths[c] = std::char_traits<char>::length(headings[c]);
        for (const auto& line : cells) widths[c] = std::max(widths[c], line[c].size());
    }
    // Text columns left-aligned, numbers right-aligned.
    auto printLine = [&](const std::vector<std::string>& line) {
        for (int c = 0; c < 9; ++c) {
            const bool number = c >= 4 && c <= 6;
            std::fprintf(out, number ? "%*s" : "%-*s", static_cast<int>(widths[c]),
                         line[c].c_str());
            std::fputs(c == 8 ? "\n" : "  ", out);
        }
    };
    printLine(std::vector<std::string>(headings, headings + 9));
    std::string rule;
    for (int c = 0; c < 9; ++c) rule += std::string(widths[c], '-') + (c == 8 ? "" : "  ");
    std::fprintf(out, "%s\n", rule.c_str());
    std::string previous;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!previous.empty() && m_rows[i].section != previous) std::fputc('\n', out);
        previous = m_rows[i].section;
        printLine(cells[i]);
    }
    if (!m_verdicts.empty()) {
        std::fputc('\n', out);
        for (const std::string& verdict : m_verdicts) std::fprintf(out, "%s\n", verdict.c_str());
    }
    std::fflush(out);
}

bool CBenchReport::WriteCsv(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    std::fprintf(file, "section,case,width,height,metric,unit,median,min,max,repeats\n");
    for (const Row& row : m_rows) {
        std::fprintf(file, "%s,%s,%d,%d,%s,%s,%.6g,%.6g,%.6g,%d\n", row.section.c_str(),
                     row.caseName.c_str(), row.width, row.height, row.metric.c_str(),
                     row.unit.c_str(), row.value.median, row.value.min, row.value.max,
                     row.value.repeats);
    }
    return std::fclose(file) == 0;
}
