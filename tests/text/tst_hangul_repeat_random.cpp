// The filter against the reference scan on a deterministic randomized table:
// texts over small alphabets of syllables, whitespace of several kinds, other
// characters and surrogate pairs, min_repeats 1 to 5 and a few large values.
// Each text is run through the direct scan, through the runs for every
// stretch, and through the whole filter, pass by pass.
#include "hangul_repeat_core.h"
#include "hangul_repeat_passes.h"
#include "reference_scan.h"
#include "repeat_candidates.h"

#include <QObject>
#include <QTest>
#include <array>
#include <cstdint>
#include <random>

namespace {

constexpr std::array<char16_t, 6> SYLLABLES = {0xAC00, 0xB098, 0xD558, 0xB9D0, 0xC815, 0xD7AF};
constexpr std::array<char16_t, 9> WHITESPACE = {0x0020, 0x000A, 0x0009, 0x3000, 0x001C,
                                                0x0085, 0x00A0, 0x2028, 0x200A};
// Neighbours of both classes that belong to neither, and a digit.
constexpr std::array<char16_t, 8> OTHERS = {u'a',   u',',   u'7',   0x200B,
                                            0xFEFF, 0x3131, 0xABFF, 0xD7B0};

class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed)
        : rng_(seed)
    {
    }

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    // Code units drawn one by one, mostly syllables from `alphabet` of them.
    std::u16string scattered(std::size_t length, std::size_t alphabet)
    {
        std::u16string s;
        while (s.size() < length) {
            const std::size_t r = below(100);
            if (r < 72)
                s.push_back(SYLLABLES[below(alphabet)]);
            else if (r < 90)
                s.push_back(WHITESPACE[below(WHITESPACE.size())]);
            else if (r < 97)
                s.push_back(OTHERS[below(OTHERS.size())]);
            else
                s += u"\U0001F600";
        }
        return s;
    }

    // A few short words repeated with separators, so that spaced and
    // back-to-back repeats are common.
    std::u16string worded(std::size_t words, std::size_t alphabet)
    {
        std::array<std::u16string, 3> vocabulary;
        for (auto& word : vocabulary)
            word = scattered_syllables(1 + below(4), alphabet);
        std::u16string s;
        for (std::size_t w = 0; w < words; ++w) {
            const std::u16string& word = vocabulary[below(vocabulary.size())];
            for (std::size_t r = 1 + below(5); r > 0; --r) {
                s += word;
                const std::size_t sep = below(12);
                if (sep < 5)
                    s.push_back(u' ');
                else if (sep < 6)
                    s += u"\u3000\n";
                else if (sep < 7)
                    s.push_back(OTHERS[below(OTHERS.size())]);
            }
        }
        return s;
    }

    // One root repeated into whitespace-separated stretches of a few copies
    // each: long chains of equal stretches.
    std::u16string chained(std::size_t stretches, std::size_t alphabet)
    {
        const std::u16string root = scattered_syllables(1 + below(3), alphabet);
        std::u16string s = scattered_syllables(below(3), alphabet);
        for (std::size_t i = 0; i < stretches; ++i) {
            for (std::size_t c = 1 + below(3); c > 0; --c)
                s += root;
            if (below(25) == 0)
                s.push_back(SYLLABLES[below(alphabet)]);
            s += below(6) == 0 ? u"\u2028 " : u" ";
        }
        return s;
    }

    std::u16string scattered_syllables(std::size_t length, std::size_t alphabet)
    {
        std::u16string s;
        for (std::size_t i = 0; i < length; ++i)
            s.push_back(SYLLABLES[below(alphabet)]);
        return s;
    }

private:
    std::mt19937_64 rng_;
};

// The passes under each way of scanning, against the reference.
QString compare(const std::u16string& text, int min_repeats)
{
    const std::uint64_t min_count = std::uint64_t(min_repeats) + 1;
    const std::u16string first = reference::spaced_pass(text, min_count);
    const std::u16string second = reference::adjacent_pass(first);
    // Every long stretch through its runs; short ones directly and long ones
    // switching from the direct scan to the runs part-way; the defaults.
    const hangul::ScanOptions ways[] = {{0, 0}, {3, 1}, {}};
    for (const hangul::ScanOptions& options : ways) {
        const std::size_t limit = options.direct_stretch_limit;
        std::u16string out;
        if (!hangul::collapse_spaced_repeats(text, min_count, out, options))
            out = text;
        if (out != first)
            return QStringLiteral("first pass, stretches up to %1 direct").arg(limit);
        std::u16string out2;
        if (!hangul::collapse_adjacent_repeats(first, out2, options))
            out2 = first;
        if (out2 != second)
            return QStringLiteral("second pass, stretches up to %1 direct").arg(limit);
    }
    std::u16string whole;
    const bool changed = hangul::collapse_korean_repeats(text, min_repeats, whole);
    if (!changed)
        whole = text;
    if (whole != second)
        return QStringLiteral("whole filter");
    if (changed != (second.size() < text.size()))
        return QStringLiteral("whole filter: changed only when shorter");
    return {};
}

