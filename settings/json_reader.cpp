// The strict JSON reader: one JSON text (RFC 8259) in UTF-8 to a Json value,
// or an error that names the line, the column and what is wrong there.
//
// The grammar is nlohmann's parser, driven through its public SAX interface:
// TreeBuilder receives one event per token and builds the value itself. That
// lets it do three things the library's own tree builder does not:
//   - refuse nesting deeper than MAX_NESTING_DEPTH (copying, writing and
//     comparing a value recurse once per level, so a few hundred thousand
//     levels of a hand-made file would overflow the stack);
//   - make a repeated key replace the earlier member in its place, so that the
//     value given last counts and the member order stays that of first sight;
//   - record where a syntax error lies, including a number too large for a
//     double, without any use of the library's exception types beyond the
//     public `Json::exception`.
//
// Three faults are found on the bytes before the parser is trusted with them,
// because the parser either misses them or words them as something else:
//   - a leading UTF-8 byte-order mark, which RFC 8259 lets a reader accept
//     and which this reader refuses, since the file form never has one;
//   - a NUL byte: the library's lexer takes it for the end of the input, so
//     `{"a": 1}` followed by a NUL and more bytes would read as `{"a": 1}`;
//   - bytes that are not well-formed UTF-8 (Unicode's Table 3-7), which the
//     library reports inside strings only and, elsewhere, as a bad token.
// Whichever fault comes first in the text is the one reported; at the same
// byte a NUL counts before bad UTF-8, and bad UTF-8 before a syntax error.
//
// The words of every error are this file's own (describe_syntax_error): they
// are worked out from the bytes around the error's position, not taken from
// the library's message, whose wording may change between releases.
//
// Tests: tests/settings/tst_settings_file.cpp (bad_file_fails_and_stays_untouched,
// load_lays_file_over_defaults) and tests/settings/tst_json_text.cpp.
#include "settings/json_text.h"
#include "settings/settings_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quintara {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::size_t MAX_NESTING_DEPTH = 1000;
// Error ids that the library documents for its exceptions.
constexpr int NUMBER_OUT_OF_RANGE_ID = 406;

// The parser's first complaint: the one-based position it names and the id of
// the exception it would have thrown.
struct SyntaxError {
    std::size_t position = 0;
    int id = 0;
};

