// The main window's close handler, driven by real close events on a real
// window (offscreen), against settings files in temporary directories: what a
// close writes, the steps that fail and are reported as one line naming the
// file, and settings paths that are no regular file, each closed in a process
// of its own under a time limit so that a close that hangs fails the test.
#include "app/main_window.h"
#include "captured_messages.h"
#include "data_directory_fixture.h"
#include "file_helpers.h"
#include "json_helpers.h"
#include "platform/printable_path.h"
#include "settings/json_file.h"
#include "settings/settings_file.h"
#include "settings_fixtures.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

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

// Sends `window` a close event as the window system would and tells whether
// it came back accepted.
bool close_accepted(MainWindow& window)
{
    QCloseEvent event;
    event.ignore();
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

// What is at `path` itself, a symbolic link not followed: type and size.
QString entry_status(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("absent");
    return QStringLiteral("mode %1, size %2").arg(status.st_mode, 0, 8).arg(status.st_size);
}

constexpr int CLOSE_TIME_LIMIT_MS = 10000;
constexpr int MANY_MEMBERS_TIME_LIMIT_MS = 120000;

// Closes a main window over the settings file at `path` in a process of its
// own; false, with the reason logged, when the close did not end within
// `time_limit_ms` or did not come back accepted. `errors` receives what it
// wrote to standard error.
bool close_in_helper(const QString& path, QString& errors,
                     int time_limit_ms = CLOSE_TIME_LIMIT_MS)
{
    QTemporaryDir runtime_dir; // created 0700, as the runtime directory must be
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir.path());
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(CLOSE_HANDLER_HELPER), {path});
    if (!helper.waitForStarted()) {
        qWarning("cannot start the close handler helper");
        return false;
    }
    if (!helper.waitForFinished(time_limit_ms)) {
        helper.kill();
        helper.waitForFinished();
        qWarning("the close did not end within %d ms", time_limit_ms);
        return false;
    }
    errors = QString::fromUtf8(helper.readAllStandardError());
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        qWarning("the close handler helper ended with status %d: %s", helper.exitCode(),
                 qPrintable(errors));
        return false;
    }
    return true;
}

// A compact object of `count` members "k0000000": 0 and so on, with
// `inner` put in front as its first members.
QByteArray object_of_many_members(int count, const QByteArray& inner = {})
{
    QByteArray text = "{" + inner;
    text.reserve(text.size() + 14 * qsizetype(count) + 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 || !inner.isEmpty())
            text += ',';
        text += "\"k" + QByteArray::number(i).rightJustified(7, '0') + "\":0";
    }
    return text + '}';
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void close_records_position_data();
    void close_records_position();
    void failing_steps_leave_the_file_and_close_anyway_data();
    void failing_steps_leave_the_file_and_close_anyway();
    void no_regular_file_is_refused_within_a_time_limit_data();
    void no_regular_file_is_refused_within_a_time_limit();
    void objects_of_many_members_are_read_within_a_time_limit_data();
    void objects_of_many_members_are_read_within_a_time_limit();
    void failed_write_keeps_position_in_memory_only();
    void close_never_writes_what_it_would_not_read();
    void window_opens_without_a_position_of_its_own();

private:
    std::unique_ptr<QTemporaryDir> root_;
    QString dir_;
    QString path_;
};

