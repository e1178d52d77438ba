// The parts of quintara-clean in process: the scalar offset finder against
// the validator's verdict (a table of the ways UTF-8 goes wrong, then random
// mutations of valid text; the validator's own forms are tested in
// tst_clean_utf8.cpp), the cut that lets a file be validated in windows,
// the chunk cut points against the filter's own behaviour for every code
// point, chunks filtered and validated in parts on several threads against
// the filter and the offset finder on the whole text, and the batched writer
// through a slow non-blocking pipe; the processor count under a CPU mask and
// cgroup v2 and v1 CPU quotas read from files laid out as the kernel lays
// them out; the progress line's text at its edges.
#include "clean_chunk_cut.h"
#include "clean_chunk_filter.h"
#include "clean_cpu_count.h"
#include "clean_output.h"
#include "clean_progress.h"
#include "clean_utf8_check.h"
#include "reference_check.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <quintara/hangul_repeat_filter.h>
#include <random>
#ifdef __linux__
#include <sched.h>
#endif
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using reference::utf8_of;

// Code points at the edges of each length and of the excluded ranges.
const std::vector<char32_t> EDGE_CODE_POINTS = {0x00,   0x41,    0x7F,    0x80,    0x7FF,   0x800,
                                                0xD7FF, 0xE000,  0xFFFD,  0xFFFF,  0xAC00,  0xD7AF,
                                                0x3000, 0x10000, 0x1F600, 0xFFFFF, 0x10FFFF};

// Draws code points with repetition, so the result has one to four bytes per code point. The table
// holds U+0000, so the text may contain zero bytes: callers must go by the string's size and never
// pass it on as a C string.
std::string random_valid_text(std::mt19937& rng, std::size_t code_points)
{
    std::string text;
    for (std::size_t i = 0; i < code_points; ++i)
        text += utf8_of(EDGE_CODE_POINTS[rng() % EDGE_CODE_POINTS.size()]);
    return text;
}

// Offsets where code points start, and the end.
std::vector<std::size_t> boundaries(const std::string& valid)
{
    // Works on valid UTF-8 only, as it takes every byte that is not of the form 10xxxxxx for a
    // start. "a" followed by C3 A9 gives 0, 1, 3; an empty string gives just 0. The offsets
    // ascend, which the binary search in completable_prefix_on_valid_text() relies on.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        if ((static_cast<unsigned char>(valid[i]) & 0xC0) != 0x80)
            at.push_back(i);
    }
    at.push_back(valid.size());
    return at;
}

// The offset finder agrees with the validator and explains it: all before the
// offset is valid and no sequence that starts at the offset is.
void check_against_validator(const std::string& bytes)
{
    // The checks below return from this helper only, not from the test that calls it, so a caller
    // that loops has to look at QTest::currentTestFailed() itself.
    const std::optional<std::size_t> offset = quintara::clean::first_invalid_utf8_offset(bytes);
    // Both directions count: an offset for text the validator accepts is as wrong as no offset for
    // text it rejects.
    QCOMPARE(offset.has_value(), !quintara::clean::is_valid_utf8(bytes));
    if (!offset)
        return;
    QVERIFY(*offset < bytes.size());
    // Shows that the offset is not too late: had the finder passed over an earlier fault, this
    // prefix would hold it and be rejected.
    QVERIFY(quintara::clean::is_valid_utf8(std::string_view(bytes).substr(0, *offset)));
    // Shows that the offset is not too early. Four bytes is the longest sequence, so if none of
    // the lengths 1 to 4 is valid, no code point starts here. Near the end fewer lengths are
    // tried: a lone C3 as last byte is tested with length 1 only.
    for (std::size_t length = 1; length <= 4 && *offset + length <= bytes.size(); ++length)
        QVERIFY(!quintara::clean::is_valid_utf8(std::string_view(bytes).substr(*offset, length)));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills a
// table first, and the slot of the same name without the ending then runs once for each row. No
// state is kept in the object: each test builds its own texts, files and filters, so tests can be
// run singly.
class TestCleanParts : public QObject {
    Q_OBJECT

private slots:
    void invalid_offset_data();
    void invalid_offset();
    void invalid_offset_on_random_mutations();
    void completable_prefix_on_valid_text();
    void completable_prefix_keeps_what_cannot_be_completed_data();
    void completable_prefix_keeps_what_cannot_be_completed();
    void cut_points_are_what_the_filter_never_matches();
    void last_cut_data();
    void last_cut();
    void chunk_filter_parts_give_the_whole_text_result();
    void chunk_filter_validation_in_parts_gives_the_first_bad_offset();
    void chunk_filter_results_written_to_files_give_the_whole_text_result();
    void writer_through_a_slow_nonblocking_pipe();
    void writer_copies_a_range_of_a_file_data();
    void writer_copies_a_range_of_a_file();
    void cpu_max_limit_data();
    void cpu_max_limit();
    void cgroup_cpu_limit_data();
    void cgroup_cpu_limit();
    void cgroup_v1_cpu_limit_data();
    void cgroup_v1_cpu_limit();
    void processors_follow_the_cpu_mask();
    void progress_text_data();
    void progress_text();
};

// Each row gives the bytes and the offset of the first byte of the first bad sequence, not of the
// byte at which the fault shows. The QByteArray constructor used here stops at a zero byte, so a
// row with one would need an explicit length.
void TestCleanParts::invalid_offset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset"); // -1: valid
    QTest::newRow("empty") << QByteArray() << -1;
    // The first and last sequence of each range that is allowed: 7F, then U+0080 and U+07FF,
    // U+0800 and U+D7FF, U+E000 and U+FFFF, U+10000 and U+10FFFF. A bound that is off by one in
    // the strict direction fails here.
    QTest::newRow("edges of every length")
        << QByteArray("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                      "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF")
        << -1;
    QTest::newRow("Hangul") << QByteArray("안녕 하세요") << -1;
    // Decoded naively this would be U+0000, which has to be written as one byte; C0 and C1 can
    // start nothing but such overlong forms.
    QTest::newRow("overlong 2 bytes C0") << QByteArray("\xC0\x80") << 0;
    QTest::newRow("overlong 2 bytes C1") << QByteArray("a\xC1\xBF") << 1;
    // Would decode to U+07FF, which fits in two bytes. After E0 the second byte has to be at least
    // A0.
    QTest::newRow("overlong 3 bytes") << QByteArray("\xE0\x9F\xBF") << 0;
    // Would decode to U+FFFF, which fits in three bytes. After F0 the second byte has to be at
    // least 90.
    QTest::newRow("overlong 4 bytes") << QByteArray("\xF0\x8F\xBF\xBF") << 0;
    // ED A0 80 would be U+D800 and ED BF BF in the next row U+DFFF, the two ends of the surrogate
    // range; after ED the second byte may go up to 9F only.
    QTest::newRow("surrogate first") << QByteArray("\xED\xA0\x80") << 0;
    QTest::newRow("surrogate last") << QByteArray("하\xED\xBF\xBF") << 3;
    // Would decode to U+110000, one past the last code point. After F4 the second byte may go up
    // to 8F only.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
    QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << 0;
    // Two syllables of three bytes and a space come first, hence 7. What follows the bad byte is
    // valid again and must not move the offset.
    QTest::newRow("byte FF") << QByteArray("안녕 \xFF 안녕") << 7;
    QTest::newRow("stray continuation") << QByteArray("a\x80") << 1;
    QTest::newRow("stray continuation after a sequence") << QByteArray("한\x80") << 3;
    // The three syllables take 9 bytes; the offset is that of the lead byte ED, not the end of the
    // text where the third byte is missing.
    QTest::newRow("truncated at the end") << QByteArray("하하하\xED\x95") << 9;
    // The literal is split because "\x80a" would be read as one hexadecimal escape. The "a" is
    // valid by itself, but the sequence that it interrupts starts at 0, so that is the answer.
    QTest::newRow("truncated before ASCII") << QByteArray("\xE1\x80"
                                                          "a")
                                            << 0;
    QTest::newRow("truncated 4 bytes") << QByteArray("ab\xF0\x90\x80") << 2;
    QTest::newRow("lone lead at the end") << QByteArray("\xC3") << 0;
}

// Checks the finder and the validator each against the table, so that an error the two had in
// common would still show.
void TestCleanParts::invalid_offset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    // Also behind a valid prefix that takes the bad bytes across the
    // validator's 64-byte blocks.
    for (const std::string& prefix :
         {std::string(), std::string(61, 'x'), utf8_of(0xAC00) + std::string(62, ' ')}) {
        // The prefixes are 0, 61 and 65 bytes long. Behind 61 bytes a four-byte sequence lies at
        // 61 to 64 and so straddles the first block's end; in the row "surrogate last" the bad
        // bytes then start exactly at 64. Behind 65 bytes everything lies past the first block.
        const std::string text = prefix + bytes.toStdString();
        const std::optional<std::size_t> found = quintara::clean::first_invalid_utf8_offset(text);
        if (offset < 0)
            QVERIFY(!found);
        else
            QCOMPARE(found, std::optional<std::size_t>(prefix.size() + offset));
        // The verdict is compared with the row's own sign, not with what the finder returned
        // above.
        QCOMPARE(quintara::clean::is_valid_utf8(text), offset < 0);
    }
}

