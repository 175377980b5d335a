#pragma once
// CSV fields as RFC 4180 has them: a field that holds a comma, a double quote
// or a line break is quoted, its quotes doubled; every record ends in CRLF.

#include <string>
#include <vector>

// One field, quoted where it must be.
std::string QuoteCsvField(const std::string& field);

// One record: the fields quoted and joined by commas, with a closing CRLF.
std::string FormatCsvRecord(const std::vector<std::string>& fields);

// Every record of the text, fields unquoted. A "\r\n" ends a record as "\n"
// does; an empty line is a record of one empty field.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);