void TestMainWindow::init()
{
    QVERIFY(make_data_directory(root_, dir_, path_));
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
        write_bytes(path_, before);
    MainWindow window(path_);
    window.move(-800, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The platform may adjust a requested position; what counts is pos().
    const QPoint position = window.pos();
    QCOMPARE(position.x() < 0, true);
    after.replace("@X@", QByteArray::number(position.x()))
        .replace("@Y@", QByteArray::number(position.y()));

    CapturedMessages messages;
    QVERIFY(close_accepted(window));
    QCOMPARE(messages.messages().size(), 0);
    // Compared line by line, so that a failure shows the line that differs.
    QCOMPARE(read_bytes(path_).split('\n'), after.split('\n'));
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestMainWindow::failing_steps_leave_the_file_and_close_anyway_data()
{
    QTest::addColumn<QString>("dir_name"); // of the directory that holds the file
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("cause");

    const QString plain = QStringLiteral("data");
    // A newline and another control character, which the message escapes.
    const QString unprintable = QStringLiteral("line\nbreak\u0001dir");
    QTest::newRow("not JSON") << plain << QByteArray("{\"use_single_language\": ")
                              << "ends before the JSON value is complete";
    QTest::newRow("byte-order mark") << plain << QByteArray("\xEF\xBB\xBF{}") << "byte-order mark";
    QTest::newRow("NUL byte and more after the value")
        << plain << QByteArray("{\"use_single_language\": false}\0 tail", 36)
        << "line 1, column 31: a NUL byte";
    QTest::newRow("window_positions null") << plain << QByteArray(R"({"window_positions": null})")
                                           << "window_positions is null, not an object";
    QTest::newRow("window_positions a number")
        << plain << QByteArray(R"({"window_positions": 7})") << "window_positions is number 7";
    QTest::newRow("not JSON, control characters in the path")
        << unprintable << QByteArray("{,}") << "line 1, column 2";
    QTest::newRow("window_positions null, control characters in the path")
        << unprintable << QByteArray(R"({"window_positions": null})") << "window_positions";
}

void TestMainWindow::failing_steps_leave_the_file_and_close_anyway()
{
    QFETCH(QString, dir_name);
    QFETCH(QByteArray, before);
    QFETCH(QString, cause);
    const QString dir = root_->filePath(dir_name);
    const QString path = dir + QStringLiteral("/setting.json");
    QVERIFY(QDir().mkpath(dir));
    write_bytes(path, before);
    MainWindow window(path);
    window.show();

    CapturedMessages messages;
    QVERIFY(close_accepted(window));
    QCOMPARE(read_bytes(path), before);
    QCOMPARE(entries_of(dir), QStringList({"setting.json"}));

    QCOMPARE(messages.messages().size(), 1);
    const CapturedMessage& message = messages.messages().front();
    QCOMPARE(message.type, QtWarningMsg);
    QCOMPARE(message.category, QByteArray("quintara"));
    const QString& text = message.text;
    QVERIFY2(text.startsWith(u"the main window's position was not saved: "), qPrintable(text));
    QVERIFY2(text.contains(printable_path(path)), qPrintable(text));
    QVERIFY2(text.contains(cause), qPrintable(text));
    for (const QChar c : text)
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F, qPrintable(text));
}

void TestMainWindow::no_regular_file_is_refused_within_a_time_limit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");

    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO, not a regular file";
    QTest::newRow("symbolic link to /dev/zero") << "/dev/zero"
                                                << "it is a character device";
    QTest::newRow("symbolic link to /dev/urandom") << "/dev/urandom"
                                                   << "it is a character device";
    QTest::newRow("directory") << "directory"
                               << "it is a directory, not a regular file";
    QTest::newRow("sparse file one byte above the limit")
        << "sparse " + QString::number(MAX_JSON_FILE_BYTES + 1) << "larger than 16 MiB";
    QTest::newRow("sparse file of 1 GiB")
        << "sparse " + QString::number(qint64(1) << 30) << "larger than 16 MiB";
}

void TestMainWindow::no_regular_file_is_refused_within_a_time_limit()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
    } else if (kind.startsWith(u'/')) {
        if (!QFileInfo(kind).exists())
            QSKIP(qPrintable(kind + " does not exist here"));
        QVERIFY(QFile::link(kind, path_));
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkpath(path_ + QStringLiteral("/inner")));
    } else {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kind.section(u' ', 1).toLongLong()));
    }
    const QString before = entry_status(path_);

    QString errors;
    QVERIFY(close_in_helper(path_, errors));
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("quintara: the main window's position was not "
                                              "saved: cannot read ") +
                               path_ + QStringLiteral(": ")),
             qPrintable(errors));
    QVERIFY2(errors.contains(cause), qPrintable(errors));
    QCOMPARE(entry_status(path_), before);
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestMainWindow::objects_of_many_members_are_read_within_a_time_limit_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("where"); // the object of many members: "" for the top level
    QTest::addColumn<QString>("cause"); // empty: the close saves

    // A reader that looked each member of an object up among all those
    // before it (to keep the last of a key given twice) takes time in the
    // square of the members: here many times MANY_MEMBERS_TIME_LIMIT_MS,
    // where a linear one takes a small part of it, so the limit tells the two
    // apart on a slow machine and under the sanitizers alike.
    constexpr int members = 600000;
    QTest::newRow("top-level members")
        << object_of_many_members(members, R"("use_single_language": false)") << ""
        << "";
    QTest::newRow("members of window_positions")
        << "{\"window_positions\": " + object_of_many_members(members) + "}"
        << "window_positions"
        << "";
    QTest::newRow("members, then text after the value") << object_of_many_members(members) + " x"
                                                        << ""
                                                        << "only white space may follow";
}