void TestCleanParts::invalid_offset_on_random_mutations()
{
    // A fixed seed gives the same sequence with every standard library, so a failing round fails
    // again on the next run.
    std::mt19937 rng(8);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = random_valid_text(rng, 1 + rng() % 60);
        // One to three edits. The check for empty is needed because an earlier edit may have
        // removed the last byte, and the modulo below would then divide by zero.
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !bytes.empty(); --edits) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0:
                // The new byte may equal the old one or give another valid text. That does no
                // harm, as the helper compares two verdicts and does not expect the text to be
                // bad.
                bytes[at] = static_cast<char>(rng());
                break;
            case 1:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<char>(rng()));
                break;
            case 2:
                bytes.erase(at, 1);
                break;
            default:
                // Cuts the text short, often within a sequence; with at equal to 0 nothing is left
                // and the loop over the edits ends.
                bytes.resize(at);
                break;
            }
        }
        check_against_validator(bytes);
        // Without this the loop would go on after a failure. The bytes are printed in hexadecimal
        // since they may be neither printable nor valid text.
        if (QTest::currentTestFailed()) {
            qWarning("bytes: %s", QByteArray::fromStdString(bytes).toHex(' ').constData());
            return;
        }
    }
}

void TestCleanParts::completable_prefix_on_valid_text()
{
    // For valid text cut anywhere, the prefix ends at the last code point
    // boundary before the cut.
    std::mt19937 rng(9);
    // Every cut of every text is tried, both ends included, so each of the one to three ways to
    // split a multibyte sequence comes up.
    for (int round = 0; round < 200; ++round) {
        const std::string text = random_valid_text(rng, 1 + rng() % 40);
        const std::vector<std::size_t> starts = boundaries(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            // upper_bound gives the first start beyond the cut, and the one before it is the last
            // start not beyond it. With starts 0, 1, 4 a cut at 3 gives 1 and a cut at 4 gives 4.
            // Stepping back is always possible because 0 is in the list and no cut is below 0.
            const std::size_t expected =
                *std::prev(std::upper_bound(starts.begin(), starts.end(), cut));
            QCOMPARE(
                quintara::clean::completable_prefix_length(std::string_view(text).substr(0, cut)),
                expected);
        }
    }
}

// The length is how many bytes can be judged now. A shorter length than the input means that the
// rest waits for more bytes; the full length means that waiting would change nothing, even where
// the bytes are bad.
void TestCleanParts::completable_prefix_keeps_what_cannot_be_completed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    // F0 announces four bytes and only one is there, so it is held back and the two letters go
    // ahead.
    QTest::newRow("a lead byte waits") << QByteArray("ab\xF0") << 2;
    QTest::newRow("three of four bytes wait") << QByteArray("a\xF0\x90\x80") << 1;
    // 80 can never follow E0, yet the two bytes wait: whether to wait depends on how many bytes
    // the lead announces, not on whether those present are allowed.
    QTest::newRow("wrong second byte still waits") << QByteArray("a\xE0\x80") << 1;
    // Three continuation bytes without a lead could not be completed by anything that follows, so
    // they are kept for the validator to reject.
    QTest::newRow("stray continuations stay") << QByteArray("a\x80\x80\x80") << 4;
    QTest::newRow("a complete sequence stays") << QByteArray("a\xC3\xA9") << 3;
    // C3 announces two bytes and three are there, so nothing is missing; the surplus byte is bad
    // whatever comes next.
    QTest::newRow("a sequence with one byte too many stays") << QByteArray("\xC3\xA9\x80") << 3;
    // F5, like C0 in the next row, can start no sequence, so no further byte could make it good.
    QTest::newRow("lead F5 stays") << QByteArray("a\xF5") << 2;
    QTest::newRow("lead C0 stays") << QByteArray("a\xC0") << 2;
}

