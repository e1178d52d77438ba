// The runs finder against runs taken from the definition: for every period
// p, each maximal region with period p and length at least 2p whose smallest
// period is p, found by testing every square with has_period, on random
// strings over one to three syllables and on strings with known runs. Each
// string goes through both methods, the Lyndon roots and Main-Lorentz (at
// lengths that take its direct search, its budgeted comparisons and its
// Z-functions), and through a budget so small that the Lyndon roots give up
// part way and leave the string to Main-Lorentz. The runs found window by
// window (WindowedRuns), at window sizes that put many window edges inside
// runs, against those of the whole string, on random strings and on the
// adversarial families. The long-period runs with their crossings probed
// first against the same without, and the probes themselves on a table of
// strings. The sort of runs by start within their list, on lists made to
// fill its blocks in every way, and the whole filter on stretches long
// enough to take it against the same stretches swept window by window. The
// bounds that keep every string the finder gets within its 32-bit
// positions.
#include "adversarial_texts.h"
#include "hangul_repeat_scan.h"
#include "reference_check.h"
#include "repeat_probes.h"
#include "repetition_runs.h"
#include "runs_by_start.h"
#include "runs_scan.h"
#include "windowed_runs.h"
#include "z_function.h"

#include <QObject>
#include <QTest>
#include <algorithm>
#include <memory>
#include <random>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>;

template <typename Run> Runs sorted(const std::vector<Run>& runs)
{
    Runs out;
    for (const auto& run : runs)
        out.emplace_back(run.begin, run.end, run.period);
    std::sort(out.begin(), out.end());
    return out;
}

bool has_period(const std::u16string& s, std::size_t begin, std::size_t end, std::size_t p)
{
    for (std::size_t i = begin; i + p < end; ++i)
        if (s[i] != s[i + p])
            return false;
    return true;
}

// Runs from the definition alone, with no scanning for matches: every
// square [i, i + 2p) is tested with has_period; squares of period p at
// consecutive starts make one maximal region [first, last + 2p), which is a
// run when no smaller period fits it.
Runs from_definition(const std::u16string& s)
{
    Runs out;
    const std::size_t n = s.size();
    for (std::size_t p = 1; 2 * p <= n; ++p) {
        for (std::size_t i = 0; i + 2 * p <= n;) {
            if (!has_period(s, i, i + 2 * p, p)) {
                ++i;
                continue;
            }
            const std::size_t first = i;
            while (i + 2 * p <= n && has_period(s, i, i + 2 * p, p))
                ++i;
            const std::size_t end = i - 1 + 2 * p;
            bool smallest = true;
            for (std::size_t q = 1; q < p && smallest; ++q)
                smallest = !has_period(s, first, end, q);
            if (smallest)
                out.emplace_back(first, end, p);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Method {
    const char* name;
    std::size_t lyndon_budget;
};

const Method METHODS[] = {
    {"Lyndon roots", quintara::hangul::RunFinder::LYNDON_BUDGET},
    {"Main-Lorentz", 0},
    {"Lyndon roots giving up part way", 1},
};

std::u16string of(const char* letters)
{
    std::u16string s;
    for (const char* c = letters; *c; ++c)
        s.push_back(static_cast<char16_t>(0xAC00 + (*c - 'a')));
    return s;
}

} // namespace

class TestRepetitionRuns : public QObject {
    Q_OBJECT

private slots:
    void known_runs_data();
    void known_runs();
    void random_strings_data();
    void random_strings();
    void windows_data();
    void windows();
    void long_periods_probed_data();
    void long_periods_probed();
    void probes_data();
    void probes();
    void sorted_by_start_data();
    void sorted_by_start();
    void long_stretches_sorted_in_place_data();
    void long_stretches_sorted_in_place();
    void positions_fit_in_32_bits();
    void prefix_cursor_data();
    void prefix_cursor();
};

void TestRepetitionRuns::known_runs_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("runs");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one letter") << "a"
                                << "";
    QTest::newRow("square") << "aa"
                            << "0-2/1";
    QTest::newRow("no repetition") << "abcd"
                                   << "";
    QTest::newRow("one letter repeated") << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                         << "0-43/1";
    QTest::newRow("nested periods") << "aabaabaab"
                                    << "0-2/1,3-5/1,6-8/1,0-9/3";
    QTest::newRow("mississippi shape") << "abccbccbdbbdba"
                                       << "2-4/1,5-7/1,9-11/1,1-8/3,7-13/3";
}

void TestRepetitionRuns::known_runs()
{
    QFETCH(QString, letters);
    QFETCH(QString, runs);
    const std::u16string s = of(letters.toLatin1().constData());
    QStringList expected = runs.isEmpty() ? QStringList() : runs.split(QLatin1Char(','));
    std::sort(expected.begin(), expected.end());
    const Runs defined = from_definition(s);
    for (const Method& method : METHODS) {
        std::vector<quintara::hangul::RepetitionRun> found;
        quintara::hangul::RunFinder(method.lyndon_budget).find(s, found);
        QStringList listed;
        for (const auto& [begin, end, period] : sorted(found))
            listed << QStringLiteral("%1-%2/%3").arg(begin).arg(end).arg(period);
        std::sort(listed.begin(), listed.end());
        if (listed != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(method.name, listed.join(u','))));
        QCOMPARE(sorted(found), defined);
    }
}

