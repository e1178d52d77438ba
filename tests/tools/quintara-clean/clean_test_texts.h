// What the tests of quintara-clean as a process share: the environment
// variable that sets the tool's window size, what the filter makes of a text
// in process, which the tool's output must equal, transcript-like text of
// any length, one long stretch of syllables, and the test of whether strace
// was refused the tracing it needs here.
#pragma once

#include <QByteArray>
#include <quintara/hangul_repeat_filter.h>
#include <random>

namespace clean_test {

// Sets the window and chunk size of the tool, in bytes, so that small inputs
// span many windows.
inline const char* const CHUNK_VARIABLE = "QUINTARA_CLEAN_CHUNK_BYTES";

// Whether strace's standard error `errors` says that it may not trace here
// (no ptrace in a container, say): the test that needs it is skipped then.
inline bool strace_cannot_trace(const QByteArray& errors)
{
    return errors.startsWith("strace: ") &&
           (errors.contains("ptrace") || errors.contains("not permitted"));
}

// The filter's result on UTF-8 `text`, in process.
inline QByteArray filtered(const QByteArray& text, int min_repeats = 2)
{
    return QByteArray::fromStdString(
        quintara::remove_strong_korean_repeats_utf8(text.toStdString(), min_repeats));
}

// Transcript-like text of `lines` pieces: spaced and back-to-back repeats,
// Latin words, punctuation and line ends.
inline QByteArray transcript(int lines)
{
    static const char* const parts[] = {
        "안녕 안녕 안녕 ", "하세요. ",   "정말정말 ",          "좋아요",
        "go go go ",       "네 네 네\n", "대박대박 대박대박\n"};
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += parts[(i * 7 + i / 3) % 7];
    return text;
}

// `syllables` Hangul syllables drawn at random from two, with no whitespace:
// one stretch, which the filter needs many times its size of memory for.
inline QByteArray random_stretch(int syllables)
{
    std::mt19937 rng(7);
    QByteArray text;
    text.reserve(3 * syllables + 1);
    for (int i = 0; i < syllables; ++i)
        text += rng() % 2 == 0 ? "하" : "나";
    return text + "\n";
}

} // namespace clean_test
