// Strict JSON reading with error positions, and writing in the file form.
#include "settings/json_text.h"

#include "settings/settings_error.h"

#include <algorithm>
#include <cstddef>

namespace quintara {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::size_t DESCRIPTION_LIMIT = 60;
constexpr std::size_t MAX_NESTING_DEPTH = 1000;

// The library's own tree builder, which also keeps the position of a syntax
// error (the exception that the library throws for a number too large for a
// double carries none, so every error is taken here instead) and refuses
// nesting deeper than MAX_NESTING_DEPTH: copying, writing and destroying a
// value recurse once per level, and a few hundred thousand levels of a
// hand-made file would overflow the stack.
class CheckingBuilder : public nlohmann::detail::json_sax_dom_parser<Settings> {
public:
    explicit CheckingBuilder(Settings& result)
        : json_sax_dom_parser(result, false)
    {
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last_token, const Exception& error)
    {
        error_position = position;
        error_reason = error.what();
        return json_sax_dom_parser::parse_error(position, last_token, error);
    }

    bool start_object(std::size_t elements)
    {
        return enter() && json_sax_dom_parser::start_object(elements);
    }
    bool start_array(std::size_t elements)
    {
        return enter() && json_sax_dom_parser::start_array(elements);
    }
    bool end_object()
    {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool end_array()
    {
        --depth_;
        return json_sax_dom_parser::end_array();
    }

    std::size_t error_position = 0;
    std::string error_reason;
    bool too_deep = false;

private:
    bool enter()
    {
        too_deep = ++depth_ > MAX_NESTING_DEPTH;
        return !too_deep;
    }

    std::size_t depth_ = 0;
};

// The one-based position of the bracket that opens nesting level `depth`, in
// text that the parser has accepted up to that bracket.
std::size_t opening_position(std::string_view bytes, std::size_t depth)
{
    std::size_t level = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++level == depth)
                return i + 1;
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return bytes.size() + 1;
}

// The library's message without its "[json.exception.…] " tag and without its
// own "parse error at line …: " prefix, which the caller replaces.
std::string bare_reason(std::string reason)
{
    if (reason.starts_with('[')) {
        const std::size_t end = reason.find("] ");
        if (end != std::string::npos)
            reason.erase(0, end + 2);
    }
    if (reason.starts_with("parse error")) {
        const std::size_t end = reason.find(": ");
        if (end != std::string::npos)
            reason.erase(0, end + 2);
    }
    // The last bytes read may be ill-formed UTF-8; keep the message valid text.
    return QString::fromUtf8(reason.data(), qsizetype(reason.size())).toStdString();
}

// "line L, column C" of the byte at one-based `position` (the end of input
// counts as one byte past the last).
std::string line_and_column(std::string_view bytes, std::size_t position)
{
    const std::string_view before =
        bytes.substr(0, std::min(bytes.size(), std::max<std::size_t>(position, 1) - 1));
    const std::size_t line = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column =
        before.size() - (last_break == std::string_view::npos ? 0 : last_break + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

Settings parse_json_text(std::string_view bytes, const QString& source)
{
    if (bytes.starts_with(UTF8_BOM)) {
        throw SettingsError(source.toStdString() +
                            ": invalid JSON at line 1, column 1: the text begins with a UTF-8 "
                            "byte-order mark, which is not allowed");
    }
    Settings result;
    CheckingBuilder builder(result);
    const bool parsed = Settings::sax_parse(bytes.begin(), bytes.end(), &builder,
                                            Settings::input_format_t::json, true, false);
    if (builder.too_deep) {
        throw SettingsError(source.toStdString() + ": invalid JSON at " +
                            line_and_column(bytes, opening_position(bytes, MAX_NESTING_DEPTH + 1)) +
                            ": arrays and objects nested more than " +
                            std::to_string(MAX_NESTING_DEPTH) + " levels deep");
    }
    if (!parsed || builder.is_errored()) {
        throw SettingsError(source.toStdString() + ": invalid JSON at " +
                            line_and_column(bytes, builder.error_position) + ": " +
                            bare_reason(builder.error_reason));
    }
    return result;
}

std::string format_json_text(const Settings& value, const QString& destination)
{
    try {
        return value.dump(2, ' ', false, Settings::error_handler_t::strict);
    } catch (const Settings::type_error& error) {
        throw SettingsError("cannot write " + destination.toStdString() +
                            ": a string in the value is not valid UTF-8 (" +
                            bare_reason(error.what()) + ")");
    }
}

std::string describe_json_value(const Settings& value)
{
    if (value.is_null())
        return "null";
    std::string text = value.dump(-1, ' ', true, Settings::error_handler_t::replace);
    if (text.size() > DESCRIPTION_LIMIT)
        text = text.substr(0, DESCRIPTION_LIMIT) + "...";
    return std::string(value.type_name()) + " " + text;
}

} // namespace quintara
