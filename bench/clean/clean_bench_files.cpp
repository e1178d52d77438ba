// Transcodes the generators' UTF-16 text to UTF-8 and writes the files.
#include "clean_bench_files.h"

#include "adversarial_texts.h"
#include "bench_inputs.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <quintara/hangul_repeat_filter.h>
#include <random>
#include <stdexcept>

namespace {

std::string utf8_of(std::u16string_view text, std::size_t bytes)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (const char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    if (out.size() > bytes) {
        std::size_t end = bytes;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
    }
    return out;
}

// Whether no chunk cut can split `text`: it holds only syllables and
// whitespace.
bool one_stretch(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return quintara::is_hangul_syllable(c) || quintara::is_repeat_whitespace(c);
    });
}

// Writes the text that `next` appends block by block, cut to at most
// `bytes` bytes at a code point boundary.
bool write_streamed(const std::string& path, std::size_t bytes,
                    const std::function<void(std::u16string&)>& next)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = true;
    std::u16string block;
    for (std::size_t left = bytes; left > 0 && written;) {
        block.clear();
        while (block.size() < (1u << 20))
            next(block);
        const std::string utf8 = utf8_of(block, left);
        if (utf8.empty())
            break;
        written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
        left -= utf8.size();
    }
    return std::fclose(file) == 0 && written;
}

const adversarial::Family* family_named(const std::string& name)
{
    for (const adversarial::Family& family : adversarial::families())
        if (family.name == name)
            return &family;
    return nullptr;
}

} // namespace

std::string transcript_like_korean_utf8(std::size_t bytes)
{
    // Under 2.5 bytes per code unit on average: ask for enough units.
    return utf8_of(transcript_like_korean(bytes / 2), bytes);
}

std::string latin_text_utf8(std::size_t bytes)
{
    return utf8_of(latin_text(bytes), bytes);
}

std::string subtitle_srt_utf8(std::size_t bytes)
{
    // At least one byte per code unit: enough units whatever the mix.
    return utf8_of(subtitle_srt(bytes), bytes);
}

std::string korean_with_english_utf8(std::size_t bytes)
{
    return utf8_of(korean_with_english(bytes), bytes);
}

bool write_file(const std::string& path, const std::string& contents)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    return std::fclose(file) == 0 && written;
}

bool write_large_transcript(const std::string& path, std::size_t bytes)
{
    const std::string block = transcript_like_korean_utf8(std::size_t{16} << 20);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = true;
    for (std::size_t left = bytes; left > 0 && written;) {
        std::size_t take = std::min(left, block.size());
        if (take < block.size()) {
            while (take > 0 && (static_cast<unsigned char>(block[take]) & 0xC0) == 0x80)
                --take;
            if (take == 0)
                break;
        }
        written = std::fwrite(block.data(), 1, take, file) == take;
        left -= take;
    }
    return std::fclose(file) == 0 && written;
}

std::vector<std::string> stretch_shapes()
{
    std::vector<std::string> shapes = {"ha_space", "random_words_spaced",
                                       "two_syllable_stretches_below_windowed"};
    for (const adversarial::Family& family : adversarial::families())
        if (one_stretch(adversarial::make_text(family, 1 << 16)))
            shapes.push_back(family.name);
    return shapes;
}

bool write_stretch(const std::string& shape, const std::string& path, std::size_t bytes)
{
    if (shape == "ha_space")
        return write_streamed(path, bytes, [](std::u16string& text) { text += u"하 "; });
    if (shape == "random_words_spaced") {
        std::mt19937_64 random(20251219);
        return write_streamed(path, bytes, [&](std::u16string& text) {
            for (std::size_t i = 1 + random() % 4; i > 0; --i)
                text.push_back(static_cast<char16_t>(0xAC00 + random() % 11172));
            text.push_back(u' ');
        });
    }
    if (shape == "two_syllable_stretches_below_windowed") {
        // Stretches one syllable short of the length from which runs are
        // found window by window, so that each has all its runs found at
        // once, between single spaces.
        constexpr std::size_t STRETCH = (std::size_t{1} << 20) - 1;
        std::mt19937_64 random(20261219);
        std::size_t in_stretch = 0;
        return write_streamed(path, bytes, [&](std::u16string& text) {
            for (int i = 0; i < 4096; ++i, ++in_stretch) {
                if (in_stretch == STRETCH) {
                    text.push_back(u' ');
                    in_stretch = 0;
                }
                text.push_back(random() % 2 == 0 ? u'가' : u'나');
            }
        });
    }
    const adversarial::Family* family = family_named(shape);
    if (family == nullptr)
        throw std::invalid_argument("no stretch shape named " + shape);
    // Three bytes per syllable at most: ask for a third of the bytes in
    // code units, and for more when whitespace makes the text shorter.
    std::size_t units = bytes / 3 + 1;
    std::string utf8;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::u16string text = adversarial::make_text(*family, units);
        if (!one_stretch(text))
            throw std::invalid_argument(shape + " is not one stretch of syllables and whitespace");
        utf8 = utf8_of(text, bytes);
        if (utf8.size() + 3 >= bytes)
            break;
        units = static_cast<std::size_t>(double(units) * double(bytes) / double(utf8.size())) + 16;
    }
    return write_file(path, utf8);
}