void TestMainWindow::objects_of_many_members_are_read_within_a_time_limit()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, where);
    QFETCH(QString, cause);
    QVERIFY(before.size() < MAX_JSON_FILE_BYTES);
    write_bytes(path_, before);

    QString errors;
    QVERIFY(close_in_helper(path_, errors, MANY_MEMBERS_TIME_LIMIT_MS));
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
    if (!cause.isEmpty()) {
        QCOMPARE(errors.count(u'\n'), 1);
        QVERIFY2(errors.contains(cause), qPrintable(errors));
        QCOMPARE(read_bytes(path_), before);
        return;
    }
    QCOMPARE(errors, QString());

    // The defaults' keys first, the file's own after them in file order; a
    // main_window missing from the file's window_positions comes last.
    const auto keys_of = [](const Json& object) {
        QStringList keys;
        for (const auto& [key, value] : object.items())
            keys.append(QString::fromStdString(key));
        return keys;
    };
    const Json file = parsed(before);
    QStringList file_keys;
    for (const auto& [key, value] : file.items())
        if (key != "use_single_language")
            file_keys.append(QString::fromStdString(key));
    const Json written = parsed(read_bytes(path_));
    const QStringList default_keys = keys_of(get_default_settings());
    if (where.isEmpty()) {
        QCOMPARE(keys_of(written), default_keys + file_keys);
        QCOMPARE(formatted(written.at("use_single_language")), QByteArray("false"));
        QCOMPARE(written.at("window_positions").size(), std::size_t(9));
    } else {
        QCOMPARE(keys_of(written), default_keys);
        QCOMPARE(keys_of(written.at("window_positions")),
                 keys_of(file.at("window_positions")) + QStringList{"main_window"});
    }
    QVERIFY(written.at("window_positions").at("main_window").is_array());
}

void TestMainWindow::failed_write_keeps_position_in_memory_only()
{
    // The settings operations never create the data directory.
    QVERIFY(QDir(dir_).removeRecursively());
    MainWindow window(path_);
    window.move(40, 50);
    window.show();

    CapturedMessages messages;
    QVERIFY(window.close());
    QCOMPARE(messages.messages().size(), 1);
    QVERIFY2(messages.messages().front().text.contains("cannot write " + path_),
             qPrintable(messages.messages().front().text));
    QVERIFY(!QFileInfo::exists(dir_));
    QCOMPARE(formatted(window.settings()["window_positions"]["main_window"]),
             formatted(parsed("[40, 50]")));
}

void TestMainWindow::close_never_writes_what_it_would_not_read()
{
    // Compact, well under the read limit; in the file form, one element per
    // line indented 42 spaces, above it.
    constexpr int levels = 20;
    constexpr int elements = 400000;
    QByteArray compact = "{\"a\": " + QByteArray(levels, '[');
    compact.reserve(compact.size() + 2 * elements + levels + 1);
    for (int i = 0; i < elements; ++i)
        compact += i == 0 ? "0" : ",0";
    compact += QByteArray(levels, ']') + '}';
    QVERIFY(compact.size() < MAX_JSON_FILE_BYTES);
    write_bytes(path_, compact);
    MainWindow window(path_);
    window.show();

    CapturedMessages messages;
    QVERIFY(close_accepted(window));
    QCOMPARE(read_bytes(path_), compact);
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
    QCOMPARE(messages.messages().size(), 1);
    const QString& text = messages.messages().front().text;
    QVERIFY2(text.startsWith(QStringLiteral("the main window's position was not saved: cannot "
                                            "write ") +
                             path_),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("16 MiB")), qPrintable(text));
    // What was loaded is what a close reads next time, unchanged.
    QVERIFY(json_file_exists(path_));
    QCOMPARE(formatted(read_json_file(path_)), formatted(parsed(compact)));
}

void TestMainWindow::window_opens_without_a_position_of_its_own()
{
    write_bytes(path_, defaults_with_main_window("700", "600"));
    MainWindow window(path_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.pos() != QPoint(700, 600));
    QVERIFY(window.windowTitle().isEmpty());
    QVERIFY(!window.centralWidget());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