void TestCleanParts::completable_prefix_keeps_what_cannot_be_completed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QCOMPARE(quintara::clean::completable_prefix_length(bytes.toStdString()), std::size_t(length));
}

void TestCleanParts::cut_points_are_what_the_filter_never_matches()
{
    // "하c하c하" comes back unchanged exactly when c is neither a syllable
    // (the second pass takes "하c" twice) nor whitespace (the first pass takes
    // three spaced "하"). Every code point outside the surrogates up to
    // U+FFFF, and every 97th above.
    for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 97) {
        // Surrogates have no UTF-8 form, so no valid text can hold them.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string text = "하" + utf8_of(c) + "하" + utf8_of(c) + "하";
        const bool unchanged = quintara::remove_strong_korean_repeats_utf8(text) == text;
        // The message names the first code point that differs, and QFAIL ends the test there.
        if (quintara::clean::is_cut_point(c) != unchanged)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
}

// The expected cut is the offset just after the last cut point, so that the cut point belongs to
// the chunk before it; 0 means that there is none.
void TestCleanParts::last_cut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("known_uncut");
    QTest::addColumn<int>("cut");
    QTest::newRow("empty") << QByteArray() << 0 << 0;
    // Syllables and whitespace can both be part of a repeat, so text made of nothing else offers
    // no place to cut.
    QTest::newRow("Hangul and spaces only") << QByteArray("하 하\n하\t") << 0 << 0;
    QTest::newRow("multibyte whitespace only")
        << QByteArray("하\u3000하\u00A0\u0085\u2028\u202F\u205F\u1680\u200A") << 0 << 0;
    // The last full stop is the byte at 8, after 3 + 1 + 1 + 3 bytes, so the cut is at 9. The
    // spaces after it do not count.
    QTest::newRow("after the last full stop") << QByteArray("네. 네. 네 네") << 0 << 9;
    QTest::newRow("a Latin letter at the end") << QByteArray("하하a") << 0 << 7;
    // Unlike the spaces in the row on multibyte whitespace, U+200B is not whitespace to the
    // filter. Three bytes of syllable and three of its own give 6.
    QTest::newRow("zero width space is a cut point") << QByteArray("하\u200B하") << 0 << 6;
    QTest::newRow("compatibility jamo") << QByteArray("ㅋ하하") << 0 << 3;
    QTest::newRow("just past the syllables") << QByteArray("하\uD7B0하") << 0 << 6;
    QTest::newRow("four bytes") << QByteArray("😀하 ") << 0 << 4;
    // The first three bytes of a four-byte code point end the input. Cutting after them would
    // split it, so the answer falls back to the cut behind "a".
    QTest::newRow("a cut code point cut short does not count")
        << QByteArray("a하\xF0\x9F\x98") << 0 << 1;
    // The full stop would give 2, but the caller says that the first two bytes hold no cut point,
    // and the search stops there with 0. In the next row only one byte is ruled out and the full
    // stop is found.
    QTest::newRow("bytes known to hold none are not looked at") << QByteArray("a.하") << 2 << 0;
    QTest::newRow("the byte at the known end is looked at") << QByteArray("a.하") << 1 << 2;
}

void TestCleanParts::last_cut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, known_uncut);
    QFETCH(int, cut);
    QCOMPARE(quintara::clean::last_cut(bytes.toStdString(), std::size_t(known_uncut)),
             std::size_t(cut));
}

void TestCleanParts::chunk_filter_parts_give_the_whole_text_result()
{
    // Repeated words with and without spaces, punctuation (cut points) now
    // and then, and a long stretch without one, so that parts of every size
    // start and end at many places and some part must grow.
    std::mt19937 rng(8);
    // "말말" is a repeat by itself, and the gaps mix whitespace, which a repeat may span, with
    // punctuation, which ends it.
    const std::vector<std::string> words = {"안녕", "하", "정말", "네", "좋아요", "말말"};
    const std::vector<std::string> gaps = {" ", "", "  ", "\n", ". ", ", ", "\u3000"};
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += words[rng() % words.size()] + gaps[rng() % gaps.size()];
    // Spaces are no cut points, so for part sizes far below 3000 the nominal ends of many parts
    // fall where no cut is possible.
    text += std::string(3000, ' ') + "하하하하 하하.";
    for (const int min_repeats : {1, 2, 3}) {
        const std::string expected = quintara::remove_strong_korean_repeats_utf8(text, min_repeats);
        // Makes sure that the text holds plenty to remove; otherwise a filter that handed back its
        // input would pass.
        QVERIFY(expected.size() < text.size() * 9 / 10);
        for (const unsigned threads : {1u, 2u, 5u}) {
            for (const std::size_t part_bytes : {1, 7, 64, 1000, 5000}) {
                // One filter serves all the chunks below, so state left over from one chunk would
                // show in the next.
                quintara::clean::ChunkFilter filter(min_repeats, part_bytes, threads);
                // Three chunks, cut at cut points, through the same pool,
                // the next started before the one before is taken back.
                const std::string_view whole = text;
                // The window may end within a code point, which last_cut() ignores. The second
                // window contains the first, so second is never less than first and the three
                // views join up to the whole text without gap or overlap.
                const std::size_t first = quintara::clean::last_cut(whole.substr(0, 9000));
                const std::size_t second = quintara::clean::last_cut(whole.substr(0, 20000));
                const std::string_view chunks[] = {whole.substr(0, first),
                                                   whole.substr(first, second - first),
                                                   whole.substr(second)};
                std::string got;
                // Takes the lists of one chunk until the null pointer that marks its end. Checks
                // in a lambda return from the lambda only; the failure is recorded and the test
                // goes on.
                const auto take_back = [&](std::string_view chunk) {
                    while (const std::vector<std::string_view>* pieces = filter.next_list()) {
                        for (const std::string_view piece : *pieces) {
                            // The pieces are views into the chunk itself, not copies: the result
                            // is what remains of the input between the removed repeats. The input
                            // therefore has to live until the last list has been read.
                            QVERIFY(piece.data() >= chunk.data() &&
                                    piece.data() + piece.size() <= chunk.data() + chunk.size());
                            got += piece;
                        }
                    }
                };
                // Two chunks are in hand at once from here on. Results come back in the order of
                // the start() calls, whichever thread finishes first.
                filter.start(chunks[0]);
                filter.start(chunks[1]);
                take_back(chunks[0]);
                // Started while the second chunk is still to be taken back, so the filter has to
                // accept new work between the results of two others.
                filter.start(chunks[2]);
                take_back(chunks[1]);
                take_back(chunks[2]);
                // Chunks dropped with parts still in hand leave nothing
                // behind for the next.
                filter.start(chunks[0]);
                filter.start(chunks[1]);
                // At least one list is taken first, so that discard() meets a chunk that is partly
                // handed out and another that is untouched.
                QVERIFY(filter.next_list() != nullptr);
                filter.discard();
                filter.start(whole);
                take_back(whole);
                // The text has gone through twice, once as three chunks and once whole after
                // discard(), and both results were appended to the same string.
                if (got != expected + expected)
                    QFAIL(qPrintable(QStringLiteral("min_repeats %1, %2 threads, parts of %3 bytes")
                                         .arg(min_repeats)
                                         .arg(threads)
                                         .arg(part_bytes)));
            }
        }
    }
}

