// The strict JSON reader: one JSON text (RFC 8259) in UTF-8 to a Json value,
// or an error that names the line, the column and what is wrong there.
//
// nlohmann's parser reads the text, and build_json (json_builder.h) builds
// the value from its events in linear time. The lexer refuses every
// ill-formed UTF-8 sequence in a string, and an object that names a key
// twice keeps the value given last in the place of the first. Around the
// library, this file does four things it does not:
//   - it refuses a leading UTF-8 byte-order mark, which RFC 8259 lets a reader
//     accept and which the file form never has;
//   - it refuses a NUL byte: the library's lexer takes one for the end of the
//     input, so `{"a": 1}` followed by a NUL and more bytes would read as
//     `{"a": 1}`; the text is parsed only up to the first NUL;
//   - it refuses nesting deeper than MAX_NESTING_DEPTH, since copying,
//     writing and comparing a value recurse once per level and a few hundred
//     thousand levels of a hand-made file would overflow the stack. Before
//     parsing, a scan of the brackets outside strings finds the first one that
//     opens a level too many, and the parse stops just after it, so that no
//     more than that is ever built. The library's parser callback could count
//     the levels instead, but its callback parser searches an object's
//     enclosing array or object for discarded members each time the object
//     closes, which makes an array of many objects take time in the square of
//     their number;
//   - it says where each fault lies and what it is, in words of its own worked
//     out from the bytes around the fault, not taken from the library's
//     messages, whose wording may change between releases. The library
//     reports a syntax error at the byte where it noticed it (parse_error's
//     `byte`), which is turned into a line and column; a UTF-8 sequence that
//     goes wrong part-way is reported at its first byte instead; for a number
//     too large for a double (out_of_range 406) the library gives no position
//     at all, so the number is found in the text.
// Whichever fault comes first in the text is the one reported; at the same
// byte a NUL counts before bad UTF-8, and bad UTF-8 before a syntax error.
//
// Bytes outside strings that are not ASCII are a syntax error to the library.
// Whether they are well-formed UTF-8, which decides the words of the error, is
// asked of the same lexer, with the bytes as the content of a string, so that
// the lexer stays the one judge of UTF-8 here.
//
// Tests: tests/settings/tst_json_text.cpp (parse_faults and the file form) and
// tests/settings/tst_settings_file.cpp (bad_file_fails_and_stays_untouched,
// load_lays_file_over_defaults).
#include "settings/json_builder.h"
#include "settings/json_text.h"
#include "settings/settings_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quintara {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::size_t MAX_NESTING_DEPTH = 1000;

constexpr std::string_view NUL_BYTE = "a NUL byte, which JSON text cannot hold";
constexpr std::string_view NOT_UTF8 = "the bytes are not valid UTF-8";

// Where a string's text stands, byte by byte, in text that the parser accepts.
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

StringState string_state_after(std::string_view text)
{
    StringState state;
    for (const char c : text)
        state.advance(c);
    return state;
}

// The offset of the first bracket outside strings that opens nesting level
// MAX_NESTING_DEPTH + 1, or nothing. The count is right for as much of the
// text as the parser accepts, and a fault before that bracket is reported
// before it.
std::optional<std::size_t> first_bracket_too_deep(std::string_view text)
{
    std::size_t level = 0;
    StringState state;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!state.advance(c))
            continue;
        if (c == '[' || c == '{') {
            if (++level > MAX_NESTING_DEPTH)
                return i;
        } else if ((c == ']' || c == '}') && level > 0) {
            --level;
        }
    }
    return std::nullopt;
}

// The number of bytes that a UTF-8 sequence starting with `lead` has, going
// by its high bits alone; 1 for a byte that starts no longer sequence.
std::size_t sequence_length(std::uint8_t lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return lead >= 0xC0 ? 2 : 1;
}