void TestRepetitionRuns::random_strings_data()
{
    QTest::addColumn<int>("max_length");
    QTest::addColumn<int>("cases");
    QTest::newRow("direct search only") << 16 << 20000;
    QTest::newRow("up to 40") << 40 << 20000;
    QTest::newRow("a few levels") << 100 << 5000;
    QTest::newRow("deep") << 700 << 300;
}

void TestRepetitionRuns::random_strings()
{
    QFETCH(int, max_length);
    QFETCH(int, cases);
    std::mt19937_64 rng(static_cast<std::uint64_t>(max_length));
    // Reused, as the filter does.
    std::vector<std::unique_ptr<quintara::hangul::RunFinder>> finders;
    for (const Method& method : METHODS)
        finders.push_back(std::make_unique<quintara::hangul::RunFinder>(method.lyndon_budget));
    for (int i = 0; i < cases; ++i) {
        const std::size_t alphabet = 1 + rng() % 3;
        std::u16string s;
        const std::size_t length = rng() % static_cast<std::size_t>(max_length + 1);
        // Half the strings are built by doubling pieces, which gives long runs.
        if (i % 2 == 0) {
            for (std::size_t j = 0; j < length; ++j)
                s.push_back(static_cast<char16_t>(0xAC00 + rng() % alphabet));
        } else {
            while (s.size() < length) {
                if (!s.empty() && rng() % 3 == 0)
                    s += s.substr(rng() % s.size());
                else
                    s.push_back(static_cast<char16_t>(0xAC00 + rng() % alphabet));
            }
            s.resize(length);
        }
        const Runs expected = from_definition(s);
        for (std::size_t m = 0; m < finders.size(); ++m) {
            std::vector<quintara::hangul::RepetitionRun> found;
            finders[m]->find(s, found);
            if (sorted(found) != expected)
                QFAIL(qPrintable(QStringLiteral("%1: case %2 (length %3) differs")
                                     .arg(QLatin1String(METHODS[m].name))
                                     .arg(i)
                                     .arg(length)));
        }
    }
}

namespace {

// The runs of `s` from its windows of `window` starts, with each window's
// runs checked to start in it, in order; empty text on success.
QString windowed_differs(const std::u16string& s, std::size_t window, const Runs& expected,
                         quintara::hangul::RunFinder& finder)
{
    quintara::hangul::WindowedRuns windows;
    windows.start(s, window, finder);
    std::vector<quintara::hangul::StretchRun> all;
    std::vector<quintara::hangul::StretchRun> some;
    for (std::size_t j = 0; j < windows.windows(); ++j) {
        windows.runs_of(j, finder, some);
        for (std::size_t i = 0; i < some.size(); ++i) {
            if (some[i].begin < j * window || some[i].begin >= (j + 1) * window ||
                (i > 0 && some[i].begin < some[i - 1].begin))
                return QStringLiteral("window %1 gives a run at %2 out of place")
                    .arg(j)
                    .arg(some[i].begin);
        }
        all.insert(all.end(), some.begin(), some.end());
    }
    const Runs found = sorted(all);
    if (found == expected)
        return {};
    std::size_t i = 0;
    while (i < found.size() && i < expected.size() && found[i] == expected[i])
        ++i;
    const auto describe = [](const Runs& runs, std::size_t i) {
        if (i >= runs.size())
            return QStringLiteral("nothing");
        const auto& [begin, end, period] = runs[i];
        return QStringLiteral("%1-%2/%3").arg(begin).arg(end).arg(period);
    };
    return QStringLiteral("%1 runs against %2; first difference %3 against %4")
        .arg(found.size())
        .arg(expected.size())
        .arg(describe(found, i), describe(expected, i));
}

constexpr std::size_t WINDOWS[] = {4, 5, 7, 16, 61};

} // namespace