void TestCleanParts::chunk_filter_validation_in_parts_gives_the_first_bad_offset()
{
    // Hangul text (so that it is shared out) with runs of non-ASCII code
    // points between the ASCII bytes where parts may be cut, spoilt at
    // offsets all over it, in every part, and again near its end.
    std::string valid;
    // Every seventh item is 22 bytes without any ASCII; the others are 7 bytes that end in a
    // space. As 399 is a multiple of 7, the text ends with U+3000 and U+1F600, which the second
    // fault below makes use of.
    for (int i = 0; i < 400; ++i)
        valid += i % 7 == 0 ? "안녕하세요\u3000\U0001F600" : "정말 ";
    // A byte that is never valid, an overlong form, a surrogate and a lead byte without its
    // continuation, which goes wrong only through what follows it.
    const std::vector<std::string> spoilers = {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE0"};
    for (const unsigned threads : {1u, 2u, 5u}) {
        for (const std::size_t part_bytes : {1, 16, 300}) {
            quintara::clean::ChunkFilter filter(2, part_bytes, threads);
            // first_invalid_utf8() only validates; nothing is started, so there is nothing to take
            // back or discard afterwards.
            QVERIFY(!filter.first_invalid_utf8(valid).has_value());
            // Validated and filtered at once, in parts cut at cut points;
            // or, by start_whole() when shared out, validated whole first.
            const auto checked_offset_by = [&](bool whole, std::string_view bytes) {
                if (whole)
                    filter.start_whole(bytes);
                else
                    filter.start_unchecked(bytes);
                // Asks for the verdict on the chunk just started. The filtered lists are of no
                // interest here, so they are dropped and the filter is free for the next call.
                const std::optional<std::size_t> bad = filter.first_invalid_utf8_of_started();
                filter.discard();
                return bad;
            };
            const auto checked_offset = [&](std::string_view bytes) {
                const std::optional<std::size_t> in_parts = checked_offset_by(false, bytes);
                // Gives an offset only when both ways agree on it. For spoilt text a disagreement
                // turns into no offset, which differs from the expected one and so fails the test.
                return checked_offset_by(true, bytes) == in_parts ? in_parts : std::nullopt;
            };
            QVERIFY(!checked_offset(valid).has_value());
            for (const bool whole : {false, true}) {
                if (whole)
                    filter.start_whole(valid);
                else
                    filter.start_unchecked(valid);
                // The verdict is asked for before any list is taken, so no output is used from a
                // chunk that has not yet been found valid.
                QVERIFY(!filter.first_invalid_utf8_of_started().has_value());
                std::string got;
                while (const std::vector<std::string_view>* pieces = filter.next_list()) {
                    for (const std::string_view piece : *pieces)
                        got += piece;
                }
                // Validation and filtering share the parts, so the filtered text is checked too,
                // for both ways of starting.
                QVERIFY(got == quintara::remove_strong_korean_repeats_utf8(valid, 2));
            }
            // The step varies from 1 to 12: 0, 1, 3, 7, 15, 18, 24, 36 and so on. The faults thus
            // land at starts of code points as well as within them, and with all four spoilers, as
            // these are chosen by the offset too.
            for (std::size_t at = 0; at < valid.size() - 5; at += 1 + at % 13) {
                const std::string& spoiler = spoilers[at % spoilers.size()];
                const std::size_t tail = valid.size() - 5;
                // The tail starts at the last byte of U+3000, E3 80 80. The extra 80 completes it
                // early and leaves the original last byte as a stray. There is thus always a
                // second fault, and a thread that finds the later one first must not have its
                // offset reported.
                const std::string bytes = valid.substr(0, at) + spoiler +
                                          valid.substr(at, tail - at) + "\x80" + valid.substr(tail);
                const std::optional<std::size_t> expected =
                    quintara::clean::first_invalid_utf8_offset(bytes);
                QVERIFY(expected.has_value());
                // Three routes have to give the same offset as the scalar finder on the whole
                // text: validation alone, and the two ways of starting a chunk.
                if (filter.first_invalid_utf8(bytes) != expected ||
                    checked_offset(bytes) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 threads, parts of %2 bytes, spoilt at %3")
                                         .arg(threads)
                                         .arg(part_bytes)
                                         .arg(at)));
            }
        }
    }
}