// When the lexer stopped at `offset` inside a multi-byte sequence of a string
// (a byte out of range, a sequence cut short by a quotation mark or the end),
// the offset of the sequence's first byte. The lexer has accepted what comes
// before `offset`, so the sequence is the last lead byte's, within three bytes.
std::optional<std::size_t> cut_sequence_start(std::string_view text, std::size_t offset)
{
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        const auto byte = std::uint8_t(text[offset - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte >= 0xC0 && back < sequence_length(byte))
            return offset - back;
        break;
    }
    return std::nullopt;
}

// Whether the bytes at `offset` are one well-formed UTF-8 sequence, as the
// library's lexer judges them in a string.
bool is_well_formed_at(std::string_view text, std::size_t offset)
{
    std::string probe = "\"";
    probe += text.substr(offset, sequence_length(std::uint8_t(text[offset])));
    probe += '"';
    return Json::accept(probe);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_number_character(char c)
{
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The end of the JSON number that starts at `start`: minus sign, integer
// part, fraction, exponent (RFC 8259, section 6).
std::size_t number_end(std::string_view text, std::size_t start)
{
    std::size_t i = start;
    const auto skip = [&](auto belongs) {
        while (i < text.size() && belongs(text[i]))
            ++i;
    };
    const auto skip_one = [&](std::string_view any) {
        if (i < text.size() && any.find(text[i]) != std::string_view::npos)
            ++i;
    };
    skip_one("-");
    skip(is_digit);
    if (i < text.size() && text[i] == '.') {
        ++i;
        skip(is_digit);
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        skip_one("+-");
        skip(is_digit);
    }
    return i;
}

// The first number outside strings that the library cannot hold (a double
// would be infinite), in text that the parser accepts up to that number.
std::string_view first_number_out_of_range(std::string_view text)
{
    StringState state;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!state.advance(text[i]) || !(text[i] == '-' || is_digit(text[i])))
            continue;
        const std::string_view number = text.substr(i, number_end(text, i) - i);
        if (!Json::accept(number))
            return number;
        i += number.size() - 1;
    }
    return text.substr(text.size());
}

std::string hex4(unsigned value)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[std::size_t(i)] = DIGITS[value & 0xF];
    return text;
}

// The run of characters before `offset` for which `belongs` holds.
std::string_view run_before(std::string_view text, std::size_t offset, bool (*belongs)(char))
{
    std::size_t start = offset;
    while (start > 0 && belongs(text[start - 1]))
        --start;
    return text.substr(start, offset - start);
}

// The \u escape of a UTF-16 surrogate among the twelve bytes before `offset`
// and the byte at it (the library stops there or just after it), or empty.
std::string_view surrogate_escape_near(std::string_view text, std::size_t offset)
{
    const std::size_t end = std::min(text.size(), offset + 1);
    for (std::size_t start = end > 12 ? end - 12 : 0; start + 6 <= end; ++start) {
        const std::string_view escape = text.substr(start, 6);
        if (escape.starts_with("\\u") && std::all_of(escape.begin() + 2, escape.end(), is_hex) &&
            (escape[2] == 'd' || escape[2] == 'D') &&
            std::string_view("89abcdefABCDEF").find(escape[3]) != std::string_view::npos)
            return escape;
    }
    return {};
}

// The character at `offset` for a message: itself when printable, its code
// point otherwise. Bytes beyond ASCII there are well-formed UTF-8.
std::string character_at(std::string_view text, std::size_t offset)
{
    const auto byte = std::uint8_t(text[offset]);
    if (byte < 0x20 || byte == 0x7F)
        return "U+" + hex4(byte);
    return "'" + std::string(text.substr(offset, sequence_length(byte))) + "'";
}

// Whether `text` begins with one whole JSON value, whatever follows it (a
// stream is read one value at a time). The parser reports a token after the
// value at that token's end, so the text before the error does not show
// whether the value was whole.
bool begins_with_value(std::string_view text)
{
    return begins_with_json_value(text);
}