void TestRepetitionRuns::windows_data()
{
    QTest::addColumn<QString>("family"); // empty: random strings
    QTest::newRow("random strings") << QString();
    for (const adversarial::Family& family : adversarial::families())
        QTest::newRow(family.name.c_str()) << QString::fromStdString(family.name);
}

void TestRepetitionRuns::windows()
{
    QFETCH(QString, family);
    quintara::hangul::RunFinder finder;
    quintara::hangul::RunFinder main_lorentz(0);
    if (family.isEmpty()) {
        std::mt19937_64 rng(7);
        for (int i = 0; i < 3000; ++i) {
            const std::size_t alphabet = 1 + rng() % 3;
            const std::size_t length = rng() % 300;
            std::u16string s;
            while (s.size() < length) {
                if (i % 2 == 1 && !s.empty() && rng() % 3 == 0)
                    s += s.substr(rng() % s.size());
                else
                    s.push_back(static_cast<char16_t>(0xAC00 + rng() % alphabet));
            }
            s.resize(length);
            const Runs expected = from_definition(s);
            for (const std::size_t window : WINDOWS) {
                const QString fault = windowed_differs(s, window, expected, finder);
                if (!fault.isEmpty())
                    QFAIL(qPrintable(QStringLiteral("case %1 (length %2), window %3: %4")
                                         .arg(i)
                                         .arg(length)
                                         .arg(window)
                                         .arg(fault)));
            }
        }
        return;
    }
    for (const adversarial::Family& f : adversarial::families()) {
        if (f.name != family.toStdString())
            continue;
        for (const std::size_t length : {1000, 6000}) {
            const std::u16string s = adversarial::make_text(f, length);
            // Each maximal stretch of syllables, as the scan sees them.
            for (std::size_t b = 0; b < s.size();) {
                std::size_t e = b;
                while (e < s.size() && s[e] >= 0xAC00 && s[e] <= 0xD7AF)
                    ++e;
                if (e - b > 8) {
                    const std::u16string stretch = s.substr(b, e - b);
                    std::vector<quintara::hangul::RepetitionRun> whole;
                    finder.find(stretch, whole);
                    const Runs expected = sorted(whole);
                    for (const std::size_t window : WINDOWS) {
                        for (quintara::hangul::RunFinder* used : {&finder, &main_lorentz}) {
                            const QString fault =
                                windowed_differs(stretch, window, expected, *used);
                            if (!fault.isEmpty())
                                QFAIL(qPrintable(
                                    QStringLiteral("length %1, stretch at %2, window %3: %4")
                                        .arg(length)
                                        .arg(b)
                                        .arg(window)
                                        .arg(fault)));
                        }
                    }
                }
                b = e + 1;
            }
        }
    }
}

void TestRepetitionRuns::long_periods_probed_data()
{
    windows_data();
}

// Probing the crossings first passes over only those that report nothing:
// the long-period runs come out the same, at periods that put the probes'
// lengths from 1 to 16.
void TestRepetitionRuns::long_periods_probed()
{
    QFETCH(QString, family);
    std::vector<std::u16string> strings;
    if (family.isEmpty()) {
        std::mt19937_64 rng(11);
        for (int i = 0; i < 2000; ++i) {
            const std::size_t alphabet = 1 + rng() % 3;
            const std::size_t length = rng() % 400;
            std::u16string s;
            while (s.size() < length) {
                if (i % 2 == 1 && !s.empty() && rng() % 3 == 0)
                    s += s.substr(rng() % s.size());
                else
                    s.push_back(static_cast<char16_t>(0xAC00 + rng() % alphabet));
            }
            s.resize(length);
            strings.push_back(s);
        }
    } else {
        for (const adversarial::Family& f : adversarial::families())
            if (f.name == family.toStdString())
                strings.push_back(adversarial::make_text(f, 3000));
    }
    quintara::hangul::RunFinder finder;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        for (const std::size_t min_period : {2, 3, 5, 16, 33}) {
            std::vector<quintara::hangul::StretchRun> probed;
            std::vector<quintara::hangul::StretchRun> all;
            finder.find_long(strings[i], probed, min_period, true);
            finder.find_long(strings[i], all, min_period, false);
            if (sorted(probed) != sorted(all))
                QFAIL(qPrintable(QStringLiteral("string %1 (length %2), periods from %3: %4 "
                                                "runs probed against %5")
                                     .arg(i)
                                     .arg(strings[i].size())
                                     .arg(min_period)
                                     .arg(probed.size())
                                     .arg(all.size())));
        }
    }
}