void TestCleanParts::chunk_filter_results_written_to_files_give_the_whole_text_result()
{
    // Chunks of a stream filtered into one file or several, each part's
    // result at its own offset: the ranges handed back, read in order, give
    // the whole-text result; a file that cannot be written gives its error.
    std::mt19937 rng(9);
    // Cut points come only from the gaps with punctuation, so a repeat of one word is never broken
    // by one.
    const std::vector<std::string> words = {"안녕", "하", "정말", "네", "좋아요"};
    const std::vector<std::string> gaps = {" ", "", "\n", ". ", ", "};
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        const std::string& word = words[rng() % words.size()];
        // Each word comes one to four times, with a space after about half of the copies that have
        // another one to follow.
        for (std::size_t times = 1 + rng() % 4; times > 0; --times)
            text += word + (times > 1 && rng() % 2 == 0 ? " " : "");
        text += gaps[rng() % gaps.size()];
    }
    const std::string expected = quintara::remove_strong_korean_repeats_utf8(text, 2);
    // As above, makes sure that there is something to remove: a writer that put out the input
    // unchanged would fail.
    QVERIFY(expected.size() < text.size() * 9 / 10);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const unsigned threads : {1u, 2u, 5u}) {
        for (const std::size_t part_bytes : {1, 64, 5000}) {
            for (const std::size_t file_count : {1, 3}) {
                std::vector<int> files;
                for (std::size_t k = 0; k < file_count; ++k) {
                    // The names are used again for every combination of threads and part sizes.
                    // O_TRUNC empties the files, so bytes from the combination before cannot be
                    // read back by mistake, and O_RDWR lets the same descriptor be read below.
                    const QByteArray path =
                        root.filePath(QStringLiteral("spool%1").arg(k)).toLocal8Bit();
                    files.push_back(::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600));
                    QVERIFY(files.back() >= 0);
                }
                quintara::clean::ChunkFilter filter(2, part_bytes, threads);
                const std::string_view whole = text;
                const std::size_t cut = quintara::clean::last_cut(whole.substr(0, 20000));
                const std::string_view chunks[] = {whole.substr(0, cut), whole.substr(cut)};
                std::string got;
                // Takes back one chunk: first the verdict on its bytes, then its ranges until
                // there are no more. It is called once for each chunk started, in the same order.
                const auto take_back = [&]() {
                    QVERIFY(!filter.first_invalid_utf8_of_started().has_value());
                    // A range names a file by its index in the list given at the start, with an
                    // offset and a length in it. The order of the ranges gives the text; their
                    // places in the files need not.
                    while (const auto written = filter.next_written()) {
                        QCOMPARE(written->error, 0);
                        std::string bytes(static_cast<std::size_t>(written->bytes), '\0');
                        // pread leaves the descriptor's own position alone and needs none set, so
                        // ranges can be read from several files in turn, and while the other chunk
                        // may still be written.
                        QCOMPARE(::pread(files[written->file], bytes.data(), bytes.size(),
                                         written->offset),
                                 ssize_t(bytes.size()));
                        got += bytes;
                    }
                };
                // The last argument is where the chunk starts in the stream, 0 and then cut. Both
                // chunks are in hand together and share the files, so they need places of their
                // own.
                filter.start_unchecked_to(chunks[0], files, 0);
                filter.start_unchecked_to(chunks[1], files, static_cast<long long>(cut));
                take_back();
                take_back();
                for (const int fd : files)
                    ::close(fd);
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 threads, parts of %2 bytes, %3 files")
                                         .arg(threads)
                                         .arg(part_bytes)
                                         .arg(file_count)));
            }
        }
        // A file open for reading only cannot take a result.
        const QByteArray path = root.filePath(QStringLiteral("read_only")).toLocal8Bit();
        // Creates an empty file and closes it again at the end of the statement, so that it exists
        // for the open below, which does not create.
        QVERIFY(QFile(QString::fromLocal8Bit(path)).open(QIODevice::WriteOnly));
        const int read_only = ::open(path.constData(), O_RDONLY);
        QVERIFY(read_only >= 0);
        quintara::clean::ChunkFilter filter(2, 64, threads);
        // The span points at the local descriptor, which therefore has to outlive the work that
        // was started with it.
        filter.start_unchecked_to(text, std::span<const int>(&read_only, 1), 0);
        // The text itself is valid. A write that fails is told by the range's error and not by the
        // validation result, so a caller has to look at both.
        QVERIFY(!filter.first_invalid_utf8_of_started().has_value());
        const auto written = filter.next_written();
        QVERIFY(written.has_value());
        // EBADF is what a write to a descriptor without write access gives; the number reaches the
        // caller unchanged.
        QCOMPARE(written->error, EBADF);
        // Only the first range has been looked at. The rest is dropped before the descriptor is
        // closed, so that no thread goes on using it.
        filter.discard();
        ::close(read_only);
    }
}

