/*
 * Keeps a run's figures as rows in the order they were added, with verdict lines held apart from
 * them. The Add methods fill the rows, Find looks one up by its keys, and PrintTable and WriteCsv
 * walk them in stored order. ReadCsv is the inverse of WriteCsv, so the two and the column list
 * must change together. Verdicts are printed but do not go into the CSV.
 */
#include "benchreport.h"

#include <cstdlib>
#include <utility>

#include "csvfields.h"
#include "texttable.h"

namespace {

// WriteCsv fills its records in this order and ReadCsv picks fields by position, f[0] for section
// up to f[10] for arch, so a moved or added column means changing both.
const std::vector<std::string> kCsvColumns = {"section", "case",   "width", "height",
                                              "metric",  "unit",   "median", "min",
                                              "max",     "repeats", "arch"};

// Six significant digits are kept, so a figure read back may be rounded: 1234567 is written as
// 1.23457e+06 and returns as 1234570.
std::string FormatCsvNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The number that is all of text, or false.
bool ParseNumber(const std::string& text, double& value) {
    // On empty text strtod consumes nothing and end already points at the terminator, which would
    // pass the check below as a valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

}  // namespace

const char* ProcessArch() { return sizeof(void*) == 8 ? "x64" : "x86"; }

CBenchReport::CBenchReport(std::string arch) : m_arch(std::move(arch)) {}

void CBenchReport::Add(const std::string& section, const std::string& caseName, int width,
                       int height, const std::string& metric, const std::string& unit,
                       const Summary& value) {
    m_rows.push_back(Row{section, caseName, width, height, metric, unit, value});
}

void CBenchReport::AddTimes(const std::string& section, const std::string& caseName, int width, int height,
                            const std::vector<double>& seconds) {
    std::vector<double> micros;
    for (double s : seconds) micros.push_back(s * 1e6);
    Add(section, caseName, width, height, "time", "us", Summarize(micros));
}

void CBenchReport::AddVerdict(const std::string& text) { m_verdicts.push_back(text); }

// Scans in order and returns the first row whose five keys all match. The pointer goes into
// m_rows, so a later Add may invalidate it; AddVerdict does not.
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
    CTextTable table({{"section", false}, {"case", false}, {"size", false}, {"metric", false},
                      {"median", true}, {"min", true}, {"max", true}, {"unit", false},
                      {"n", false}});
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // Compares neighbours only, so the rows of one section must be added together to stay in
        // one block.
        if (i && row.section != m_rows[i - 1].section) table.AddGap();
        table.AddLine({row.section, row.caseName, FormatFrameSize(row.width, row.height),
                       row.metric, FormatFigure(row.value.median), FormatFigure(row.value.min),
                       FormatFigure(row.value.max), row.unit, std::to_string(row.value.repeats)});
    }
    table.Print(out);
    if (!m_verdicts.empty()) std::fputc('\n', out);
    PrintVerdicts(out);
}

void CBenchReport::PrintVerdicts(FILE* out) const {
    for (const std::string& verdict : m_verdicts) std::fprintf(out, "%s\n", verdict.c_str());
    std::fflush(out);
}

bool CBenchReport::WriteCsv(const std::string& path) const {
    // Binary mode keeps the CRLF that ends each record; Windows text mode would turn it into CR CR
    // LF.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fputs(FormatCsvRecord(kCsvColumns).c_str(), file) >= 0;
    for (const Row& row : m_rows) {
        const std::string record = FormatCsvRecord(
            {row.section, row.caseName, std::to_string(row.width), std::to_string(row.height),
             row.metric, row.unit, FormatCsvNumber(row.value.median),
             FormatCsvNumber(row.value.min), FormatCsvNumber(row.value.max),
             std::to_string(row.value.repeats), m_arch});
        written = written && std::fputs(record.c_str(), file) >= 0;
    }
    // fclose stands first so that the file is closed even after a failed write, and its result
    // counts because buffered data may only be written out here.
    return std::fclose(file) == 0 && written;
}

// Rows are appended as they are parsed, so a false return part-way leaves the earlier ones in the
// report.
bool CBenchReport::ReadCsv(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);

    const auto records = ParseCsv(text);
    if (records.empty() || records.front() != kCsvColumns) return false;
    for (size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& f = records[r];
        if (f.size() != kCsvColumns.size()) return false;
        double width = 0, height = 0, repeats = 0;
        Row row{f[0], f[1], 0, 0, f[4], f[5], Summary{}};
        if (!ParseNumber(f[2], width) || !ParseNumber(f[3], height) ||
            !ParseNumber(f[6], row.value.median) || !ParseNumber(f[7], row.value.min) ||
            !ParseNumber(f[8], row.value.max) || !ParseNumber(f[9], repeats))
            return false;
        row.width = static_cast<int>(width);
        row.height = static_cast<int>(height);
        row.value.repeats = static_cast<int>(repeats);
        m_arch = f[10];
        m_rows.push_back(row);
    }
    return true;
}
