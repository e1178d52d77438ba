// Tests of the JSON text layer: the exact file form for every kind of value,
// what becomes of numbers that only a hand-edited file can hold, and the
// faults whose place or words the reader works out itself, where nlohmann's
// parser reports another place, another fault or none.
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
    void parse_faults_data();
    void parse_faults();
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
    {
        // Enough members that the reader's table of them grows several
        // times; keys given again keep their first place and take the last
        // value, in the outer object and in one nested in it.
        QByteArray input = "{";
        QByteArray expected = "{\n";
        for (int i = 0; i < 100; ++i) {
            const QByteArray key = "\"m" + QByteArray::number(i) + "\"";
            input += key + ":" + QByteArray::number(i) + ",";
            const QByteArray value = i == 5    ? "\"again\""
                                     : i == 99 ? "\"last\""
                                               : QByteArray::number(i);
            expected += "  " + key + ": " + value + ",\n";
        }
        input += R"("m5":"first","n":{"a":1,"b":2},"m5":"again","m99":"last","n":{"c":3,"c":4}})";
        expected += "  \"n\": {\n    \"c\": 4\n  }\n}";
        QTest::newRow("keys given twice among many members") << input << expected;
    }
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

void TestJsonText::parse_faults_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    const auto row = [](const char* name, const QByteArray& text, const char* place,
                        const QString& reason) {
        QTest::newRow(name) << text
                            << QStringLiteral("invalid JSON at line 1, column %1: ").arg(place) +
                                   reason;
    };
    const QString not_utf8 = QStringLiteral("the bytes are not valid UTF-8");
    // The library stops on the byte where a sequence goes wrong; the fault is
    // the sequence, reported at its first byte.
    row("four-byte sequence cut short by the quotation mark", "{\"a\": \"\xf0\x9f\x98\"}", "8",
        not_utf8);
    row("four-byte sequence with an ASCII last byte", "{\"a\": \"\xf0\x9f\x98\x41\"}", "8",
        not_utf8);
    row("sequence cut short by the end of the text", "{\"a\": \"\xe2\x82", "8", not_utf8);
    row("sequence cut short by a NUL byte", QByteArray("{\"a\": \"\xe2\0\"}", 11), "8", not_utf8);
    // A stray continuation byte is a fault of its own, not of the character
    // before it.
    row("stray byte after a two-byte character", "{\"a\": \"\xc3\xa9\x80\"}", "10", not_utf8);
    row("stray byte after a four-byte character", "{\"a\": \"\xf0\x9f\x98\x80\xbf\"}", "12",
        not_utf8);
    // Outside strings the library sees only a bad token.
    row("ill-formed byte after the value", "{} \xff", "4", not_utf8);
    row("sequence cut short outside a string", "[\xe2\x82]", "2", not_utf8);
    row("well-formed character outside a string", "[\xf0\x9f\x98\x80]", "2",
        QStringLiteral("unexpected character '\U0001F600'"));
    // The library takes a NUL byte for the end of the text.
    row("NUL byte where the text would end too soon", QByteArray("[1\0]", 4), "3",
        QStringLiteral("a NUL byte, which JSON text cannot hold"));
    // The library names no place for a number too large for a double.
    row("number too large as the whole text", "1e400", "5",
        QStringLiteral("the number 1e400 is out of range"));
    row("number too large after numbers and a string like one", R"([1e300, "2e400", -1e400])", "23",
        QStringLiteral("the number -1e400 is out of range"));
    row("number too large, ended by a sign", "[1e400-1]", "6",
        QStringLiteral("the number 1e400 is out of range"));
    const QByteArray digits = "1" + QByteArray(309, '0');
    row("integer too large for a double", "[" + digits + "]", "311",
        QStringLiteral("the number %1 is out of range").arg(QString::fromLatin1(digits)));
    // A bracket one level too deep that is itself a fault, or follows one.
    row("bracket too deep where no value may stand", QByteArray(1000, '[') + "1[", "1002",
        QStringLiteral("malformed number '1'"));
    row("fault just before a bracket too deep", QByteArray(1000, '[') + ",[", "1001",
        QStringLiteral("unexpected character ','"));
    // The library reports a second value at its end, or inside a literal.
    row("letters after a whole literal", "truex", "5",
        QStringLiteral("only white space may follow the JSON value"));
    row("letters inside a literal", "trux", "4",
        QStringLiteral("'tru' is not a JSON literal (true, false or null)"));
    row("number after a whole number", "7-1", "3",
        QStringLiteral("only white space may follow the JSON value"));
    row("string after a whole string", R"("a""b")", "6",
        QStringLiteral("only white space may follow the JSON value"));
}

void TestJsonText::parse_faults()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QCOMPARE(settings_error_of([&] { parsed(text); }), message);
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