void TestCleanParts::writer_through_a_slow_nonblocking_pipe()
{
    // Many spans from scattered places (more than one writev takes), some
    // adjacent, through a non-blocking pipe that a slow reader drains: the
    // writer goes through partial writes and EAGAIN and loses nothing.
    std::string source;
    // A string of 1 MiB that the spans point into. It must neither change nor go away until the
    // writer has been flushed.
    std::mt19937 rng(10);
    for (int i = 0; i < 1 << 20; ++i)
        source.push_back(static_cast<char>('a' + rng() % 26));
    std::vector<std::string_view> spans;
    std::string expected;
    // A span is at most 47 bytes, and 7 more may follow it, so 54 bytes at most are used from each
    // place; the margin of 64 keeps them all inside the source. A length of 0 comes up as well, so
    // empty spans are covered.
    for (std::size_t at = 0; at + 64 < source.size(); at += 1 + rng() % 64) {
        const std::size_t length = rng() % 48;
        spans.push_back(std::string_view(source).substr(at, length));
        expected.append(source, at, length);
        // This span starts in memory exactly where the one before ends, a pair that a writer may
        // join into one as long as the bytes come out once.
        if (rng() % 3 == 0) {
            spans.push_back(std::string_view(source).substr(at + length, 7));
            expected.append(source, at + length, 7);
        }
    }
    QVERIFY(spans.size() > 3000);

    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    // Only the writing end is made non-blocking; the flag is added to those already set. The
    // reader keeps a blocking end and simply waits when the pipe is empty.
    QCOMPARE(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string received;
    // The thread alone touches received until it is joined, so no lock is needed.
    std::thread reader([&] {
        char block[4096];
        for (;;) {
            // The pause keeps the reader behind the writer, so the pipe fills up and writes are
            // taken in part or refused.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const ssize_t n = ::read(ends[0], block, sizeof block);
            // read returns 0 once the pipe is empty and its writing end closed; that is the only
            // way for this loop to end normally.
            if (n <= 0)
                break;
            received.append(block, static_cast<std::size_t>(n));
        }
    });
    quintara::clean::OutputWriter writer(ends[1]);
    // The result is collected and checked only after the join. A QVERIFY here would return while
    // the thread is still joinable, and its destructor would then terminate the program.
    bool ok = true;
    for (const std::string_view span : spans)
        ok = ok && writer.add(span);
    // add() may leave spans queued, so the flush has to come before the descriptor is closed.
    // After a first failure neither is called again.
    ok = ok && writer.flush();
    ::close(ends[1]);
    // The writing end has to be closed before this, or the reader would wait for more and the join
    // would never return.
    reader.join();
    ::close(ends[0]);
    QVERIFY(ok);
    // The sizes are compared first, for a message that tells how much was lost or doubled; the
    // contents differ by too much text to print.
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
}

void TestCleanParts::writer_copies_a_range_of_a_file_data()
{
    // Where the kernel copies the file for the writer, and where it will not
    // (a file opened to append) and the writer reads and writes instead.
    QTest::addColumn<QString>("to"); // "file", "appended file" or "slow pipe"
    QTest::newRow("file") << "file";
    QTest::newRow("appended file") << "appended file";
    QTest::newRow("slow non-blocking pipe") << "slow pipe";
}

void TestCleanParts::writer_copies_a_range_of_a_file()
{
    // What was queued, then a range of a spool several blocks of the
    // writer's long, and nothing more; a range past the spool's end fails.
    QFETCH(QString, to);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    std::string spooled;
    std::mt19937 rng(11);
    // 3 MiB of letters from a fixed seed, so a block copied twice, left out or taken from a wrong
    // offset does not match.
    for (int i = 0; i < 3 << 20; ++i)
        spooled.push_back(static_cast<char>('a' + rng() % 26));
    const QByteArray spool_path = root.filePath(QStringLiteral("spool")).toLocal8Bit();
    const int spool = ::open(spool_path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    QVERIFY(spool >= 0);
    QCOMPARE(::write(spool, spooled.data(), spooled.size()), ssize_t(spooled.size()));
    const std::string queued = "queued first\n";
    // Neither end of the range is round: it skips 12345 bytes at the start and leaves 678 at the
    // end, so the length is 3145728 - 12345 - 678 = 3132705. Copying from the start or up to the
    // end would be noticed.
    const long long from = 12345;
    const long long length = static_cast<long long>(spooled.size()) - from - 678;
    const std::string expected = queued + spooled.substr(from, static_cast<std::size_t>(length));

    const QByteArray out_path = root.filePath(QStringLiteral("out")).toLocal8Bit();
    std::string received;
    bool ok = false;
    if (to == "slow pipe") {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QCOMPARE(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
        std::thread reader([&] {
            char block[65536];
            for (;;) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                const ssize_t n = ::read(ends[0], block, sizeof block);
                if (n <= 0)
                    break;
                received.append(block, static_cast<std::size_t>(n));
            }
        });
        quintara::clean::OutputWriter writer(ends[1]);
        // No flush() is called between the two or after them, so write_file() itself has to put
        // the queued bytes out ahead of the file's.
        ok = writer.add(queued) && writer.write_file(spool, from, length);
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
    } else {
        // The appended file has something in it beforehand, to show that the writer adds to it and
        // overwrites nothing.
        const std::string before = to == "appended file" ? "there before\n" : "";
        QFile existing(QString::fromLocal8Bit(out_path));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(before.data(), qint64(before.size()));
        // Closing writes out what QFile holds in its buffer; otherwise those bytes could arrive
        // after the writer's.
        existing.close();
        // The file exists by now, so O_CREAT is not needed. An empty text from before doubles as
        // the sign for the plain file case.
        const int out =
            ::open(out_path.constData(), O_WRONLY | (before.empty() ? O_TRUNC : O_APPEND));
        QVERIFY(out >= 0);
        quintara::clean::OutputWriter writer(out);
        ok = writer.add(queued) && writer.write_file(spool, from, length);
        // The range has the spool's full length but starts at 12345, so it runs 12345 bytes past
        // the end. Running out of file counts as an error, EIO, and not as a short copy that
        // succeeded.
        QVERIFY(!writer.write_file(spool, from, static_cast<long long>(spooled.size())));
        QCOMPARE(writer.error(), EIO);
        ::close(out);
        QFile written(QString::fromLocal8Bit(out_path));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray all = written.readAll();
        QVERIFY(all.startsWith(QByteArray::fromStdString(before)));
        // Drops the text that was there before, so that the comparison at the end is the same for
        // all three rows.
        received = all.mid(qsizetype(before.size())).toStdString();
        // The failed range may have written part of itself first.
        received.resize(std::min(received.size(), expected.size()));
    }
    ::close(spool);
    QVERIFY(ok);
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
}

// The line is a quota and a period, and the limit is their quotient rounded up: 150000 / 100000 is
// 1.5 and gives 2, while half a processor gives 1, never 0. A line that cannot be read that way
// sets no limit.
void TestCleanParts::cpu_max_limit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("limit"); // 0: none
    QTest::newRow("no limit") << QByteArray("max 100000\n") << 0;
    QTest::newRow("half a processor") << QByteArray("50000 100000\n") << 1;
    QTest::newRow("one and a half") << QByteArray("150000 100000\n") << 2;
    QTest::newRow("exactly four") << QByteArray("400000 100000") << 4;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no period") << QByteArray("50000\n") << 0;
    // Dividing by this period is impossible, so the line counts as no limit.
    QTest::newRow("zero period") << QByteArray("50000 0\n") << 0;
    QTest::newRow("not numbers") << QByteArray("lots 100000\n") << 0;
}

void TestCleanParts::cpu_max_limit()
{
    QFETCH(QByteArray, line);
    QFETCH(int, limit);
    const auto found = quintara::clean::cpu_max_limit(line.toStdString());
    // No limit is an empty optional, written as 0 in the table; a limit that is present is at
    // least 1 in every row.
    QCOMPARE(found.value_or(0), unsigned(limit));
}

void TestCleanParts::cgroup_cpu_limit_data()
{
    // cpu.max files under a cgroup root: "PATH=LINE;PATH=LINE".
    QTest::addColumn<QByteArray>("proc_self_cgroup");
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<int>("limit"); // 0: none
    const QByteArray own = "0::/user.slice/app.scope\n";
    QTest::newRow("own cgroup") << own << QByteArray("user.slice/app.scope=200000 100000") << 2;
    // The limit of a parent holds for all below it, so the smallest on the way up counts: 8 for
    // the cgroup itself, 3 for its parent, hence 3.
    QTest::newRow("a parent's is tighter")
        << own << QByteArray("user.slice/app.scope=800000 100000;user.slice=300000 100000") << 3;
    QTest::newRow("own is tighter")
        << own << QByteArray("user.slice/app.scope=100000 100000;user.slice=300000 100000") << 1;
    QTest::newRow("no limit anywhere")
        << own << QByteArray("user.slice/app.scope=max 100000;user.slice=max 100000") << 0;
    QTest::newRow("no cpu.max files") << own << QByteArray() << 0;
    // The line that starts with "0::" is the v2 one and gives the path /box; 250000 / 100000 is
    // 2.5 and gives 3.
    QTest::newRow("v1 lines before the v2 line")
        << QByteArray("12:cpu,cpuacct:/other\n0::/box\n") << QByteArray("box=250000 100000") << 3;
    // Without a "0::" line there is no v2 path, so the cpu.max that exists under /box must not be
    // read.
    QTest::newRow("v1 only") << QByteArray("12:cpu,cpuacct:/box\n")
                             << QByteArray("box=250000 100000") << 0;
}

void TestCleanParts::cgroup_cpu_limit()
{
    QFETCH(QByteArray, proc_self_cgroup);
    QFETCH(QByteArray, files);
    QFETCH(int, limit);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Splitting an empty array still gives one empty entry, hence the check; the row without files
    // then leaves the root empty.
    for (const QByteArray& entry : files.split(';')) {
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.indexOf('=');
        const QString directory = root.filePath(QString::fromUtf8(entry.left(equals)));
        // Creates the parents too. A parent without an entry of its own is a directory without
        // cpu.max, which must not stop the search.
        QVERIFY(QDir().mkpath(directory));
        QFile file(directory + "/cpu.max");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry.mid(equals + 1) + "\n");
    }
    const auto found = quintara::clean::cgroup_cpu_limit(proc_self_cgroup.toStdString(),
                                                         root.path().toStdString());
    QCOMPARE(found.value_or(0), unsigned(limit));
}

