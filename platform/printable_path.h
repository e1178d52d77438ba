// Paths, and the messages that hold them, as diagnostics print them: one
// line, whatever the text holds.
#pragma once

#include <QString>
#include <string>

namespace quintara {

// `path` with each control character (U+0000 to U+001F, U+007F to U+009F,
// and the line and paragraph separators U+2028, U+2029) written as an escape:
// \n, \r, \t, or \u followed by four hexadecimal digits. Everything else is
// kept, so an ordinary path prints as itself.
QString printable_path(const QString& path);

// printable_path() in UTF-8, for messages built as std::string.
std::string printable_path_utf8(const QString& path);

} // namespace quintara
