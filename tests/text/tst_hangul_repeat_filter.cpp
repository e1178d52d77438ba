// The Hangul repeat filter's worked results: every row gives the text after
// the first pass and the final result, through the QString, UTF-16 and UTF-8
// interfaces, and the behaviour at the edges (not a fixed point, never
// longer, an unchanged text comes back as the same string and as one view
// of itself, views appended to what the vector holds, conjoining jamo,
// out-of-range min_repeats).
#include "hangul_repeat_scan.h"

#include <QObject>
#include <QRegularExpression>
#include <QTest>
#include <climits>
#include <quintara/hangul_repeat_filter.h>

namespace {

// Rows are written with ␣ for U+0020 and {U+XXXX} for any code point.
QString spelled(const char* text)
{
    // Turns the readable row notation into the real text. ␣ is swapped first, then the {U+XXXX}
    // escapes are decoded in one pass from left to right.
    QString s = QString::fromUtf8(text);
    // Comes before the escapes are decoded, so a literal ␣ can still be had by writing {U+2423}.
    s.replace(QChar(0x2423), QChar(0x20));
    // Four to six uppercase hex digits. An escape in lowercase doesn't match and stays in the text
    // as it is written, braces included.
    static const QRegularExpression escape(QStringLiteral("\\{U\\+([0-9A-F]{4,6})\\}"));
    QString out;
    // The end of the previous escape in s. The text between it and the next escape is copied
    // unchanged, and what was decoded goes to out, so it is never scanned again.
    qsizetype last = 0;
    for (auto it = escape.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const char32_t code = m.captured(1).toUInt(nullptr, 16);
        // A code point above U+FFFF takes two UTF-16 code units: {U+1F600} becomes D83D DE00.
        // Casting it straight to char16_t would drop its high bits.
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
        last = m.capturedEnd();
    }
    // The rest after the last escape, or the whole string when there was none, since last is then
    // still 0.
    out += s.mid(last);
    return out;
}

// Borrows the string's buffer without copying, so the string must outlive the view and stay
// unmodified while the view is in use.
std::u16string_view view(const QString& s)
{
    // utf16() gives a pointer to unsigned 16-bit integers, a type distinct from char16_t though
    // equally wide, hence the cast. The size counts code units, so a surrogate pair counts as two.
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Runs one pass alone with the spaced rules, so that a worked row can pin the text between the two
// passes as well as the final result.
QString first_pass(const QString& text, int min_repeats)
{
    std::vector<quintara::hangul::TextSpan> kept;
    // A false return is taken to mean that nothing is removed: the text is the result as it
    // stands, and kept isn't read.
    if (!quintara::hangul::pass_spans(quintara::hangul::EncodedText::utf16(view(text)),
                                      quintara::hangul::spaced_rules(min_repeats), kept))
        return text;
    QString out;
    // The spans are half-open ranges of UTF-16 code units, so end - begin is the length, and
    // joining them in order gives the text that remains.
    for (const quintara::hangul::TextSpan& span : kept)
        out += text.mid(qsizetype(span.begin), qsizetype(span.end - span.begin));
    return out;
}

QString through_utf8(const QString& text, int min_repeats)
{
    // Holds the UTF-8 text that the pieces point into, so it must live until they have been joined
    // and must not be changed before then.
    const QByteArray bytes = text.toUtf8();
    std::vector<std::string_view> pieces;
    quintara::collapse_korean_repeats_utf8({bytes.constData(), std::size_t(bytes.size())},
                                           min_repeats, pieces);
    // A piece outside the input ends the loop with a marker text. No expected result equals that
    // marker, so the caller's comparison fails and shows it as the actual value.
    QByteArray out;
    for (const std::string_view piece : pieces) {
        // Every piece is a span of the input.
        if (piece.data() < bytes.constData() ||
            piece.data() + piece.size() > bytes.constData() + bytes.size())
            return QStringLiteral("(a piece outside the input)");
        out.append(piece.data(), qsizetype(piece.size()));
    }
    // Decoded after the join, not piece by piece: a code point that lost some of its bytes would
    // then show as a replacement character and fail the comparison.
    return QString::fromUtf8(out);
}

// The UTF-16 form that gives views of the input, joined.
QString through_utf16_views(const QString& text, int min_repeats)
{
    // Kept in a variable because the bounds check below compares the pieces with this same buffer.
    // The text is the caller's and outlives the pieces.
    const std::u16string_view input = view(text);
    std::vector<std::u16string_view> pieces;
    quintara::collapse_korean_repeats(input, min_repeats, pieces);
    QString out;
    for (const std::u16string_view piece : pieces) {
        if (piece.data() < input.data() ||
            piece.data() + piece.size() > input.data() + input.size())
            return QStringLiteral("(a piece outside the input)");
        out.append(QStringView(piece.data(), qsizetype(piece.size())));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot it is named after, which then runs once for each row, so the two names must stay in step.
class TestHangulRepeatFilter : public QObject {
    Q_OBJECT

private slots:
    void worked_results_data();
    void worked_results();
    void one_call_is_not_a_fixed_point();
    void long_text_is_filtered_as_its_parts();
    void result_is_shorter_exactly_when_something_matched_data();
    void result_is_shorter_exactly_when_something_matched();
    void conjoining_jamo_are_never_matched();
    void min_repeats_below_one_behaves_as_one_data();
    void min_repeats_below_one_behaves_as_one();
    void largest_min_repeats_data();
    void largest_min_repeats();
};

void TestHangulRepeatFilter::worked_results_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("min_repeats");
    QTest::addColumn<QString>("after_first_pass");
    QTest::addColumn<QString>("result");

    // Plain C strings in the row notation, decoded by spelled() when the rows are added. The last
    // field says what the row demonstrates and serves as its name in the test output.
    struct Row {
        const char* input;
        int min_repeats;
        const char* after_first_pass;
        const char* result;
        const char* shows;
    };
    // min_repeats counts the occurrences after the first, so the first pass needs one more than
    // that: with 2, 안녕␣안녕␣안녕 becomes 안녕 and 안녕␣안녕 stays. The second pass halves a back-to-back
    // pair whatever min_repeats is, but not a pair of single syllables. With 4, 안녕안녕안녕안녕 has too
    // few occurrences for the first pass, and the second takes 안녕안녕 as the unit and leaves it
    // once.
    static const Row rows[] = {
        {"안녕␣안녕␣안녕", 2, "안녕", "안녕", "three spaced occurrences of a two-syllable unit"},
        {"하하하", 2, "하", "하", "one syllable three times, back to back"},
        {"네␣네␣네", 2, "네", "네", "one syllable three times, spaced"},
        {"안녕안녕", 2, "안녕안녕", "안녕", "two back-to-back occurrences: second pass only"},
        {"안녕␣안녕", 2, "안녕␣안녕", "안녕␣안녕", "two spaced occurrences: neither pass acts"},
        {"하하", 2, "하하", "하하", "two single syllables"},
        {"안녕안녕안녕안녕", 2, "안녕", "안녕", "four back to back"},
        {"안녕안녕␣안녕", 2, "안녕", "안녕", "back-to-back and spaced occurrences in one match"},
        {"하하␣하하␣하하", 2, "하하", "하하", "the whole run 하하 is the unit"},
        {"좋아아아", 2, "좋아", "좋아", "a match starts inside a longer run"},
        {"정말너무너무너무", 2, "정말너무", "정말너무", "a two-syllable unit inside a run"},
        {"안녕␣안녕␣안녕␣하세요", 2, "안녕␣하세요", "안녕␣하세요", "followed by a different word"},
        {"안녕안녕안녕하세요", 2, "안녕하세요", "안녕하세요",
         "the different word follows directly"},
        {"사과␣사과␣사과나무", 2, "사과나무", "사과나무", "no boundary after the last occurrence"},
        {"안녕␣안녕␣안녕␣␣", 2, "안녕␣␣", "안녕␣␣", "whitespace after the last occurrence stays"},
        {"␣안녕␣안녕␣안녕", 2, "␣안녕", "␣안녕", "whitespace before the first occurrence stays"},
        {"안녕␣안녕␣안녕␣그리고␣네␣네␣네", 2, "안녕␣그리고␣네", "안녕␣그리고␣네",
         "the scan goes on after a match"},
        {"OK␣좋아␣좋아␣좋아␣OK", 2, "OK␣좋아␣OK", "OK␣좋아␣OK", "Hangul among Latin text"},
        {"go␣go␣go␣좋아좋아", 2, "go␣go␣go␣좋아좋아", "go␣go␣go␣좋아", "Latin repeats stay"},
        {"hello␣hello␣hello", 2, "hello␣hello␣hello", "hello␣hello␣hello", "no Hangul"},
        {"", 2, "", "", "the empty text"},
        {"안녕,␣안녕,␣안녕", 2, "안녕,␣안녕,␣안녕", "안녕,␣안녕,␣안녕", "punctuation between"},
        {"ㅋㅋㅋㅋ", 2, "ㅋㅋㅋㅋ", "ㅋㅋㅋㅋ", "compatibility jamo are not syllables"},
        {"안녕{U+000A}안녕{U+000A}{U+000A}안녕", 2, "안녕", "안녕", "line feeds are whitespace"},
        {"안녕{U+3000}안녕{U+3000}안녕", 2, "안녕", "안녕", "ideographic space is whitespace"},
        {"안녕{U+001C}안녕{U+001C}안녕", 2, "안녕", "안녕", "U+001C is whitespace"},
        {"안녕{U+200B}안녕{U+200B}안녕", 2, "안녕{U+200B}안녕{U+200B}안녕",
         "안녕{U+200B}안녕{U+200B}안녕", "zero width space is not whitespace"},
        {"안녕{U+FEFF}안녕{U+FEFF}안녕", 2, "안녕{U+FEFF}안녕{U+FEFF}안녕",
         "안녕{U+FEFF}안녕{U+FEFF}안녕", "U+FEFF is not whitespace"},
        {"안녕␣안녕", 1, "안녕", "안녕", "with 1, two occurrences suffice"},
        {"하하", 1, "하", "하", "with 1, a single syllable twice"},
        {"안녕안녕안녕안녕", 1, "안녕안녕", "안녕", "the longest unit with two occurrences"},
        {"안녕␣안녕␣안녕", 3, "안녕␣안녕␣안녕", "안녕␣안녕␣안녕", "with 3, four are needed"},
        {"안녕␣안녕␣안녕␣안녕", 3, "안녕", "안녕", "four occurrences"},
        {"하하하", 3, "하하하", "하하하", "neither pass acts"},
        {"안녕안녕안녕안녕", 4, "안녕안녕안녕안녕", "안녕안녕", "the first pass needs five"},
        {"하하하하하하", 2, "하하", "하하", "unit 하하 is found before 하"},
        {"하하하하하하하", 2, "하하하", "하하하", "unit 하하 covers six, the seventh stays"},
        {"대박대박␣대박대박␣대박대박", 2, "대박대박", "대박", "the second pass reduces the unit"},
        {"정말말말정말", 2, "정말정말", "정말", "the first pass leaves a pair for the second"},
    };
    for (const Row& row : rows)
        QTest::newRow(row.shows) << spelled(row.input) << row.min_repeats
                                 << spelled(row.after_first_pass) << spelled(row.result);
}

void TestHangulRepeatFilter::worked_results()
{
    // QFETCH looks a column up by the variable's name and checks its type, so these must match the
    // addColumn calls.
    QFETCH(QString, input);
    QFETCH(int, min_repeats);
    QFETCH(QString, after_first_pass);
    QFETCH(QString, result);

    // Checked before the final result, so that a failure tells whether the first pass or a later
    // step went wrong.
    QCOMPARE(first_pass(input, min_repeats), after_first_pass);
    QCOMPARE(quintara::remove_strong_korean_repeats(input, min_repeats), result);
    // The Qt-free cores give the same.
    QCOMPARE(
        QString::fromStdU16String(quintara::remove_strong_korean_repeats(view(input), min_repeats)),
        result);
    QCOMPARE(through_utf8(input, min_repeats), result);
    QCOMPARE(through_utf16_views(input, min_repeats), result);
}

void TestHangulRepeatFilter::one_call_is_not_a_fixed_point()
{
    // The unit 하하 fits three times into seven syllables and leaves one over, so 2 + 1 = 3 remain.
    // Those three are a new match that the same call doesn't go back for; the next call reduces
    // them to one.
    const QString once = quintara::remove_strong_korean_repeats(spelled("하하하하하하하"));
    QCOMPARE(once, spelled("하하하"));
    QCOMPARE(quintara::remove_strong_korean_repeats(once), spelled("하"));
}

void TestHangulRepeatFilter::long_text_is_filtered_as_its_parts()
{
    // No match crosses the "!" between parts, so the whole text is filtered
    // as each part is alone. The whole text's kept spans are handed on
    // several times as the scan goes, each part's at its end. The last
    // part's second-pass match, 가나다가나다, spans its first pass's cut
    // of ␣다␣다.
    const char* parts[] = {"안녕␣안녕␣안녕",
                           "정말말말정말",
                           "대박대박␣대박대박␣대박대박",
                           "사과␣사과␣사과나무",
                           "좋아아아␣",
                           "안녕␣안녕",
                           "␣네␣네␣네␣",
                           "가나다␣다␣다가나다하하하"};
    QString text;
    // Built by the same function from the short parts, so this test shows that length and position
    // make no difference. The right values themselves are pinned by the worked rows.
    QString expected;
    // The parts are taken in turn until the text reaches 60000 code units, so each part recurs at
    // many different offsets.
    for (std::size_t i = 0; text.size() < 60000; ++i) {
        const QString part = spelled(parts[i % std::size(parts)]);
        // The mark is neither a syllable nor whitespace. Without it 좋아아아␣ and the part after it
        // could form matches that the parts don't have alone. It goes into the expected text too,
        // because the filter keeps it.
        text += part + u'!';
        expected += quintara::remove_strong_korean_repeats(part) + u'!';
    }
    QCOMPARE(quintara::remove_strong_korean_repeats(text), expected);
    QCOMPARE(QString::fromStdU16String(quintara::remove_strong_korean_repeats(view(text))),
             expected);
    // These two helpers take min_repeats explicitly. The 2 has to agree with the default used for
    // the expected text above.
    QCOMPARE(through_utf8(text, 2), expected);
    QCOMPARE(through_utf16_views(text, 2), expected);
}

void TestHangulRepeatFilter::result_is_shorter_exactly_when_something_matched_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("matches");
    QTest::newRow("spaced repeats") << spelled("그␣안녕␣안녕␣안녕!") << true;
    QTest::newRow("back-to-back pair") << spelled("x대박대박y") << true;
    QTest::newRow("pair with a space") << spelled("대박␣대박") << false;
    QTest::newRow("Latin only") << spelled("go␣go␣go") << false;
    QTest::newRow("surrogate pairs between") << spelled("안녕{U+1F600}안녕{U+1F600}안녕") << false;
    // A null QString, which also counts as empty, so the checks on the vectors take their isEmpty
    // branch.
    QTest::newRow("empty") << QString() << false;
}

void TestHangulRepeatFilter::result_is_shorter_exactly_when_something_matched()
{
    QFETCH(QString, input);
    QFETCH(bool, matches);
    const QString result = quintara::remove_strong_korean_repeats(input);
    if (matches) {
        // The size alone is compared here; the exact text after a match is the business of the
        // worked rows.
        QVERIFY(result.size() < input.size());
    } else {
        QCOMPARE(result, input);
        // The same shared string, not a copy.
        QCOMPARE(result.constData(), input.constData());
    }

    // The form with an output string: false leaves it untouched, true
    // replaces what it held with the shorter result.
    std::u16string out = u"held before";
    // The return value is itself the answer to whether something matched, so it is compared with
    // the row's flag directly.
    QCOMPARE(quintara::collapse_korean_repeats(view(input), 2, out), matches);
    QCOMPARE(QString::fromStdU16String(out), matches ? result : QStringLiteral("held before"));

    // The forms with views append to what the vector holds: an unchanged
    // text as one view of itself, an empty one as nothing.
    const QByteArray utf8 = input.toUtf8();
    const std::string_view bytes(utf8.constData(), std::size_t(utf8.size()));
    // Filled beforehand so that a call which cleared or overwrote the vector would be noticed.
    std::vector<std::u16string_view> pieces = {u"held before"};
    std::vector<std::string_view> pieces_utf8 = {"held before"};
    quintara::collapse_korean_repeats(view(input), 2, pieces);
    quintara::collapse_korean_repeats_utf8(bytes, 2, pieces_utf8);
    QCOMPARE(pieces.front(), std::u16string_view(u"held before"));
    QCOMPARE(pieces_utf8.front(), std::string_view("held before"));
    if (input.isEmpty()) {
        // One entry is the one put in beforehand: an empty text adds no piece, not even an empty
        // view.
        QCOMPARE(pieces.size(), std::size_t(1));
        QCOMPARE(pieces_utf8.size(), std::size_t(1));
    } else if (!matches) {
        QCOMPARE(pieces.size(), std::size_t(2));
        // Comparing addresses, not contents, proves that the piece is the input itself and not an
        // equal text stored elsewhere.
        QCOMPARE(pieces[1].data(), view(input).data());
        QCOMPARE(pieces[1].size(), view(input).size());
        QCOMPARE(pieces_utf8.size(), std::size_t(2));
        QCOMPARE(pieces_utf8[1].data(), bytes.data());
        QCOMPARE(pieces_utf8[1].size(), bytes.size());
    } else {
        // How many pieces a changed text is split into is left open, so this asks for at least one
        // added piece and doesn't fix the number.
        QVERIFY(pieces.size() >= 2);
        QVERIFY(pieces_utf8.size() >= 2);
    }
}

void TestHangulRepeatFilter::conjoining_jamo_are_never_matched()
{
    // 하 as U+1112 U+1161, three times.
    const QString jamo = spelled("{U+1112}{U+1161}{U+1112}{U+1161}{U+1112}{U+1161}");
    // Written with the precomposed syllable, this text would shrink to a single 하. Coming back
    // unchanged shows that the jamo are neither composed first nor counted as syllables.
    QCOMPARE(quintara::remove_strong_korean_repeats(jamo), jamo);
    const QString spaced = spelled("{U+1100}{U+1161}␣{U+1100}{U+1161}␣{U+1100}{U+1161}");
    QCOMPARE(quintara::remove_strong_korean_repeats(spaced), spaced);
}

void TestHangulRepeatFilter::min_repeats_below_one_behaves_as_one_data()
{
    QTest::addColumn<int>("min_repeats");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    // The extreme value matters because subtracting one from it, or negating it, before limiting
    // it to 1 would overflow an int.
    QTest::newRow("INT_MIN") << INT_MIN;
}

void TestHangulRepeatFilter::min_repeats_below_one_behaves_as_one()
{
    QFETCH(int, min_repeats);
    // 안녕␣안녕 and 하하 shrink with 1 but stay with 2, so a fallback to 2 for values below one would
    // fail here.
    for (const char* text : {"안녕␣안녕", "하하", "안녕안녕안녕안녕", "좋아␣좋아␣좋아"})
        QCOMPARE(quintara::remove_strong_korean_repeats(spelled(text), min_repeats),
                 quintara::remove_strong_korean_repeats(spelled(text), 1));
}

void TestHangulRepeatFilter::largest_min_repeats_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    // 2000 occurrences, each followed by a space: 4000 code units in which any smaller min_repeats
    // up to 1999 would find a match.
    QString spaced_singles;
    for (int i = 0; i < 2000; ++i)
        spaced_singles += QStringLiteral("하 ");
    QTest::newRow("long spaced chain stays") << spaced_singles << spaced_singles;
    // The pair of single syllables stays, as the second pass doesn't act on those, while the pair
    // of 대박 is halved.
    QTest::newRow("the second pass still acts") << spelled("하하␣대박대박") << spelled("하하␣대박");
    // The longest unit that occurs twice is 하하하, which covers six syllables. One copy of it and
    // the seventh syllable make four.
    QTest::newRow("seven back to back: second pass only")
        << spelled("하하하하하하하") << spelled("하하하하");
}

void TestHangulRepeatFilter::largest_min_repeats()
{
    QFETCH(QString, input);
    QFETCH(QString, result);
    // The first pass needs one occurrence more than min_repeats, and INT_MAX + 1 doesn't fit in an
    // int. A count that wrapped around would make the long chain match.
    QCOMPARE(quintara::remove_strong_korean_repeats(input, INT_MAX), result);
    // The first pass must leave every row alone, so whatever the result column lacks was removed
    // by the second pass.
    QCOMPARE(first_pass(input, INT_MAX), input);
}

// Runs the tests without creating an application object, as they need no event loop. The moc
// output is included after it because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_APPLESS_MAIN(TestHangulRepeatFilter)
#include "tst_hangul_repeat_filter.moc"
