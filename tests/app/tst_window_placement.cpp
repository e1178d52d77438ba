// Tests of placing real offscreen windows: both moves of a restore, a restore
// that fails without moving or starting its timer, a window destroyed before
// the second move, and recording where a window stands.
#include "app/window_placement.h"
#include "json_helpers.h"
#include "settings/settings_file.h"
#include "settings_errors.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace quintara;

namespace {

// Where every window starts, and where "something else" puts it later; both
// differ from every target in the tables.
constexpr QPoint START{11, 13};
constexpr QPoint ELSEWHERE{21, 23};

// Gives pending zero-delay timers their turn.
void run_event_loop_passes()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void restore_moves_twice_to_target_data();
    void restore_moves_twice_to_target();
    void restore_that_fails_moves_nothing_data();
    void restore_that_fails_moves_nothing();
    void restore_overrides_a_move_on_a_shown_window();
    void restore_second_move_uses_numbers_read_at_the_call();
    void restore_leaves_a_destroyed_window_alone();
    void save_records_where_the_window_stands();
    void save_that_fails_leaves_settings_unchanged();
};

void TestWindowPlacement::restore_moves_twice_to_target_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QPoint>("target");

    QTest::newRow("recorded position")
        << QByteArray(R"({"window_positions": {"w": [-800, 40]}})") << QPoint(-800, 40);
    QTest::newRow("empty entry to the fallback")
        << QByteArray(R"({"window_positions": {"w": []}})") << QPoint(300, 200);
    QTest::newRow("no window_positions to the fallback") << QByteArray("{}") << QPoint(300, 200);
}

void TestWindowPlacement::restore_moves_twice_to_target()
{
    QFETCH(QByteArray, settings);
    QFETCH(QPoint, target);
    QWidget window;
    window.move(START);
    const Json object = parsed(settings);

    restore_window_position(window, object, "w");
    QCOMPARE(window.pos(), target);
    window.move(ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), target);
    QCOMPARE(formatted(object), formatted(parsed(settings)));
}

void TestWindowPlacement::restore_that_fails_moves_nothing_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message_part");

    QTest::newRow("one element") << QByteArray(R"({"window_positions": {"w": [500]}})")
                                 << "window_positions.w";
    QTest::newRow("window_positions null")
        << QByteArray(R"({"window_positions": null})") << "window_positions";
}

void TestWindowPlacement::restore_that_fails_moves_nothing()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, message_part);
    QWidget window;
    window.move(START);

    VERIFY_SETTINGS_ERROR(
        settings_error_of([&] { restore_window_position(window, parsed(settings), "w"); }),
        QStringList({message_part}));
    QCOMPARE(window.pos(), START);
    // No timer was started: a later move by something else stays.
    window.move(ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), ELSEWHERE);
}

void TestWindowPlacement::restore_overrides_a_move_on_a_shown_window()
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

void TestWindowPlacement::restore_second_move_uses_numbers_read_at_the_call()
{
    QWidget window;
    Settings settings = parsed(R"({"window_positions": {"w": [40, 50]}})");
    restore_window_position(window, settings, "w");
    settings["window_positions"]["w"] = {60, 70};
    window.move(ELSEWHERE);
    run_event_loop_passes();
    QCOMPARE(window.pos(), QPoint(40, 50));
}

void TestWindowPlacement::restore_leaves_a_destroyed_window_alone()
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

void TestWindowPlacement::save_records_where_the_window_stands()
{
    QWidget window;
    window.move(-800, 40);
    Settings settings = parsed(R"({"window_positions": {"main_window": null, "x": [1, 2]}})");
    save_window_position(window, settings, "main_window");
    QCOMPARE(
        formatted(settings),
        formatted(parsed(R"({"window_positions": {"main_window": [-800, 40], "x": [1, 2]}})")));
}

void TestWindowPlacement::save_that_fails_leaves_settings_unchanged()
{
    QWidget window;
    Settings settings = parsed(R"({"window_positions": 5})");
    VERIFY_SETTINGS_ERROR(
        settings_error_of([&] { save_window_position(window, settings, "main_window"); }),
        QStringList({"window_positions"}));
    QCOMPARE(formatted(settings), formatted(parsed(R"({"window_positions": 5})")));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