// In v1 the quota and the period are two files, -1 as quota means no limit, and the place of the
// hierarchy has to be found from mountinfo. The rounding up is the same as for v2.
void TestCleanParts::cgroup_v1_cpu_limit_data()
{
    // /proc/self/mountinfo lines with @ for the fixture's root, and
    // cpu.cfs_quota_us and cpu.cfs_period_us under it: "PATH=QUOTA PERIOD;...".
    QTest::addColumn<QByteArray>("proc_self_cgroup");
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<int>("limit"); // 0: none
    // The cpu controller stands in the middle and shares its line with cpuacct, so the controllers
    // have to be compared one by one, not as a whole string.
    const QByteArray own = "12:cpuset:/\n4:cpu,cpuacct:/user.slice/app.scope\n1:name=systemd:/\n";
    const QByteArray mounts =
        "25 30 0:23 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n"
        "33 26 0:28 / @/cpuset rw,nosuid shared:10 - cgroup cgroup rw,cpuset\n"
        "34 26 0:29 / @/cpu,cpuacct rw,nosuid shared:11 - cgroup cgroup rw,cpu,cpuacct\n";
    QTest::newRow("own cgroup") << own << mounts
                                << QByteArray("cpu,cpuacct/user.slice/app.scope=150000 100000")
                                << 2;
    QTest::newRow("a parent's is tighter")
        << own << mounts
        << QByteArray("cpu,cpuacct/user.slice/app.scope=-1 100000;"
                      "cpu,cpuacct/user.slice=300000 100000;cpu,cpuacct=-1 100000")
        << 3;
    // The search goes up to the mount point itself: its 50000 / 100000 gives 1, though the cgroup
    // has no limit.
    QTest::newRow("the hierarchy's root")
        << own << mounts
        << QByteArray("cpu,cpuacct/user.slice/app.scope=-1 100000;cpu,cpuacct=50000 100000") << 1;
    QTest::newRow("no limit anywhere")
        << own << mounts
        << QByteArray("cpu,cpuacct/user.slice/app.scope=-1 100000;cpu,cpuacct/user.slice=-1 "
                      "100000")
        << 0;
    QTest::newRow("quota without a period")
        << own << mounts << QByteArray("cpu,cpuacct/user.slice/app.scope=200000 0") << 0;
    // A container's mount shows its own cgroup as the root.
    QTest::newRow("mount of the container's own cgroup")
        << QByteArray("3:cpu,cpuacct:/docker/abc\n")
        << QByteArray("40 30 0:29 /docker/abc @/cpu rw - cgroup cgroup rw,cpuacct,cpu\n")
        << QByteArray("cpu=400000 100000") << 4;
    // The mount's root /docker/abc is taken off the path, which leaves /inner below the mount
    // point. Its 2.5 gives 3, tighter than the 4 above it.
    QTest::newRow("a cgroup below the mount's root")
        << QByteArray("3:cpu:/docker/abc/inner\n")
        << QByteArray("40 30 0:29 /docker/abc @/cpu rw - cgroup cgroup rw,cpu\n")
        << QByteArray("cpu/inner=250000 100000;cpu=400000 100000") << 3;
    // /other does not lie under /docker/abc, so the mount does not show it. The limit of 1 found
    // at the mount point belongs to another cgroup and must not be used.
    QTest::newRow("a cgroup outside the mount's root")
        << QByteArray("3:cpu:/other\n")
        << QByteArray("40 30 0:29 /docker/abc @/cpu rw - cgroup cgroup rw,cpu\n")
        << QByteArray("cpu=100000 100000") << 0;
    // mountinfo writes a space in a path as the octal escape \040. The directory on disk has a
    // real space, so the path has to be decoded before the files can be opened.
    QTest::newRow("a mount point with a space")
        << QByteArray("3:cpu:/box\n")
        << QByteArray("40 30 0:29 / @/cpu\\040here rw - cgroup cgroup rw,cpu\n")
        << QByteArray("cpu here/box=200000 100000") << 2;
    // A search for "cpu" as part of a word would match here and give 1.
    QTest::newRow("cpuset is not cpu")
        << QByteArray("12:cpuset:/box\n")
        << QByteArray("33 26 0:28 / @/cpuset rw - cgroup cgroup rw,cpuset\n")
        << QByteArray("cpuset/box=100000 100000") << 0;
    QTest::newRow("v2 only") << QByteArray("0::/box\n")
                             << QByteArray("30 1 0:26 / @ rw - cgroup2 cgroup2 rw\n")
                             << QByteArray("box=100000 100000") << 0;
}