QString readable(const std::u16string& text)
{
    QString out;
    for (const char16_t c : text)
        out += QStringLiteral("%1 ").arg(unsigned(c), 4, 16, QLatin1Char('0'));
    return out;
}

} // namespace

class TestHangulRepeatRandom : public QObject {
    Q_OBJECT

private slots:
    void against_reference_data();
    void against_reference();
    void vector_flags_cover_exact_flags_data();
    void vector_flags_cover_exact_flags();
};

void TestHangulRepeatRandom::against_reference_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cases");
    QTest::addColumn<std::uint64_t>("seed");
    QTest::newRow("scattered code units, short") << 0 << 200000 << std::uint64_t{1};
    QTest::newRow("scattered code units, up to 300") << 1 << 3000 << std::uint64_t{2};
    QTest::newRow("repeated words") << 2 << 60000 << std::uint64_t{3};
    QTest::newRow("chains of equal stretches") << 3 << 8000 << std::uint64_t{4};
}

void TestHangulRepeatRandom::against_reference()
{
    QFETCH(int, kind);
    QFETCH(int, cases);
    QFETCH(std::uint64_t, seed);
    CaseMaker make(seed);
    for (int i = 0; i < cases; ++i) {
        const std::size_t alphabet = 1 + make.below(3);
        std::u16string text;
        switch (kind) {
        case 0:
            text = make.scattered(make.below(32), alphabet);
            break;
        case 1:
            text = make.scattered(make.below(300), 1 + make.below(2));
            break;
        case 2:
            text = make.worded(make.below(12), alphabet);
            break;
        default:
            text = make.chained(10 + make.below(50), 1 + make.below(2));
            break;
        }
        // Chains also meet minimum counts far above what a few stretches hold.
        const int min_repeats =
            kind == 3 && make.below(2) == 0 ? 5 + int(make.below(150)) : 1 + int(make.below(5));
        const QString failure = compare(text, min_repeats);
        if (!failure.isEmpty())
            QFAIL(qPrintable(QStringLiteral("case %1, min_repeats %2, %3 differs: %4")
                                 .arg(i)
                                 .arg(min_repeats)
                                 .arg(failure, readable(text))));
    }
}

void TestHangulRepeatRandom::vector_flags_cover_exact_flags_data()
{
    QTest::addColumn<bool>("spaced");
    QTest::newRow("first pass") << true;
    QTest::newRow("second pass") << false;
}

// The vector code may flag more positions than the exact rule, never fewer:
// a position it leaves out must not be able to start a match.
void TestHangulRepeatRandom::vector_flags_cover_exact_flags()
{
    QFETCH(bool, spaced);
    CaseMaker make(spaced ? 5 : 6);
    const std::array<char16_t, 10> loose = {0x1FFF, 0x2500, 0x2FFF, 0x3001, 0x0000,
                                            0x0001, 0x1680, 0x0084, 0x00A1, 0x200B};
    for (int i = 0; i < 4000; ++i) {
        std::u16string text = i % 2 ? make.worded(20 + make.below(60), 1 + make.below(3))
                                    : make.scattered(100 + make.below(600), 1 + make.below(3));
        // Code units that the vector code takes loosely for whitespace.
        for (std::size_t j = make.below(8); j > 0; --j)
            text[make.below(text.size())] = loose[make.below(loose.size())];
        const hangul::RepeatCandidates candidates(text, spaced);
        for (std::size_t x = 0; x < text.size(); x += 1 + make.below(64)) {
            const std::uint64_t exact = candidates.block_scalar(x);
            if ((candidates.block(x) & exact) != exact)
                QFAIL(qPrintable(QStringLiteral("case %1, block at %2 misses flags: %3")
                                     .arg(i)
                                     .arg(x)
                                     .arg(readable(text))));
        }
    }
}

QTEST_APPLESS_MAIN(TestHangulRepeatRandom)
#include "tst_hangul_repeat_random.moc"
