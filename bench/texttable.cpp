/*
 * Collects lines and writes them only in Print, since a column's width depends on all its cells.
 * Print measures first, then sends headings, rule and lines through one lambda, so they share the
 * same padding.
 */
#include "texttable.h"

#include <algorithm>
#include <utility>

CTextTable::CTextTable(std::vector<Column> columns) : m_columns(std::move(columns)) {}

void CTextTable::AddLine(std::vector<std::string> cells) {
    // Missing cells become empty and surplus ones are dropped, so Print can index widths and
    // columns by cell.
    cells.resize(m_columns.size());
    m_lines.push_back(std::move(cells));
}

void CTextTable::AddGap() {
    // A gap at the top or straight after another gap is ignored.
    if (!m_lines.empty() && !m_lines.back().empty()) m_lines.emplace_back();
}

void CTextTable::Print(FILE* out) const {
    const size_t count = m_columns.size();
    std::vector<size_t> widths;
    for (const Column& column : m_columns) widths.push_back(column.heading.size());
    for (const auto& line : m_lines)
        for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());

    auto printLine = [&](const std::vector<std::string>& cells) {
        // The last column is not padded, so that no line ends in blanks.
        for (size_t c = 0; c < count; ++c) {
            const bool last = c + 1 == count;
            // Width 0 means no padding. A last figure column keeps its width, as its blanks go to
            // the left of the text.
            const int width = last && !m_columns[c].figure ? 0 : static_cast<int>(widths[c]);
            std::fprintf(out, m_columns[c].figure ? "%*s" : "%-*s", width, cells[c].c_str());
            std::fputs(last ? "\n" : "  ", out);
        }
    };
    std::vector<std::string> headings, rule;
    for (size_t c = 0; c < count; ++c) {
        headings.push_back(m_columns[c].heading);
        rule.push_back(std::string(widths[c], '-'));
    }
    printLine(headings);
    printLine(rule);
    for (const auto& line : m_lines) {
        if (line.empty())
            std::fputc('\n', out);
        else
            printLine(line);
    }
    std::fflush(out);
}

std::string FormatFigure(double v) {
    char text[32];
    // The magnitude picks the format, so negative figures get the same digits: 123.456 gives
    // 123.5, -12.3456 gives -12.346 and 0.123456 gives 0.1235.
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

std::string FormatFrameSize(int width, int height) {
    if (!width && !height) return "-";
    return std::to_string(width) + "x" + std::to_string(height);
}
