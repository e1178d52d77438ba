// Tests of window positions as settings entries: every accepted and rejected
// entry shape, the defaults against a file's own window_positions, and
// recording a position in a settings object. Moving real windows is tested in
// tests/app/tst_window_placement.cpp.
#include "file_helpers.h"
#include "json_helpers.h"
#include "settings/settings_file.h"
#include "settings/window_position.h"
#include "settings_errors.h"

#include <QObject>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>

using namespace quintara;

// Checks both directions between a QPoint and a JSON settings object: window_position_from reads
// the entry of a window key, and store_window_position writes one. The tables hold JSON as text,
// which the test bodies turn into Json with parsed before calling the function under test.
// Missing, empty and zero entries give the fallback (300, 200), while other malformed input must
// raise a settings error. Objects are compared through their formatted text, so a change outside
// the entry shows too. One test goes through load_settings and a temporary file instead.
class TestWindowPosition : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots and pairs them by name: a slot ending in _data fills the
    // table for the slot without that ending. Renaming one of a pair without the other cuts the
    // test off from its rows.
    void entry_gives_position_data();
    void entry_gives_position();
    void entry_that_is_no_position_fails_data();
    void entry_that_is_no_position_fails();
    void defaults_count_only_without_a_files_window_positions();

    void store_records_position_data();
    void store_records_position();
    void store_rejects_and_leaves_settings_unchanged_data();
    void store_rejects_and_leaves_settings_unchanged();
};

void TestWindowPosition::entry_gives_position_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPoint>("target");

    const QPoint fallback(300, 200);
    // The "other" entry is a decoy: code that picked the first entry instead of the requested key
    // would return (1, 2), which no row expects.
    const auto entry = [](const QByteArray& value) {
        return "{\"window_positions\": {\"other\": [1, 2], \"w\": " + value + "}}";
    };
    QTest::newRow("[] to the fallback") << entry("[]") << "w" << fallback;
    QTest::newRow("null to the fallback") << entry("null") << "w" << fallback;
    QTest::newRow("false to the fallback") << entry("false") << "w" << fallback;
    QTest::newRow("0 to the fallback") << entry("0") << "w" << fallback;
    QTest::newRow("0.0 to the fallback") << entry("0.0") << "w" << fallback;
    // An empty object means "no position" just as an empty array does; with members in it, the
    // same type is an error in the failing table below.
    QTest::newRow("{} to the fallback") << entry("{}") << "w" << fallback;
    QTest::newRow("\"\" to the fallback") << entry("\"\"") << "w" << fallback;
    QTest::newRow("missing key to the fallback") << entry("[5, 6]") << "absent" << fallback;
    QTest::newRow("missing window_positions to the fallback")
        << QByteArray(R"({"use_single_language": true})") << "w" << fallback;
    QTest::newRow("[0, 0] is a position") << entry("[0, 0]") << "w" << QPoint(0, 0);
    QTest::newRow("elements after the second ignored")
        << entry("[500, 400, 7]") << "w" << QPoint(500, 400);
    QTest::newRow("negative coordinates unchanged")
        << entry("[-800, 40]") << "w" << QPoint(-800, 40);
    // The negative half tells the rounding rules apart: -199.5 must become -200, whereas adding
    // 0.5 and rounding down would give -199.
    QTest::newRow("fractions rounded, halves away from zero")
        << entry("[300.5, -199.5]") << "w" << QPoint(301, -200);
    QTest::newRow("fractions rounded to nearest")
        << entry("[10.4, -10.6]") << "w" << QPoint(10, -11);
    QTest::newRow("exponents") << entry("[1e2, 2.5E1]") << "w" << QPoint(100, 25);
    QTest::newRow("limits of the coordinate range")
        << entry("[2147483647, -2147483648]") << "w" << QPoint(2147483647, -2147483648);
    // Both values lie inside the int range and must still land on its ends. Cutting off the
    // fraction would give 2147483646 and -2147483647.
    QTest::newRow("fraction rounding onto the range limit")
        << entry("[2147483646.6, -2147483647.9]") << "w" << QPoint(2147483647, -2147483648);
}