class TreeBuilder final : public Json::json_sax_t {
public:
    explicit TreeBuilder(Json& root)
        : root_(root)
    {
    }

    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool value) override { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) override { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) override { return place(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) override
    {
        return place(Json(value));
    }
    bool string(Json::string_t& value) override { return place(Json(std::move(value))); }
    // JSON text has no binary values; only the binary formats produce them.
    bool binary(Json::binary_t& value) override { return place(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(Json::string_t& key) override
    {
        key_ = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const Json::exception& error) override
    {
        syntax_error = SyntaxError{position, error.id};
        return false;
    }

    std::optional<SyntaxError> syntax_error;
    bool too_deep = false;
    // Whether the top-level value is whole; an error after that is trailing text.
    bool complete = false;

private:
    // Puts `value` where the parser stands: as the top-level value, as the
    // member named by the last key (an earlier member of that name takes the
    // new value in its own place), or as the next array element.
    Json* put(Json&& value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_object()) {
            Json& member = container[key_];
            member = std::move(value);
            return &member;
        }
        container.push_back(std::move(value));
        return &container.back();
    }

    bool place(Json&& value)
    {
        put(std::move(value));
        complete = open_.empty();
        return true;
    }

    // Only the innermost open container grows, so the pointers to the ones
    // around it stay valid.
    bool open(Json&& empty)
    {
        if (open_.size() == MAX_NESTING_DEPTH) {
            too_deep = true;
            return false;
        }
        open_.push_back(put(std::move(empty)));
        return true;
    }

    bool close()
    {
        open_.pop_back();
        complete = open_.empty();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;
    Json::string_t key_;
};

// The length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes
// there are not one (Unicode's Table 3-7: no overlong forms, no surrogates,
// nothing above U+10FFFF).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i)
{
    const auto at = [&](std::size_t k) { return k < bytes.size() ? std::uint8_t(bytes[k]) : 0; };
    const auto in = [](std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
        return byte >= low && byte <= high;
    };
    const std::uint8_t lead = at(i);
    if (lead < 0x80)
        return 1;
    if (in(lead, 0xC2, 0xDF))
        return in(at(i + 1), 0x80, 0xBF) ? 2 : 0;
    if (in(lead, 0xE0, 0xEF)) {
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return in(at(i + 1), low, high) && in(at(i + 2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(lead, 0xF0, 0xF4)) {
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return in(at(i + 1), low, high) && in(at(i + 2), 0x80, 0xBF) && in(at(i + 3), 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, i);
        if (length == 0)
            return i;
        i += length;
    }
    return std::nullopt;
}

// Where a string's text stands, byte by byte, in text that the parser has
// accepted.
struct StringState {
    bool in_string = false;
    bool after_backslash = false;

    // Moves past `c`; true when `c` stands outside every string (a quotation
    // mark that opens a string does not).
    bool advance(char c)
    {
        if (!in_string) {
            in_string = c == '"';
            return !in_string;
        }
        if (after_backslash)
            after_backslash = false;
        else if (c == '\\')
            after_backslash = true;
        else if (c == '"')
            in_string = false;
        return false;
    }
};

StringState string_state_after(std::string_view bytes)
{
    StringState state;
    for (const char c : bytes)
        state.advance(c);
    return state;
}

// The zero-based offset of the bracket that opens nesting level `depth`, in
// text that the parser has accepted up to that bracket.
std::size_t opening_offset(std::string_view bytes, std::size_t depth)
{
    std::size_t level = 0;
    StringState state;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!state.advance(c))
            continue;
        if (c == '[' || c == '{') {
            if (++level == depth)
                return i;
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return bytes.size();
}

std::string hex4(unsigned value)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[std::size_t(i)] = DIGITS[value & 0xF];
    return text;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_number_character(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The run of characters before `offset` for which `belongs` holds.
std::string_view run_before(std::string_view bytes, std::size_t offset, bool (*belongs)(char))
{
    std::size_t start = offset;
    while (start > 0 && belongs(bytes[start - 1]))
        --start;
    return bytes.substr(start, offset - start);
}

// The \u escape of a UTF-16 surrogate among the twelve bytes before `offset`
// and the byte at it (the library stops there or just after it), or empty.
std::string_view surrogate_escape_near(std::string_view bytes, std::size_t offset)
{
    const std::size_t end = std::min(bytes.size(), offset + 1);
    for (std::size_t start = end > 12 ? end - 12 : 0; start + 6 <= end; ++start) {
        const std::string_view escape = bytes.substr(start, 6);
        if (escape.starts_with("\\u") && std::all_of(escape.begin() + 2, escape.end(), is_hex) &&
            (escape[2] == 'd' || escape[2] == 'D') &&
            std::string_view("89abcdefABCDEF").find(escape[3]) != std::string_view::npos)
            return escape;
    }
    return {};
}

// The character at `offset` for a message: itself when printable, its code
// point otherwise.
std::string character_at(std::string_view bytes, std::size_t offset)
{
    const auto byte = std::uint8_t(bytes[offset]);
    if (byte < 0x20 || byte == 0x7F)
        return "U+" + hex4(byte);
    const std::size_t length = std::max<std::size_t>(1, utf8_sequence_length(bytes, offset));
    return "'" + std::string(bytes.substr(offset, length)) + "'";
}

// What is wrong at the parser's error, in words of our own.
std::string describe_syntax_error(std::string_view bytes, std::size_t offset, int id,
                                  bool value_complete)
{
    if (offset >= bytes.size())
        return "the text ends before the JSON value is complete";
    if (value_complete)
        return "only white space may follow the JSON value";
    if (id == NUMBER_OUT_OF_RANGE_ID) {
        // The library stops on the number's last character.
        return "the number " + std::string(run_before(bytes, offset + 1, is_number_character)) +
               " is out of range";
    }
    const StringState state = string_state_after(bytes.substr(0, offset));
    const auto byte = std::uint8_t(bytes[offset]);
    if (state.in_string) {
        if (state.after_backslash)
            return "invalid escape \\" + std::string(bytes.substr(offset, 1)) + " in a string";
        if (const std::string_view escape = surrogate_escape_near(bytes, offset); !escape.empty())
            return "unpaired UTF-16 surrogate " + std::string(escape) + " in a string";
        if (byte < 0x20)
            return "control character U+" + hex4(byte) +
                   " in a string, where it must be written as an escape";
        return "malformed \\u escape in a string";
    }
    if (const std::string_view word = run_before(bytes, offset, is_letter); !word.empty())
        return "'" + std::string(word) + "' is not a JSON literal (true, false or null)";
    if (const std::string_view number = run_before(bytes, offset, is_number_character);
        !number.empty())
        return "malformed number '" + std::string(number) + "'";
    return "unexpected character " + character_at(bytes, offset);
}

// "line L, column C" of the byte at zero-based `offset` (the end of the text
// counts as one byte past the last).
std::string line_and_column(std::string_view bytes, std::size_t offset)
{
    const std::string_view before = bytes.substr(0, std::min(bytes.size(), offset));
    const std::size_t line = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column =
        before.size() - (last_break == std::string_view::npos ? 0 : last_break + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The first fault of the text: where it lies and what it is.
struct Fault {
    std::size_t offset;
    std::string reason;
};

// Keeps the earlier of two faults; at the same byte the one found first.
void keep_first(std::optional<Fault>& first, std::size_t offset, const auto& reason)
{
    if (!first || offset < first->offset)
        first = Fault{offset, reason()};
}

} // namespace

Json parse_json_text(std::string_view bytes)
{
    std::optional<Fault> fault;
    if (bytes.starts_with(UTF8_BOM))
        fault = Fault{0, "the text begins with a UTF-8 byte-order mark, which is not allowed"};
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        keep_first(fault, nul,
                   [] { return std::string("a NUL byte, which JSON text cannot hold"); });
    if (const auto bad = first_invalid_utf8(bytes))
        keep_first(fault, *bad, [] { return std::string("the bytes are not valid UTF-8"); });

    Json result;
    TreeBuilder builder(result);
    // Strict: the whole text must be one value, with only white space after it.
    const bool parsed = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    if (builder.too_deep) {
        keep_first(fault, opening_offset(bytes, MAX_NESTING_DEPTH + 1), [] {
            return "arrays and objects nested more than " + std::to_string(MAX_NESTING_DEPTH) +
                   " levels deep";
        });
    } else if (builder.syntax_error) {
        const std::size_t offset = std::max<std::size_t>(builder.syntax_error->position, 1) - 1;
        keep_first(fault, offset, [&] {
            return describe_syntax_error(bytes, offset, builder.syntax_error->id, builder.complete);
        });
    } else if (!parsed) {
        keep_first(fault, bytes.size(), [] { return std::string("the text is not JSON"); });
    }

    if (fault) {
        throw SettingsError("invalid JSON at " + line_and_column(bytes, fault->offset) + ": " +
                            fault->reason);
    }
    return result;
}

} // namespace quintara
