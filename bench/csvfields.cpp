/*
 * Writes CSV records and reads them back. FormatCsvRecord passes each field through QuoteCsvField,
 * and ParseCsv undoes that quoting in a single pass over the text.
 */
#include "csvfields.h"

std::string QuoteCsvField(const std::string& field) {
    // A field without special characters stays as it is; a"b becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string FormatCsvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) record += ',';
        record += QuoteCsvField(fields[i]);
    }
    return record + "\r\n";
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes, commas and line breaks are data. A doubled quote gives one quote
        // character, and a single one ends the quoted part.
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last record that has no line break: "a," at the end gives the fields "a" and "".
    // After a closing line break both are empty, so no extra record appears.
    if (!field.empty() || !record.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}