void TestWindowPosition::entry_gives_position()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, key);
    QFETCH(QPoint, target);
    const Json object = parsed(settings);
    QCOMPARE(window_position_from(object, key.toStdString()), target);
    // Reading must not alter the object, for example by inserting the absent key, so it is
    // compared with a fresh parse of the same bytes.
    QCOMPARE(formatted(object), formatted(parsed(settings)));
}

void TestWindowPosition::entry_that_is_no_position_fails_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("message_parts");

    const auto entry = [](const QByteArray& value) {
        return "{\"window_positions\": {\"w\": " + value + "}}";
    };
    // The typed parameters turn the string literals and brace lists of the rows into the
    // QByteArray and QStringList that the columns require.
    const auto row = [](const char* name, const QByteArray& settings, QStringList parts) {
        QTest::newRow(name) << settings << parts;
    };
    row("settings not an object", "[1, 2]", {"not an object"});
    // The leniency for null, 0 and false holds for a single entry only; as the value of
    // window_positions itself they are errors.
    row("window_positions null", R"({"window_positions": null})",
        {"window_positions", "not an object"});
    row("window_positions an array", R"({"window_positions": [[1, 2]]})",
        {"window_positions", "not an object"});
    row("window_positions a string", R"({"window_positions": "w"})", {"window_positions"});
    row("window_positions a number", R"({"window_positions": 0})", {"window_positions"});
    row("window_positions true", R"({"window_positions": true})", {"window_positions"});
    row("window_positions false", R"({"window_positions": false})", {"window_positions"});
    row("one element", entry("[500]"), {"window_positions.w", "[500]"});
    row("non-empty object", entry(R"({"x": 1, "y": 2})"), {"window_positions.w"});
    row("non-empty string", entry(R"("500,400")"), {"window_positions.w"});
    row("non-zero number", entry("500"), {"window_positions.w"});
    // Only an exact zero counts as empty. Converting -0.5 to an integer first would give 0 and
    // wrongly lead to the fallback.
    row("negative fraction as a whole entry", entry("-0.5"), {"window_positions.w"});
    row("true", entry("true"), {"window_positions.w", "true"});
    row("x a string", entry(R"(["500", 400])"), {"window_positions.w[0]", "string"});
    row("y null", entry("[500, null]"), {"window_positions.w[1]", "null"});
    row("x an array", entry("[[500], 400]"), {"window_positions.w[0]", "array"});
    row("y an object", entry("[500, {}]"), {"window_positions.w[1]", "object"});
    row("x true", entry("[true, 400]"), {"window_positions.w[0]", "boolean"});
    row("y false", entry("[500, false]"), {"window_positions.w[1]", "boolean"});
    row("x above int", entry("[2147483648, 0]"), {"window_positions.w[0]", "range"});
    row("y below int", entry("[0, -2147483649]"), {"window_positions.w[1]", "range"});
    row("x beyond 64 bits", entry("[18446744073709551616, 0]"), {"window_positions.w[0]"});
    // This is the largest unsigned 64-bit value. Narrowed to int without a check it would
    // typically become -1, which looks like a valid coordinate.
    row("unsigned beyond int", entry("[18446744073709551615, 0]"), {"window_positions.w[0]"});
    row("exponent beyond int", entry("[0, 1e10]"), {"window_positions.w[1]", "range"});
    // The whole part fits, but rounding gives 2147483648, one above the largest int, so the limit
    // applies to the rounded value.
    row("fraction rounding past int", entry("[2147483647.5, 0]"), {"window_positions.w[0]"});
}

void TestWindowPosition::entry_that_is_no_position_fails()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, message_parts);
    const Json object = parsed(settings);
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { window_position_from(object, "w"); }),
                          message_parts);
}

