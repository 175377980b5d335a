#pragma once
// Collects the figures of one run, prints them as a table and writes them as
// CSV with fixed columns:
//   section,case,width,height,metric,unit,median,min,max,repeats

#include <cstdio>
#include <string>
#include <vector>

#include "statistics.h"

class CBenchReport {
public:
    struct Row {
        std::string section;
        std::string caseName;
        int width = 0;
        int height = 0;
        std::string metric;
        std::string unit;
        Summary value;
    };

    void Add(const std::string& section, const std::string& caseName, int width, int height,
             const std::string& metric, const std::string& unit, const Summary& value);
    // A goal checked against the figures, printed under the table.
    void AddVerdict(const std::string& text);

    // The row of the given keys, or null.
    const Row* Find(const std::string& section, const std::string& caseName, int width,
                    int height, const std::string& metric) const;

    void PrintTable(FILE* out) const;
    bool WriteCsv(const std::string& path) const;

private:
    std::vector<Row> m_rows;
    std::vector<std::string> m_verdicts;
};