void TestCleanParts::cgroup_v1_cpu_limit()
{
    QFETCH(QByteArray, proc_self_cgroup);
    QFETCH(QByteArray, mountinfo);
    QFETCH(QByteArray, files);
    QFETCH(int, limit);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QByteArray& entry : files.split(';')) {
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.indexOf('=');
        const QString directory = root.filePath(QString::fromUtf8(entry.left(equals)));
        QVERIFY(QDir().mkpath(directory));
        // Every entry needs both numbers, as the two are taken by position below.
        const QList<QByteArray> values = entry.mid(equals + 1).split(' ');
        QFile quota(directory + "/cpu.cfs_quota_us");
        QVERIFY(quota.open(QIODevice::WriteOnly));
        quota.write(values[0] + "\n");
        QFile period(directory + "/cpu.cfs_period_us");
        QVERIFY(period.open(QIODevice::WriteOnly));
        period.write(values[1] + "\n");
    }
    // The temporary directory's name is known only now, so it is put in for each @; the mountinfo
    // text therefore must not use that character for anything else.
    const QByteArray mounts = QByteArray(mountinfo).replace('@', root.path().toUtf8());
    const auto found =
        quintara::clean::cgroup_v1_cpu_limit(proc_self_cgroup.toStdString(), mounts.toStdString());
    QCOMPARE(found.value_or(0), unsigned(limit));
}

void TestCleanParts::processors_follow_the_cpu_mask()
{
#ifdef __linux__
    // This thread confined to one of its processors: one processor, one
    // thread, where hardware_concurrency() would still count them all.
    cpu_set_t original;
    // With 0 as its first argument the call is about the calling thread, not the whole process.
    QCOMPARE(::sched_getaffinity(0, sizeof original, &original), 0);
    int first = 0;
    // Looks for a processor that is really allowed, as 0 may be outside the mask; asking for one
    // that is not would fail. The mask of a running thread is never empty, so the loop ends.
    while (!CPU_ISSET(first, &original))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(::sched_setaffinity(0, sizeof one, &one), 0);
    // Both numbers are taken while the thread is confined but compared only after the mask is
    // restored: a failed check returns at once and would leave the later tests on one processor.
    const unsigned allowed = quintara::clean::processors_allowed();
    const unsigned threads = quintara::clean::ChunkFilter::default_threads();
    QCOMPARE(::sched_setaffinity(0, sizeof original, &original), 0);
    QCOMPARE(allowed, 1u);
    QCOMPARE(threads, 1u);
    // Back on the full mask the count has to follow, which shows that the earlier answer was not
    // kept from call to call.
    QCOMPARE(quintara::clean::processors_allowed(), unsigned(CPU_COUNT(&original)));
#else
    QSKIP("the CPU mask is Linux's");
#endif
}

void TestCleanParts::progress_text_data()
{
    QTest::addColumn<qulonglong>("done");
    QTest::addColumn<qlonglong>("total"); // -1: unknown
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("elapsed_seconds");
    QTest::addColumn<bool>("final");
    QTest::addColumn<QByteArray>("text");
    const qulonglong mib = 1024 * 1024;
    // Without a total there is neither a percentage nor a time left, only the amount and the rate.
    QTest::newRow("bytes, no total") << qulonglong(512) << qlonglong(-1) << 100.0 << 5 << false
                                     << QByteArray("quintara-clean: 512 B, 100 B/s");
    // 30 of 90 is 33.3 percent, shown as 33. The 60 MiB still to come at 1 MiB/s take 60 seconds.
    QTest::newRow("a third, a minute left")
        << 30 * mib << qlonglong(90 * mib) << 1.0 * mib << 30 << false
        << QByteArray("quintara-clean: 30.0 MiB of 90.0 MiB (33%), 1.0 MiB/s, 1:00 left");
    // 8191 MiB at half a MiB per second take 16382 seconds, which is 4:33:02. The share done, 1 in
    // 8192, shows as 0%.
    QTest::newRow("hours left")
        << mib << qlonglong(8 * 1024 * mib) << 512.0 * 1024 << 2 << false
        << QByteArray("quintara-clean: 1.0 MiB of 8.0 GiB (0%), 512.0 KiB/s, 4:33:02 left");
    // A file that grew while it was read counts for more than the total.
    QTest::newRow("more than the total")
        << 2 * mib << qlonglong(mib) << 1.0 * mib << 1 << false
        << QByteArray("quintara-clean: 2.0 MiB of 1.0 MiB (100%), 1.0 MiB/s, 0:00 left");
    // Nothing of nothing counts as 100%, without dividing by the total or by the rate, which are
    // both 0.
    QTest::newRow("final, an empty total")
        << qulonglong(0) << qlonglong(0) << 0.0 << 0 << true
        << QByteArray("quintara-clean: 0 B of 0 B (100%), 0 B/s, done in 0:00");
    // The final line shows the time taken in place of the time left: 3725 seconds are 1 hour, 2
    // minutes and 5 seconds.
    QTest::newRow("final, over an hour")
        << 3 * 1024 * mib << qlonglong(3 * 1024 * mib) << 800.0 * 1024 << 3725 << true
        << QByteArray("quintara-clean: 3.0 GiB of 3.0 GiB (100%), 800.0 KiB/s, done in 1:02:05");
}

void TestCleanParts::progress_text()
{
    QFETCH(qulonglong, done);
    QFETCH(qlonglong, total);
    QFETCH(double, rate);
    QFETCH(int, elapsed_seconds);
    QFETCH(bool, final);
    QFETCH(QByteArray, text);
    // Turns the table's -1 into an empty optional, so an unknown total stays distinct from a total
    // of 0, which has a row of its own.
    const std::optional<unsigned long long> known =
        total < 0 ? std::nullopt : std::optional<unsigned long long>(total);
    QCOMPARE(QByteArray::fromStdString(quintara::clean::ProgressLine::text(
                 done, known, rate, std::chrono::seconds(elapsed_seconds), final)),
             text);
}

// Makes a main() without an application object, as no test needs an event loop. The moc output is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TestCleanParts)
#include "tst_clean_parts.moc"