// The defaults hold a position for every window key, but a window_positions
// object read from a file replaces them whole.
void TestWindowPosition::defaults_count_only_without_a_files_window_positions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setting.json"));
    // Nothing has been written to the fresh directory yet, so this load finds no file and the
    // position comes from the defaults.
    QCOMPARE(window_position_from(load_settings(path), "help_dialog"), QPoint(350, 250));
    write_bytes(path, R"({"window_positions": {"main_window": [1, 2]}})");
    // Merging the file into the defaults key by key would still give (350, 250) here; the fallback
    // shows that the default entry is gone.
    QCOMPARE(window_position_from(load_settings(path), "help_dialog"), QPoint(300, 200));
    QCOMPARE(window_position_from(load_settings(path), "main_window"), QPoint(1, 2));
}

void TestWindowPosition::store_records_position_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("window_positions missing: appended last")
        << QByteArray(R"({"a": 1, "b": {}})") << "main_window" << QPoint(5, 6)
        << QByteArray(R"({"a": 1, "b": {}, "window_positions": {"main_window": [5, 6]}})");
    // The old value is null and sits between two neighbours, so the row covers both overwriting an
    // unusable entry and keeping its place.
    QTest::newRow("existing entry replaced in place")
        << QByteArray(R"({"window_positions": {"x": [1, 1], "main_window": null, "y": [2, 2]},)"
                      R"( "z": 0})")
        << "main_window" << QPoint(-800, 40)
        << QByteArray(R"({"window_positions": {"x": [1, 1], "main_window": [-800, 40],)"
                      R"( "y": [2, 2]}, "z": 0})");
    QTest::newRow("new key appended last")
        << QByteArray(R"({"window_positions": {"help_dialog": [350, 250]}, "z": 0})")
        << "main_window" << QPoint(0, 0)
        << QByteArray(R"({"window_positions": {"help_dialog": [350, 250],)"
                      R"( "main_window": [0, 0]}, "z": 0})");
    // In the plain literal the backslashes belong to C++; in the raw strings they stay in the text
    // as JSON escapes. Both name the same key.
    QTest::newRow("any string is a window key")
        << QByteArray(R"({"window_positions": {}})") << "fenêtre \"1\"" << QPoint(7, -8)
        << QByteArray(R"({"window_positions": {"fenêtre \"1\"": [7, -8]}})");
}

void TestWindowPosition::store_records_position()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, key);
    QFETCH(QPoint, position);
    QFETCH(QByteArray, expected);
    Json object = parsed(settings);

    store_window_position(object, key.toStdString(), position);
    // The expected text is parsed and formatted as well, so its spacing does not matter.
    QCOMPARE(formatted(object), formatted(parsed(expected)));
}

void TestWindowPosition::store_rejects_and_leaves_settings_unchanged_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("message_parts");

    // A null is not taken for a missing member: storing creates window_positions when it is absent
    // but refuses to overwrite a value of another type.
    QTest::newRow("window_positions null") << QByteArray(R"({"window_positions": null, "a": 1})")
                                           << QStringList({"window_positions", "null"});
    QTest::newRow("window_positions an array") << QByteArray(R"({"window_positions": [], "a": 1})")
                                               << QStringList({"window_positions", "array"});
    QTest::newRow("window_positions a number")
        << QByteArray(R"({"window_positions": 5})") << QStringList({"window_positions"});
    QTest::newRow("window_positions a string")
        << QByteArray(R"({"window_positions": "x"})") << QStringList({"window_positions"});
    QTest::newRow("settings not an object") << QByteArray("null") << QStringList({"not an object"});
}

void TestWindowPosition::store_rejects_and_leaves_settings_unchanged()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, message_parts);
    Json object = parsed(settings);
    // Taken before the call, so that a store which altered the object before failing is caught by
    // the comparison below.
    const Json original = object;

    VERIFY_SETTINGS_ERROR(
        settings_error_of([&] { store_window_position(object, "main_window", QPoint(5, 6)); }),
        message_parts);
    QCOMPARE(formatted(object), formatted(original));
}

// QPoint belongs to Qt Core, so an application object without a GUI is enough and the test needs
// no display.
QTEST_GUILESS_MAIN(TestWindowPosition)
#include "tst_window_position.moc"
