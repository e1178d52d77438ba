// The UTF-8 codec of quintara-clean: valid text round-trips through UTF-16,
// and each kind of ill-formed sequence is caught at the byte where it starts.
#include "utf8_codec.h"

#include <QByteArray>
#include <QObject>
#include <QTest>

// Drives the decoder and encoder from two tables: one slot feeds well-formed bytes through both
// and expects them back, the other feeds ill-formed bytes and expects an offset. Qt Test pairs
// each slot with the _data function of the same name, so the two must be renamed together.
class TestUtf8Codec : public QObject {
    Q_OBJECT

private slots:
    void round_trip_data();
    void round_trip();
    void invalid_data();
    void invalid();
};

void TestUtf8Codec::round_trip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("units");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ASCII over several words") << QByteArray("hello, world and more") << 21;
    QTest::newRow("two-byte") << QByteArray("\xC2\x80\xDF\xBF") << 2;
    QTest::newRow("Hangul") << QByteArray("\xEC\x95\x88\xEB\x85\x95") << 2;
    // U+0800, U+D7FF, U+E000 and U+FFFF: the ends of the three-byte range and both sides of the
    // surrogate gap, one unit each.
    QTest::newRow("edges of three bytes")
        << QByteArray("\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF") << 4;
    QTest::newRow("four-byte, surrogate pair") << QByteArray("\xF0\x9F\x98\x80") << 2;
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << 2;
    // Two units, U+FEFF and x, so the mark must come out as a character.
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFx") << 2;
}

void TestUtf8Codec::round_trip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, units);
    std::u16string text;
    // An empty optional means success; otherwise it holds the offset of the error.
    QVERIFY(!hangul::decode_utf8(bytes.toStdString(), text).has_value());
    QCOMPARE(int(text.size()), units);
    // Qt's own decoder is the reference here, since an encoder and decoder wrong in the same way
    // would still round-trip.
    QCOMPARE(QString::fromStdU16String(text), QString::fromUtf8(bytes));
    std::string back;
    hangul::encode_utf8(text, back);
    QCOMPARE(QByteArray::fromStdString(back), bytes);
}

void TestUtf8Codec::invalid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::newRow("stray continuation") << QByteArray("ab\x80") << 2;
    QTest::newRow("overlong two-byte") << QByteArray("\xC0\x80") << 0;
    QTest::newRow("overlong C1") << QByteArray("x\xC1\xBF") << 1;
    // These bits would give U+07FF, which fits in two bytes.
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x9F\xBF") << 0;
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x8F\xBF\xBF") << 0;
    QTest::newRow("encoded surrogate") << QByteArray("ok \xED\xA0\x80") << 3;
    // Would be U+110000, one past the largest code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << 0;
    QTest::newRow("FF") << QByteArray("\xFF") << 0;
    // The first syllable fills bytes 0 to 2; the offset is 3, where the unfinished one starts, not
    // 5, where the input ends.
    QTest::newRow("truncated at the end") << QByteArray("\xEC\x95\x88\xEB\x85") << 3;
    QTest::newRow("bad third byte") << QByteArray("\xEC\x95\x41") << 0;
    QTest::newRow("bad fourth byte") << QByteArray("0123456789\xF0\x9F\x98\x41") << 10;
    QTest::newRow("after eight ASCII bytes") << QByteArray("abcdefgh\xC3") << 8;
}

void TestUtf8Codec::invalid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    std::u16string text;
    const auto error = hangul::decode_utf8(bytes.toStdString(), text);
    // Must come before the dereference below, as QVERIFY returns from the slot on failure.
    QVERIFY(error.has_value());
    QCOMPARE(int(*error), offset);
}

QTEST_APPLESS_MAIN(TestUtf8Codec)
#include "tst_utf8_codec.moc"
