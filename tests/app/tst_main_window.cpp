// The main window's close handler, driven by real close events on a real
// window (offscreen), against a settings file in a temporary data directory.
#include "app/main_window.h"
#include "platform/locations.h"
#include "settings/settings_file.h"
#include "test_support.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <sstream>

using namespace quintara;

namespace {

// The defaults in the file form, with main_window at (x, y).
QByteArray defaults_with_main_window(const QByteArray& x, const QByteArray& y)
{
    QByteArray text = fixture("defaults.json");
    const QByteArray default_entry = "\"main_window\": [\n      300,\n      200\n    ]";
    Q_ASSERT(text.contains(default_entry));
    return text.replace(default_entry,
                        "\"main_window\": [\n      " + x + ",\n      " + y + "\n    ]");
}

// Collects what is written to std::cerr while it exists.
class CapturedStderr {
public:
    CapturedStderr()
        : old_(std::cerr.rdbuf(captured_.rdbuf()))
    {
    }
    ~CapturedStderr() { std::cerr.rdbuf(old_); }
    QString text() const { return QString::fromStdString(captured_.str()); }

private:
    std::ostringstream captured_;
    std::streambuf* old_;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void close_records_position_data();
    void close_records_position();
    void failing_steps_leave_the_file_and_close_anyway_data();
    void failing_steps_leave_the_file_and_close_anyway();
    void failed_write_keeps_position_in_memory_only();
    void window_opens_without_a_position_of_its_own();
};

void TestMainWindow::init()
{
    QDir(app_support_dir()).removeRecursively();
    QVERIFY(QDir().mkpath(app_support_dir()));
}

void TestMainWindow::close_records_position_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");  // @X@ and @Y@ stand for the window's position

    QTest::newRow("no file: all defaults")
        << QByteArray() << defaults_with_main_window("@X@", "@Y@");
    QTest::newRow("file form re-saved with the new position")
        << defaults_with_main_window("1", "2") << defaults_with_main_window("@X@", "@Y@");
    QTest::newRow("main_window missing: appended last, unknown keys kept")
        << QByteArray(R"({"extra": [1], "window_positions": {"help_dialog": [5, 6]}})")
        << QByteArray("{\n"
                      "  \"same_person_threshold\": \"middle\",\n"
                      "  \"len_factor_level\": \"middle\",\n"
                      "  \"segment_length_level\": \"middle\",\n"
                      "  \"use_priority_words\": false,\n"
                      "  \"split_long_sentences\": false,\n"
                      "  \"use_single_language\": true,\n"
                      "  \"window_positions\": {\n"
                      "    \"help_dialog\": [\n      5,\n      6\n    ],\n"
                      "    \"main_window\": [\n      @X@,\n      @Y@\n    ]\n"
                      "  },\n"
                      "  \"extra\": [\n    1\n  ]\n"
                      "}");
}

void TestMainWindow::close_records_position()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    if (!before.isEmpty())
        write_bytes(settings_file_path(), before);
    MainWindow window;
    window.move(-800, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The platform may adjust a requested position; what counts is pos().
    const QPoint position = window.pos();
    QCOMPARE(position.x() < 0, true);
    after.replace("@X@", QByteArray::number(position.x()))
        .replace("@Y@", QByteArray::number(position.y()));

    CapturedStderr errors;
    QCloseEvent event;
    event.ignore();
    QCoreApplication::sendEvent(&window, &event);
    QVERIFY(event.isAccepted());
    QCOMPARE(errors.text(), QString());
    // Compared line by line, so that a failure shows the line that differs.
    QCOMPARE(read_bytes(settings_file_path()).split('\n'), after.split('\n'));
}

void TestMainWindow::failing_steps_leave_the_file_and_close_anyway_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("cause");

    QTest::newRow("not JSON") << QByteArray("{\"use_single_language\": ") << "";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << "";
    QTest::newRow("window_positions null")
        << QByteArray(R"({"window_positions": null})") << "window_positions";
    QTest::newRow("window_positions a number")
        << QByteArray(R"({"window_positions": 7})") << "window_positions";
}

void TestMainWindow::failing_steps_leave_the_file_and_close_anyway()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, cause);

    write_bytes(settings_file_path(), before);
    MainWindow window;
    window.show();

    CapturedStderr errors;
    QCloseEvent event;
    event.ignore();
    QCoreApplication::sendEvent(&window, &event);
    QVERIFY(event.isAccepted());
    QCOMPARE(read_bytes(settings_file_path()), before);
    const QString message = errors.text();
    QCOMPARE(message.count(u'\n'), 1);
    if (cause.isEmpty())
        QVERIFY2(message.contains(settings_file_path()), qPrintable(message));
    else
        QVERIFY2(message.contains(cause), qPrintable(message));
}

void TestMainWindow::failed_write_keeps_position_in_memory_only()
{
    // The settings operations never create the data directory.
    QVERIFY(QDir(app_support_dir()).removeRecursively());
    MainWindow window;
    window.move(40, 50);
    window.show();

    CapturedStderr errors;
    QVERIFY(window.close());
    QCOMPARE(errors.text().count(u'\n'), 1);
    QVERIFY(!QFileInfo::exists(settings_file_path()));
    QVERIFY(window.settings["window_positions"]["main_window"] == Settings::parse("[40, 50]"));
}

void TestMainWindow::window_opens_without_a_position_of_its_own()
{
    write_bytes(settings_file_path(), defaults_with_main_window("700", "600"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.pos() != QPoint(700, 600));
    QVERIFY(window.windowTitle().isEmpty());
    QVERIFY(!window.centralWidget());
}

SETTINGS_TEST_MAIN(TestMainWindow)

#include "tst_main_window.moc"
