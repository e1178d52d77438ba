// Tests of the JSON text layer: the exact file form for every kind of value,
// and what becomes of numbers that only a hand-edited file can hold.
#include "json_helpers.h"
#include "settings/json_text.h"
#include "settings_errors.h"

#include <QObject>
#include <QTest>

using namespace quintara;

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void file_form_data();
    void file_form();
    void hand_edited_numbers_data();
    void hand_edited_numbers();
    void invalid_utf8_is_not_written_data();
    void invalid_utf8_is_not_written();
};

void TestJsonText::file_form_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty top-level object") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("empty containers on their key's line")
        << QByteArray(R"({"o":{},"a":[],"n":{"list":[[],{}]}})") << QByteArray(R"({
  "o": {},
  "a": [],
  "n": {
    "list": [
      [],
      {}
    ]
  }
})");
    QTest::newRow("members in their own order")
        << QByteArray(R"({"b":1,"a":{"z":2,"y":3},"c":3})") << QByteArray(R"({
  "b": 1,
  "a": {
    "z": 2,
    "y": 3
  },
  "c": 3
})");
    QTest::newRow("window position over four lines")
        << QByteArray(R"({"w":{"k":[-800,40],"j":[0,0]}})") << QByteArray(R"({
  "w": {
    "k": [
      -800,
      40
    ],
    "j": [
      0,
      0
    ]
  }
})");
    QTest::newRow("literals and integer limits")
        << QByteArray(R"({"t":true,"f":false,"z":null,"i":-42,"zero":0,)"
                      R"("low":-9223372036854775808,"high":18446744073709551615})")
        << QByteArray(R"({
  "t": true,
  "f": false,
  "z": null,
  "i": -42,
  "zero": 0,
  "low": -9223372036854775808,
  "high": 18446744073709551615
})");
    QTest::newRow("escapes: short forms, other controls as lower-case \\u, DEL raw")
        << QByteArray(R"({"s":"\"\\\/\b\t\n\f\r\u0000\u0001\u001F\u007f\u0080"})")
        << QByteArray(
               "{\n  \"s\": \"\\\"\\\\/\\b\\t\\n\\f\\r\\u0000\\u0001\\u001f\x7f\xc2\x80\"\n}");
    QTest::newRow("raw control characters in the input are escaped on output")
        << QByteArray("{\"s\":\"a\\u000bb\\u001bc\"}")
        << QByteArray("{\n  \"s\": \"a\\u000bb\\u001bc\"\n}");
    QTest::newRow("characters beyond ASCII as UTF-8, escaped or not in the input")
        << QByteArray(R"({"é":"한국어 😀 \u00e9 \ud83d\ude00 \u2028"})")
        << QByteArray("{\n  \"\xc3\xa9\": \"\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xf0\x9f\x98\x80 "
                      "\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\xa8\"\n}");
    QTest::newRow("keys escaped like strings")
        << QByteArray(R"({"a\nb\"c\td":1})") << QByteArray("{\n  \"a\\nb\\\"c\\td\": 1\n}");
    QTest::newRow("any input layout")
        << QByteArray(" \r\n\t{ \"a\" :\r\n[ 1 ,2 ] , \"b\":{ } }\n\n ") << QByteArray(R"({
  "a": [
    1,
    2
  ],
  "b": {}
})");
}

void TestJsonText::file_form()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(formatted(parsed(input)), expected);
}

void TestJsonText::hand_edited_numbers_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("fraction") << QByteArray("1.5") << QByteArray("1.5");
    QTest::newRow("trailing zeros dropped") << QByteArray("2.50") << QByteArray("2.5");
    QTest::newRow("zero fraction kept as one") << QByteArray("3.0") << QByteArray("3.0");
    QTest::newRow("shortest round-trip text") << QByteArray("0.1") << QByteArray("0.1");
    QTest::newRow("negative fraction") << QByteArray("-0.25") << QByteArray("-0.25");
    QTest::newRow("negative zero integer") << QByteArray("-0") << QByteArray("0");
    QTest::newRow("negative zero fraction") << QByteArray("-0.0") << QByteArray("-0.0");
    QTest::newRow("exponent, whole value") << QByteArray("1e2") << QByteArray("100.0");
    QTest::newRow("exponent, upper case with sign") << QByteArray("2E+1") << QByteArray("20.0");
    QTest::newRow("negative exponent") << QByteArray("1.5e-3") << QByteArray("0.0015");
    QTest::newRow("large exponent") << QByteArray("1e300") << QByteArray("1e+300");
    QTest::newRow("tiny exponent") << QByteArray("5e-324") << QByteArray("5e-324");
    QTest::newRow("largest unsigned 64-bit integer kept exactly")
        << QByteArray("18446744073709551615") << QByteArray("18446744073709551615");
    QTest::newRow("one beyond unsigned 64 bits becomes a double")
        << QByteArray("18446744073709551616") << QByteArray("1.8446744073709552e+19");
    QTest::newRow("far beyond 64 bits")
        << QByteArray("123456789012345678901234567890") << QByteArray("1.2345678901234568e+29");
    QTest::newRow("one below signed 64 bits becomes a double")
        << QByteArray("-9223372036854775809") << QByteArray("-9.223372036854776e+18");
}

void TestJsonText::hand_edited_numbers()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, written);
    const QByteArray text = formatted(parsed("{\"n\":" + number + "}"));
    QCOMPARE(text, "{\n  \"n\": " + written + "\n}");
    // What is written reads back as the same value.
    QCOMPARE(formatted(parsed(text)), text);
}

void TestJsonText::invalid_utf8_is_not_written_data()
{
    QTest::addColumn<Json>("value");

    QTest::newRow("in a string") << Json{{"s", "ok \xff"}};
    QTest::newRow("in a key") << Json{{"\xc3", 1}};
    QTest::newRow("in a nested array") << Json{{"w", {{"k", {1, "\xed\xa0\x80"}}}}};
}

void TestJsonText::invalid_utf8_is_not_written()
{
    QFETCH(Json, value);
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { format_json_text(value); }),
                          QStringList({"UTF-8"}));
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