// What is wrong at a syntax error of the parser at `offset`, in words of our
// own.
std::string describe_syntax_error(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return "the text ends before the JSON value is complete";
    if (begins_with_value(text))
        return "only white space may follow the JSON value";
    const StringState state = string_state_after(text.substr(0, offset));
    const auto byte = std::uint8_t(text[offset]);
    if (state.in_string) {
        if (state.after_backslash)
            return "invalid escape \\" + std::string(text.substr(offset, 1)) + " in a string";
        if (const std::string_view escape = surrogate_escape_near(text, offset); !escape.empty())
            return "unpaired UTF-16 surrogate " + std::string(escape) + " in a string";
        if (byte < 0x20)
            return "control character U+" + hex4(byte) +
                   " in a string, where it must be written as an escape";
        return "malformed \\u escape in a string";
    }
    if (const std::string_view word = run_before(text, offset, is_letter); !word.empty())
        return "'" + std::string(word) + "' is not a JSON literal (true, false or null)";
    if (const std::string_view number = run_before(text, offset, is_number_character);
        !number.empty())
        return "malformed number '" + std::string(number) + "'";
    return "unexpected character " + character_at(text, offset);
}

// The first fault of the text: where it lies and what it is.
struct Fault {
    std::size_t offset = 0;
    std::string reason;
};

// The fault at the parser's error at `offset` of `text`, the bytes that were
// parsed; `ends_at_nul` when a NUL byte follows them.
Fault parse_error_fault(std::string_view text, std::size_t offset, bool ends_at_nul)
{
    if (const auto start = cut_sequence_start(text, offset))
        return {.offset = *start, .reason = std::string(NOT_UTF8)};
    if (offset < text.size() && std::uint8_t(text[offset]) >= 0x80 &&
        !is_well_formed_at(text, offset))
        return {.offset = offset, .reason = std::string(NOT_UTF8)};
    if (offset >= text.size() && ends_at_nul)
        return {.offset = offset, .reason = std::string(NUL_BYTE)};
    return {.offset = offset, .reason = describe_syntax_error(text, offset)};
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

SettingsError invalid_json(std::string_view bytes, const Fault& fault)
{
    return SettingsError("invalid JSON at " + line_and_column(bytes, fault.offset) + ": " +
                         fault.reason);
}

} // namespace

Json parse_json_text(std::string_view bytes)
{
    if (bytes.starts_with(UTF8_BOM)) {
        throw invalid_json(bytes, {.offset = 0,
                                   .reason = "the text begins with a UTF-8 byte-order mark, "
                                             "which is not allowed"});
    }
    const std::size_t nul = bytes.find('\0');
    const bool cut_at_nul = nul != std::string_view::npos;
    std::string_view text = bytes.substr(0, nul);
    // Cut just after a bracket too deep, the text always fails: at the
    // bracket or before it where they hold another fault, at its end
    // otherwise.
    const std::optional<std::size_t> too_deep = first_bracket_too_deep(text);
    if (too_deep)
        text = text.substr(0, *too_deep + 1);

    Fault fault;
    try {
        // Strict: the whole text must be one value, with only white space
        // after it.
        Json value = build_json(text);
        if (!cut_at_nul)
            return value;
        fault = {.offset = nul, .reason = std::string(NUL_BYTE)};
    } catch (const Json::parse_error& error) {
        const std::size_t offset = std::max<std::size_t>(error.byte, 1) - 1;
        if (too_deep && offset == text.size()) {
            fault = {.offset = *too_deep,
                     .reason = "arrays and objects nested more than " +
                               std::to_string(MAX_NESTING_DEPTH) + " levels deep"};
        } else {
            fault = parse_error_fault(text, offset, text.size() == nul);
        }
    } catch (const Json::out_of_range&) {
        // The only range error of parsing JSON text: a number too large for
        // a double (id 406), reported at its last byte, where the parser
        // stops.
        const std::string_view number = first_number_out_of_range(text);
        fault = {.offset = std::size_t(number.data() - bytes.data()) +
                           std::max<std::size_t>(number.size(), 1) - 1,
                 .reason = "the number " + std::string(number) + " is out of range"};
    }
    throw invalid_json(bytes, fault);
}

} // namespace quintara
