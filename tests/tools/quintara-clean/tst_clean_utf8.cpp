// quintara-clean's UTF-8 validator: every form this processor runs (the
// vector forms and the scalar one) against the scalar rule,
// first_invalid_utf8_offset, and that rule against simdjson's validator where
// the build has simdjson (QUINTARA_TEST_SIMDJSON). On every 1- and 2-byte
// sequence and on 3- and 4-byte ones over every lead and second byte, each
// placed across a 64-byte block boundary and at the end of the input; on a
// table of sequences at every offset of a text of 160 bytes; on valid text of
// every length up to 200, cut and with each byte mutated; on long Korean.
// Qt-free, so that the ARM64 cross check (scripts/check-arm64.sh) runs it
// under qemu, where the form it must check is NEON: it prints the forms it
// checked.
#include "clean_utf8_check.h"
#include "clean_utf8_forms.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(QUINTARA_TEST_SIMDJSON)
#include <simdjson.h>
#endif

namespace {

using quintara::clean::Utf8Form;

int failures = 0;

void fail(const char* test, const std::string& message)
{
    ++failures;
    if (failures <= 20)
        std::printf("FAIL %s: %s\n", test, message.c_str());
}

std::string hex(std::string_view bytes)
{
    std::string out;
    char digits[4];
    for (const char c : bytes.substr(0, 200)) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        out += digits;
    }
    return out + "(" + std::to_string(bytes.size()) + " bytes)";
}

std::string utf8_of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Valid text of exactly `bytes` bytes that no block passes over as ASCII:
// syllables, then ASCII for the rest.
std::string korean_filler(std::size_t bytes)
{
    std::string out;
    while (out.size() + 3 <= bytes)
        out += "\xED\x95\x98"; // 하
    out.append(bytes - out.size(), 'a');
    return out;
}

// Every form's verdict on `bytes` against the scalar rule's, and the rule's
// against simdjson's. Returns false once a test has failed too often to go
// on usefully.
bool check(const char* test, std::string_view bytes)
{
    const bool expected = !quintara::clean::first_invalid_utf8_offset(bytes).has_value();
    for (const Utf8Form form : quintara::clean::available_utf8_forms()) {
        if (quintara::clean::is_valid_utf8_by(form, bytes) != expected)
            fail(test, std::string(quintara::clean::utf8_form_name(form)) + " says " +
                           (expected ? "invalid" : "valid") + ": " + hex(bytes));
    }
    if (quintara::clean::is_valid_utf8(bytes) != expected)
        fail(test, "is_valid_utf8 says " + std::string(expected ? "invalid" : "valid") + ": " +
                       hex(bytes));
#if defined(QUINTARA_TEST_SIMDJSON)
    if (simdjson::validate_utf8(bytes.data(), bytes.size()) != expected)
        fail(test, "the scalar rule and simdjson disagree: " + hex(bytes));
#endif
    return failures < 20;
}

// `sequence` across the block boundary at 64 (ending at it, straddling it
// by each amount, starting at it) between valid text, and as the end of an
// input that ends at a block boundary and of one that ends inside a block.
bool check_placed(const char* test, std::string_view sequence)
{
    const std::size_t length = sequence.size();
    std::string text;
    for (std::size_t at = 64 - length; at <= 64; ++at) {
        text = korean_filler(at);
        text += sequence;
        text.append(128 - text.size(), 'b');
        if (!check(test, text))
            return false;
    }
    text = korean_filler(64 - length);
    text += sequence;
    if (!check(test, text))
        return false;
    text = std::string(100 - length, 'c');
    text += sequence;
    return check(test, text);
}

void every_short_sequence()
{
    const char* test = "every short sequence";
    // The third and fourth bytes: ASCII, the ends of the continuation range,
    // a lead.
    const unsigned char later[] = {0x7F, 0x80, 0xBF, 0xC0};
    std::string sequence;
    for (unsigned lead = 0; lead < 256; ++lead) {
        sequence.assign(1, static_cast<char>(lead));
        if (!check_placed(test, sequence))
            return;
        for (unsigned second = 0; second < 256; ++second) {
            sequence.assign({static_cast<char>(lead), static_cast<char>(second)});
            if (!check_placed(test, sequence))
                return;
            for (const unsigned char third : later) {
                sequence.resize(2);
                sequence += static_cast<char>(third);
                if (!check_placed(test, sequence))
                    return;
                for (const unsigned char fourth : later) {
                    sequence.resize(3);
                    sequence += static_cast<char>(fourth);
                    if (!check_placed(test, sequence))
                        return;
                }
            }
        }
    }
}

