#pragma once
// A plain-text table with a heading line and a rule: text columns
// left-aligned, figure columns right-aligned, every column as wide as its
// widest cell.

#include <cstdio>
#include <string>
#include <vector>

class CTextTable {
public:
    struct Column {
        std::string heading;
        bool figure;  // right-aligned
    };

    explicit CTextTable(std::vector<Column> columns);

    // One line of cells, one per column.
    void AddLine(std::vector<std::string> cells);
    // An empty line between groups of lines.
    void AddGap();

    void Print(FILE* out) const;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<std::string>> m_lines;  // an empty line is a gap
};

// A figure with about four significant digits, as the tables show them.
std::string FormatFigure(double v);
// "640x480", or "-" for a row that belongs to no frame size.
std::string FormatFrameSize(int width, int height);
