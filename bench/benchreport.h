#pragma once
// Collects the figures of one run, prints them as a table and writes them as
// CSV (RFC 4180) with fixed columns:
//   section,case,width,height,metric,unit,median,min,max,repeats,arch
// arch names the bitness of the process that measured: x86 or x64.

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

    explicit CBenchReport(std::string arch);

    const std::string& Arch() const { return m_arch; }
    const std::vector<Row>& Rows() const { return m_rows; }

    void Add(const std::string& section, const std::string& caseName, int width, int height,
             const std::string& metric, const std::string& unit, const Summary& value);
    // Seconds per repeat as the row of metric "time" in microseconds.
    void AddTimes(const std::string& section, const std::string& caseName, int width, int height,
                  const std::vector<double>& seconds);
    // A goal checked against the figures, printed under the table.
    void AddVerdict(const std::string& text);

    // The row of the given keys, or null.
    const Row* Find(const std::string& section, const std::string& caseName, int width,
                    int height, const std::string& metric) const;

    // The table, then the verdicts.
    void PrintTable(FILE* out) const;
    void PrintVerdicts(FILE* out) const;
    bool WriteCsv(const std::string& path) const;
    // The rows of a CSV that WriteCsv wrote, into an empty report whose arch
    // the file's rows give. False if the file cannot be read or a record does
    // not have the columns above.
    bool ReadCsv(const std::string& path);

private:
    std::string m_arch;
    std::vector<Row> m_rows;
    std::vector<std::string> m_verdicts;
};

// The bitness of this process: "x86" or "x64".
const char* ProcessArch();
