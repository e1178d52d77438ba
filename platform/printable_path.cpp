// Escaping control characters in paths that diagnostics print.
#include "platform/printable_path.h"

namespace quintara {

namespace {

bool is_control(char16_t c)
{
    // The second range starts at DEL and ends before U+00A0, so a no-break space is kept, as is
    // U+0020.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString printable_path(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar qc : path) {
        const char16_t c = qc.unicode();
        // Surrogates lie outside the control ranges, so characters beyond U+FFFF pass through unit
        // by unit intact.
        if (!is_control(c)) {
            out += qc;
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

std::string printable_path_utf8(const QString& path)
{
    return printable_path(path).toStdString();
}

} // namespace quintara