void TestRepetitionRuns::probes_data()
{
    // Letters for syllables; crossings as l:mid:r; the marks expected, one
    // per crossing.
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("crossings");
    QTest::addColumn<int>("budget");
    QTest::addColumn<QString>("marks");
    QTest::newRow("no repeat") << "abcdefghijklmnop" << 2 << "0:8:16" << 100 << "0";
    QTest::newRow("probe from mid again at the segment's end")
        << "abcdefghijklmnij" << 2 << "0:8:16" << 100 << "1";
    QTest::newRow("probe before mid again at the segment's start")
        << "ghcdefghijklmnop" << 2 << "0:8:16" << 100 << "1";
    QTest::newRow("again only past the segment")
        << "abcdefghijklmnopij" << 2 << "0:8:16" << 100 << "0";
    QTest::newRow("past the segment, no budget left")
        << "abcdefghijklmnopij" << 2 << "0:8:16" << 0 << "1";
    QTest::newRow("one syllable: the probe again one later")
        << "aaaaaaaaaaaaaaaa" << 2 << "0:8:16" << 0 << "1";
    QTest::newRow("two crossings, one repeat")
        << "abcdefghijklmnopqrstuvwxyzabyzef" << 2 << "0:8:16,16:24:32,0:16:32" << 100 << "010";
    QTest::newRow("longer probes")
        << "abcdefghijklmnopqrstuvwxabcdefgh" << 4 << "0:8:16,16:24:32,0:16:32" << 100 << "000";
}

void TestRepetitionRuns::probes()
{
    QFETCH(QString, letters);
    QFETCH(int, h);
    QFETCH(QString, crossings);
    QFETCH(int, budget);
    QFETCH(QString, marks);
    std::vector<quintara::hangul::Crossing> list;
    for (const QString& item : crossings.split(u',')) {
        const QStringList parts = item.split(u':');
        list.push_back({.l = parts[0].toULongLong(),
                        .mid = parts[1].toULongLong(),
                        .r = parts[2].toULongLong()});
    }
    std::vector<std::uint8_t> may_report;
    quintara::hangul::crossings_with_repeats(of(letters.toLatin1().constData()),
                                             static_cast<std::size_t>(h), list, may_report,
                                             static_cast<std::size_t>(budget));
    QString found;
    for (const std::uint8_t mark : may_report)
        found += mark != 0 ? u'1' : u'0';
    QCOMPARE(found, marks);
}

// Lists of runs by their starts only (the sort reads nothing else, and the
// other fields tell the runs apart): how many runs, over how many code units,
// and where they start.
enum class Starts { uniform, one_start, block_edges, sparse, descending };

void TestRepetitionRuns::sorted_by_start_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("runs");
    QTest::addColumn<Starts>("starts");
    QTest::newRow("empty") << 100 << 0 << Starts::uniform;
    QTest::newRow("one run") << 1 << 1 << Starts::uniform;
    QTest::newRow("many runs per block, uneven last block")
        << 5000 + 77 << 20000 << Starts::uniform;
    QTest::newRow("all at one start past the first block") << 3000 << 4000 << Starts::one_start;
    QTest::newRow("either side of each block edge") << 4096 << 9000 << Starts::block_edges;
    QTest::newRow("a few runs per block") << 100000 << 3000 << Starts::sparse;
    QTest::newRow("found from the end, as from Lyndon roots")
        << 70000 << 60000 << Starts::descending;
}

