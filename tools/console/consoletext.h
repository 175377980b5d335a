// Text for the user on standard output and standard error. The tools
// compose their messages in UTF-8. A console shows bytes in its own code
// page, the OEM one as a rule, which garbles UTF-8 beyond ASCII; so text for
// a console goes to it as UTF-16. A redirected stream (a pipe, a file) gets
// the UTF-8 bytes as they are, which the programs that read it expect.
#pragma once

#include <cstdio>
#include <string>

// Whether stream, stdout or stderr, is a console.
bool IsConsoleStream(FILE* stream);

// Writes text, UTF-8, to stream in the form that stream shows.
void WriteText(FILE* stream, const std::string& text);
