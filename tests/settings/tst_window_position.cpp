// Tests of window-position memory on real offscreen windows: every accepted
// and rejected entry shape, both moves of a restore, a window destroyed before
// the second move, and recording positions in a settings object.
#include "settings/json_text.h"
#include "settings/settings_file.h"
#include "settings/window_position.h"
#include "test_support.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

using namespace quintara;

namespace {

// Where every window starts, and where "something else" puts it later; both
// differ from every target in the tables.
constexpr QPoint START{11, 13};
constexpr QPoint ELSEWHERE{21, 23};

Settings parsed(const QByteArray& text)
{
    return parse_json_text(std::string_view(text.constData(), std::size_t(text.size())),
                           QStringLiteral("test value"));
}

QByteArray formatted(const Settings& value)
{
    return QByteArray::fromStdString(format_json_text(value, QStringLiteral("test value")));
}

// Gives pending zero-delay timers their turn.
void run_event_loop_passes()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

} // namespace

class TestWindowPosition : public QObject {
    Q_OBJECT

private slots:
    void restore_moves_twice_to_target_data();
    void restore_moves_twice_to_target();
    void restore_rejects_without_moving_data();
    void restore_rejects_without_moving();
    void restore_uses_defaults_from_load();
    void restore_overrides_a_move_on_a_shown_window();
    void restore_second_move_uses_numbers_read_at_the_call();
    void restore_leaves_a_destroyed_window_alone();

    void save_records_position_data();
    void save_records_position();
    void save_rejects_and_leaves_settings_unchanged_data();
    void save_rejects_and_leaves_settings_unchanged();
    void close_sequence_records_main_window_in_file();
};

void TestWindowPosition::restore_moves_twice_to_target_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPoint>("target");

    const QPoint fallback(300, 200);
    const auto entry = [](const QByteArray& value) {
        return "{\"window_positions\": {\"other\": [1, 2], \"w\": " + value + "}}";
    };
    QTest::newRow("[] to the fallback") << entry("[]") << "w" << fallback;
    QTest::newRow("null to the fallback") << entry("null") << "w" << fallback;
    QTest::newRow("false to the fallback") << entry("false") << "w" << fallback;
    QTest::newRow("0 to the fallback") << entry("0") << "w" << fallback;
    QTest::newRow("0.0 to the fallback") << entry("0.0") << "w" << fallback;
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
    QTest::newRow("fractions rounded, halves away from zero")
        << entry("[300.5, -199.5]") << "w" << QPoint(301, -200);
    QTest::newRow("fractions rounded to nearest")
        << entry("[10.4, -10.6]") << "w" << QPoint(10, -11);
    QTest::newRow("exponents") << entry("[1e2, 2.5E1]") << "w" << QPoint(100, 25);
    QTest::newRow("limits of the coordinate range")
        << entry("[2147483647, -2147483648]") << "w" << QPoint(2147483647, -2147483648);
    QTest::newRow("fraction rounding onto the range limit")
        << entry("[2147483646.6, -2147483647.9]") << "w" << QPoint(2147483647, -2147483648);
}

void TestWindowPosition::restore_moves_twice_to_target()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, key);
    QFETCH(QPoint, target);
    QWidget window;
    window.move(START);
    const Settings object = parsed(settings);
    const Settings original = object;

    restore_window_position(window, object, key.toStdString());
    QCOMPARE(window.pos(), target);
    window.move(ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), target);
    QCOMPARE(formatted(object), formatted(original));
}

void TestWindowPosition::restore_rejects_without_moving_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("message_parts");

    const auto entry = [](const QByteArray& value) {
        return "{\"window_positions\": {\"w\": " + value + "}}";
    };
    const auto row = [](const char* name, const QByteArray& settings, QStringList parts) {
        QTest::newRow(name) << settings << parts;
    };
    row("settings not an object", "[1, 2]", {"not an object"});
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
    row("unsigned beyond int", entry("[18446744073709551615, 0]"), {"window_positions.w[0]"});
    row("exponent beyond int", entry("[0, 1e10]"), {"window_positions.w[1]", "range"});
    row("fraction rounding past int", entry("[2147483647.5, 0]"), {"window_positions.w[0]"});
}

void TestWindowPosition::restore_rejects_without_moving()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, message_parts);
    QWidget window;
    window.move(START);
    const Settings object = parsed(settings);

    VERIFY_SETTINGS_ERROR(settings_error_of([&] { restore_window_position(window, object, "w"); }),
                          message_parts);
    QCOMPARE(window.pos(), START);
    // No timer was started: a later move by something else stays.
    window.move(ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), ELSEWHERE);
}