// The edges of each length and the ways UTF-8 goes wrong, at every offset
// of a 160-byte text, behind ASCII and behind syllables, and as the end of
// the text.
void sequences_at_every_offset()
{
    const char* test = "sequences at every offset";
    const std::vector<std::string> sequences = {
        "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
        "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xED\x95\x98",
        // overlong forms
        "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",
        // surrogates, above U+10FFFF, bytes that never occur
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE",
        // stray, truncated and too many continuation bytes
        "\x80", "\xBF", "\xC2\x80\x80", "\xE1\x80", "\xE1\x80\x41", "\xF1\x80\x80", "\xC3",
        "\xF1\x80\x80\x80\x80", "\xE1\x80\x80\x80"};
    for (const std::string& sequence : sequences) {
        for (std::size_t at = 0; at + sequence.size() <= 160; ++at) {
            const std::string ascii = std::string(at, 'a') + sequence;
            const std::string korean = korean_filler(at) + sequence;
            if (!check(test, ascii) || !check(test, korean) ||
                !check(test, ascii + std::string(160 - ascii.size(), 'b')) ||
                !check(test, korean + korean_filler(160 - korean.size())))
                return;
        }
    }
}

// Text of code points at the edges of each length.
std::string mixed_text(std::mt19937& rng, std::size_t at_least)
{
    static const char32_t code_points[] = {0x00,   0x41,   0x7F,    0x80,    0x7FF,   0x800,
                                           0xD7FF, 0xE000, 0xFFFD,  0xFFFF,  0xAC00,  0xD7A3,
                                           0x20,   0x3000, 0x10000, 0x1F600, 0x10FFFF};
    std::string text;
    while (text.size() < at_least)
        text += utf8_of(code_points[rng() % std::size(code_points)]);
    return text;
}

// Valid text cut at every length up to 200 (so also inside a sequence), and
// each byte of it replaced by bytes that break sequences.
void every_length_and_mutation()
{
    const char* test = "every length, each byte mutated";
    std::mt19937 rng(21);
    for (int round = 0; round < 4; ++round) {
        const std::string text = mixed_text(rng, 200);
        for (std::size_t length = 0; length <= 200; ++length) {
            std::string cut = text.substr(0, length);
            if (!check(test, cut))
                return;
            for (std::size_t at = 0; at < length; ++at) {
                const char kept = cut[at];
                for (const unsigned char byte :
                     {static_cast<unsigned char>(rng()), static_cast<unsigned char>(0x80),
                      static_cast<unsigned char>(0xBF), static_cast<unsigned char>(0xC0),
                      static_cast<unsigned char>(0xE0), static_cast<unsigned char>(0xED),
                      static_cast<unsigned char>(0xF4), static_cast<unsigned char>(0xFF),
                      static_cast<unsigned char>(0x41)}) {
                    cut[at] = static_cast<char>(byte);
                    if (!check(test, cut))
                        return;
                }
                cut[at] = kept;
            }
        }
    }
}

// A megabyte of Korean in lines, valid, then with a bad byte near its start,
// middle and end, and cut inside its last syllable.
void long_korean()
{
    const char* test = "long Korean";
    std::mt19937 rng(5);
    std::string text;
    while (text.size() < (1u << 20)) {
        for (int words = 1 + static_cast<int>(rng() % 12); words > 0; --words) {
            for (int syllables = 1 + static_cast<int>(rng() % 4); syllables > 0; --syllables)
                text += utf8_of(0xAC00 + rng() % 11172);
            text += ' ';
        }
        text += '\n';
    }
    text += utf8_of(0xD55C);
    if (!check(test, text))
        return;
    for (const std::size_t at : {std::size_t{70}, text.size() / 2, text.size() - 70}) {
        std::string bad = text;
        bad[at] = '\x80';
        if (!check(test, bad))
            return;
    }
    check(test, std::string_view(text).substr(0, text.size() - 1));
}

// The forms checked; on x86-64 and ARM64 there is at least one vector form.
void forms_checked()
{
    std::string names;
    for (const Utf8Form form : quintara::clean::available_utf8_forms())
        names += std::string(" ") + quintara::clean::utf8_form_name(form);
    std::printf("utf-8 forms checked:%s\n", names.c_str());
#if defined(__x86_64__) || defined(__aarch64__)
    if (quintara::clean::available_utf8_forms().size() < 2)
        fail("forms checked", "no vector form on this processor");
#endif
#if defined(QUINTARA_TEST_SIMDJSON)
    std::printf("the scalar rule checked against simdjson: yes\n");
#else
    std::printf("the scalar rule checked against simdjson: no (not in this build)\n");
#endif
}

} // namespace

int main()
{
    forms_checked();
    every_short_sequence();
    sequences_at_every_offset();
    every_length_and_mutation();
    long_korean();
    std::printf("%s\n", failures == 0 ? "all passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
