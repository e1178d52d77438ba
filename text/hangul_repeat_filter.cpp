// The Qt wrapper: QString's UTF-16 storage is handed to the core unchanged,
// and an unchanged text comes back as the same shared string.
#include "hangul_repeat_filter.h"

#include "hangul_repeat_core.h"

#include <string>
#include <string_view>

QString remove_strong_korean_repeats(const QString& text, int min_repeats)
{
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size()));
    std::u16string out;
    if (!hangul::collapse_korean_repeats(view, min_repeats, out))
        return text;
    return QString::fromUtf16(out.data(), static_cast<qsizetype>(out.size()));
}