void TestWindowPosition::restore_uses_defaults_from_load()
{
    QWidget window;
    restore_window_position(window, load_settings(), "help_dialog");
    QCOMPARE(window.pos(), QPoint(350, 250));

    // A window_positions object read from a file replaces the defaults whole.
    const QString path = settings_file_path();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    write_bytes(path, R"({"window_positions": {"main_window": [1, 2]}})");
    restore_window_position(window, load_settings(), "help_dialog");
    QCOMPARE(window.pos(), QPoint(300, 200));
    QVERIFY(QFile::remove(path));
    run_event_loop_passes();
}

void TestWindowPosition::restore_overrides_a_move_on_a_shown_window()
{
    QWidget window;
    window.resize(200, 100);
    window.move(START);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A target on the offscreen screen: the platform shifts windows placed
    // off it by their frame margin once shown.
    restore_window_position(window, parsed(R"({"window_positions": {"w": [500, 400]}})"), "w");
    QCOMPARE(window.pos(), QPoint(500, 400));
    window.move(ELSEWHERE);
    QCOMPARE(window.pos(), ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), QPoint(500, 400));
}

void TestWindowPosition::restore_second_move_uses_numbers_read_at_the_call()
{
    QWidget window;
    Settings settings = parsed(R"({"window_positions": {"w": [40, 50]}})");
    restore_window_position(window, settings, "w");
    settings["window_positions"]["w"] = {60, 70};
    window.move(ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), QPoint(40, 50));
}

void TestWindowPosition::restore_leaves_a_destroyed_window_alone()
{
    // Under AddressSanitizer a second move on the freed window would abort.
    auto window = std::make_unique<QWidget>();
    QPointer<QWidget> watch = window.get();
    restore_window_position(*window, parsed(R"({"window_positions": {"w": [40, 50]}})"), "w");
    window.reset();
    QVERIFY(watch.isNull());
    run_event_loop_passes();

    // A window alive at the same time keeps its own pending move.
    QWidget survivor;
    auto doomed = std::make_unique<QWidget>();
    restore_window_position(survivor, get_default_settings(), "input_dialog");
    restore_window_position(*doomed, get_default_settings(), "help_dialog");
    survivor.move(ELSEWHERE);
    doomed.reset();
    run_event_loop_passes();
    QCOMPARE(survivor.pos(), QPoint(360, 290));
}

void TestWindowPosition::save_records_position_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("window_positions missing: appended last")
        << QByteArray(R"({"a": 1, "b": {}})") << "main_window" << QPoint(5, 6)
        << QByteArray(R"({"a": 1, "b": {}, "window_positions": {"main_window": [5, 6]}})");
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
    QTest::newRow("any string is a window key")
        << QByteArray(R"({"window_positions": {}})") << "fenêtre \"1\"" << QPoint(7, -8)
        << QByteArray(R"({"window_positions": {"fenêtre \"1\"": [7, -8]}})");
}

void TestWindowPosition::save_records_position()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, key);
    QFETCH(QPoint, position);
    QFETCH(QByteArray, expected);
    QWidget window;
    window.move(position);
    Settings object = parsed(settings);

    save_window_position(window, object, key.toStdString());
    QCOMPARE(formatted(object), formatted(parsed(expected)));
}

void TestWindowPosition::save_rejects_and_leaves_settings_unchanged_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("message_parts");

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

void TestWindowPosition::save_rejects_and_leaves_settings_unchanged()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, message_parts);
    QWidget window;
    window.move(START);
    Settings object = parsed(settings);
    const Settings original = object;

    VERIFY_SETTINGS_ERROR(
        settings_error_of([&] { save_window_position(window, object, "main_window"); }),
        message_parts);
    QCOMPARE(formatted(object), formatted(original));
}

void TestWindowPosition::close_sequence_records_main_window_in_file()
{
    const QString path = settings_file_path();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    QWidget window;
    window.move(-800, 40);

    Settings settings = load_settings();
    save_window_position(window, settings, "main_window");
    save_settings(settings);

    Settings expected = get_default_settings();
    expected["window_positions"]["main_window"] = {-800, 40};
    QCOMPARE(read_bytes(path), formatted(expected));
    QVERIFY(read_bytes(path).contains("\"main_window\": [\n      -800,\n      40\n    ],"));
    QVERIFY(QFile::remove(path));
}

SETTINGS_TEST_MAIN(TestWindowPosition)
#include "tst_window_position.moc"