void TestRepetitionRuns::sorted_by_start()
{
    QFETCH(int, length);
    QFETCH(int, runs);
    QFETCH(Starts, starts);
    std::mt19937_64 rng(static_cast<std::uint64_t>(length) * 31 + static_cast<std::uint64_t>(runs));
    std::vector<quintara::hangul::RepetitionRun> list;
    for (int i = 0; i < runs; ++i) {
        std::uint32_t begin = 0;
        switch (starts) {
        case Starts::uniform:
        case Starts::sparse:
            begin = static_cast<std::uint32_t>(rng() % length);
            break;
        case Starts::one_start:
            begin = static_cast<std::uint32_t>(length - 1000);
            break;
        case Starts::block_edges: {
            const std::uint32_t edge =
                static_cast<std::uint32_t>(256 * (1 + rng() % (length / 256 - 1)));
            begin = rng() % 2 == 0 ? edge : edge - 1;
            break;
        }
        case Starts::descending:
            begin = static_cast<std::uint32_t>(
                (static_cast<std::uint64_t>(runs - 1 - i) * length / runs + rng() % 300) % length);
            break;
        }
        list.push_back({.begin = begin,
                        .end = begin + 2 + static_cast<std::uint32_t>(i),
                        .period = static_cast<std::uint32_t>(i + 1)});
    }
    const Runs expected = sorted(list);
    quintara::hangul::RunsSortBuffers buffers;
    // Twice over the same buffers, the second time on the list reversed.
    for (int round = 0; round < 2; ++round) {
        std::vector<quintara::hangul::RepetitionRun> work = list;
        if (round == 1)
            std::reverse(work.begin(), work.end());
        quintara::hangul::sort_runs_by_start(work, static_cast<std::size_t>(length), buffers);
        for (std::size_t i = 1; i < work.size(); ++i)
            QVERIFY2(work[i - 1].begin <= work[i].begin,
                     qPrintable(QStringLiteral("round %1: start %2 before %3 at %4")
                                    .arg(round)
                                    .arg(work[i - 1].begin)
                                    .arg(work[i].begin)
                                    .arg(i)));
        QCOMPARE(sorted(work), expected);
    }
}

void TestRepetitionRuns::long_stretches_sorted_in_place_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("min_repeats");
    for (const char* name :
         {"thue_morse", "fibonacci", "random_two_syllables", "cuts_in_two_syllable_stretch"})
        for (const int min_repeats : {1, 2})
            QTest::newRow(
                qPrintable(QStringLiteral("%1, min_repeats %2").arg(name).arg(min_repeats)))
                << QString::fromLatin1(name) << min_repeats;
}

// A stretch longer than RunsScan::IN_PLACE_SORT_UNITS has its runs sorted
// within their list; swept window by window, it takes none of that, so the
// two must agree. In UTF-8 the second pass also takes such a stretch with
// the first pass's decoded codes lent, read in place where the first pass
// cut nothing and moved together there where it cut; in UTF-16 it reads the
// text itself, and the spans are the same, a third as long.
void TestRepetitionRuns::long_stretches_sorted_in_place()
{
    QFETCH(QString, family);
    QFETCH(int, min_repeats);
    using quintara::hangul::EncodedText;
    using quintara::hangul::RunsScan;
    using quintara::hangul::TextSpan;
    const std::size_t length = RunsScan::IN_PLACE_SORT_UNITS + 40000;
    QVERIFY(!RunsScan::windowed(length, quintara::hangul::ScanSettings{}.runs_window));
    for (const adversarial::Family& f : adversarial::families()) {
        if (f.name != family.toStdString())
            continue;
        const std::u16string s = adversarial::make_text(f, length);
        const std::string bytes = reference::to_utf8(s);
        const EncodedText utf16 = EncodedText::utf16(s);
        const EncodedText utf8 = EncodedText::utf8(bytes);
        // Only syllables: one stretch.
        QCOMPARE(utf16.find_non_syllable(0, s.size()), s.size());
        // The direct scan's budget at 0 sends the stretch straight to its
        // runs.
        const quintara::hangul::ScanSettings whole{.direct_budget = 0};
        const quintara::hangul::ScanSettings windowed{.direct_budget = 0,
                                                      .runs_window = std::size_t{1} << 12};
        const auto spans = [&](const EncodedText& text,
                               const quintara::hangul::ScanSettings& settings) {
            std::vector<TextSpan> kept;
            if (!quintara::hangul::filter_spans(text, min_repeats, kept, settings))
                kept.clear();
            return kept;
        };
        const std::vector<TextSpan> expected = spans(utf16, windowed);
        const std::vector<std::pair<const char*, std::vector<TextSpan>>> results = {
            {"UTF-16", spans(utf16, whole)},
            {"UTF-8", spans(utf8, whole)},
            {"UTF-8 in windows", spans(utf8, windowed)}};
        for (const auto& [name, kept] : results) {
            const std::size_t width = std::string_view(name).starts_with("UTF-8") ? 3 : 1;
            QVERIFY2(kept.size() == expected.size(),
                     qPrintable(QStringLiteral("%1: %2 spans, %3 expected")
                                    .arg(name)
                                    .arg(kept.size())
                                    .arg(expected.size())));
            for (std::size_t i = 0; i < kept.size(); ++i)
                QVERIFY2(kept[i].begin == width * expected[i].begin &&
                             kept[i].end == width * expected[i].end,
                         qPrintable(QStringLiteral("%1: span %2 is [%3, %4), expected [%5, %6)")
                                        .arg(name)
                                        .arg(i)
                                        .arg(kept[i].begin)
                                        .arg(kept[i].end)
                                        .arg(width * expected[i].begin)
                                        .arg(width * expected[i].end)));
        }
        return;
    }
    QFAIL("no such family");
}

