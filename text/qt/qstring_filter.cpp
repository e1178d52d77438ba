// The filter on QString: its UTF-16 storage is handed to the engine
// unchanged, the kept spans are appended to the result as the engine hands
// them on, and an unchanged text comes back as the same shared string.
#include "hangul_repeat_scan.h"

#include <quintara/hangul_repeat_filter.h>
#include <string_view>

namespace quintara {

QString remove_strong_korean_repeats(const QString& text, int min_repeats)
{
    using namespace hangul;
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size()));
    QString out;
    const bool changed = filter_kept(EncodedText::utf16(view), min_repeats, [&](TextSpan span) {
        // The result is shorter than the text; reserved once, it is never
        // copied to grow.
        if (span.begin == 0)
            out.reserve(text.size());
        out.append(text.constData() + span.begin, static_cast<qsizetype>(span.end - span.begin));
    });
    return changed ? out : text;
}

} // namespace quintara
