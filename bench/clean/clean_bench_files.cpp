// Transcodes the generators' UTF-16 text to UTF-8 and writes the files.
#include "clean_bench_files.h"

#include "bench_inputs.h"

#include <algorithm>
#include <cstdio>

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