// The runs finder holds positions in 32 bits: every string the runs
// strategy hands it, a stretch's rest or one window's search, is shorter
// than RUN_UNITS_LIMIT, whatever the window setting.
void TestRepetitionRuns::positions_fit_in_32_bits()
{
    using quintara::hangul::RunsScan;
    static_assert(RunsScan::WHOLE_UNITS_LIMIT < quintara::hangul::RUN_UNITS_LIMIT);
    for (const std::size_t setting : {std::size_t{0}, std::size_t{1} << 18, SIZE_MAX}) {
        QVERIFY(RunsScan::windowed(RunsScan::WHOLE_UNITS_LIMIT + 1, setting));
        QVERIFY(RunsScan::windowed(SIZE_MAX, setting));
        const std::size_t window = RunsScan::window_of(setting);
        // A window's search: its starts and half as many after them.
        QVERIFY(window + window / 2 < quintara::hangul::RUN_UNITS_LIMIT);
    }
    QVERIFY(!RunsScan::windowed(RunsScan::WHOLE_UNITS_LIMIT, 0));
}

void TestRepetitionRuns::prefix_cursor_data()
{
    QTest::addColumn<int>("letters");
    QTest::addColumn<int>("gap");
    // Over one letter every match runs to an end; over two, boxes overlap
    // and positions inside them are answered from the pattern's Z-function.
    // A gap of 0 asks at random distances, which jumps into and out of
    // boxes.
    for (const int letters : {1, 2, 3})
        for (const int gap : {1, 3, 0})
            QTest::newRow(qPrintable(QStringLiteral("%1 letters, gap %2").arg(letters).arg(gap)))
                << letters << gap;
}

void TestRepetitionRuns::prefix_cursor()
{
    QFETCH(int, letters);
    QFETCH(int, gap);
    std::mt19937 random(20261220 + letters * 7 + gap);
    for (int round = 0; round < 200; ++round) {
        const auto make = [&](std::size_t n) {
            std::u16string s;
            for (std::size_t i = 0; i < n; ++i)
                s.push_back(static_cast<char16_t>(u'\uAC00' + random() % letters));
            return s;
        };
        const std::u16string pattern = make(1 + random() % 40);
        // Texts that repeat the pattern, so that long matches and boxes
        // occur, with a random end.
        std::u16string text;
        while (text.size() < 120)
            text += random() % 2 == 0 ? pattern : make(1 + random() % 8);
        text.resize(1 + random() % text.size());
        std::vector<std::uint32_t> z(pattern.size());
        quintara::hangul::z_function(pattern.data(), pattern.size(), pattern.size(), z.data());
        quintara::hangul::PrefixCursor cursor;
        std::size_t compared = 0;
        std::size_t asked = 0;
        for (std::size_t i = 0; i < text.size();
             i += gap != 0 ? static_cast<std::size_t>(gap) : 1 + random() % 9) {
            std::size_t expected = 0;
            while (expected < pattern.size() && i + expected < text.size() &&
                   pattern[expected] == text[i + expected])
                ++expected;
            const std::size_t found = cursor.at(pattern.data(), pattern.size(), z.data(),
                                                text.data(), text.size(), i, compared);
            QVERIFY2(found == expected,
                     qPrintable(QStringLiteral("round %1, position %2: %3, expected %4")
                                    .arg(round)
                                    .arg(i)
                                    .arg(found)
                                    .arg(expected)));
            ++asked;
        }
        // At most one comparison per position asked and one per code unit.
        QVERIFY(compared <= asked + text.size());
    }
}

QTEST_APPLESS_MAIN(TestRepetitionRuns)
#include "tst_repetition_runs.moc"
