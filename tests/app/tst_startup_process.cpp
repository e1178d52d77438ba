// The real Quintara executable, started from its bundle as separate
// processes with a temporary home: one copy at a time, five attempts three
// seconds apart, a killed copy never blocks the next, start-up failures as
// one line with status 2, the home directory, what stands at the data
// directory, a polite end on SIGTERM, SIGINT and SIGHUP, a file-size limit
// that fails the settings write instead of the process, a directory swapped
// between the close's check and its write, a standard error that nobody
// reads or that is closed, messages that stay one line and take
// QT_MESSAGE_PATTERN's form, a bundle under a path that is not UTF-8, the
// catalogues a running copy holds for its language, a toolkit that cannot
// start, a display that goes away, and a signal pipe that cannot be made.
#include "file_helpers.h"
#include "lock_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether process `pid` has handlers installed for SIGTERM, SIGINT and SIGHUP
// (the SigCgt mask in /proc/<pid>/status): from then on its main window
// exists and those signals close it politely.
bool catches_termination_signals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
        const quint64 wanted =
            (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
        return (mask & wanted) == wanted;
    }
    return false;
}

// The translation catalogues (.qm files) that process `pid` has mapped, as
// Qt maps each catalogue that it loads, for as long as the translator lives.
QStringList mapped_catalogues(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf(" /");
        if (path >= 0 && line.endsWith(".qm"))
            found.append(QFile::decodeName(line.mid(path + 1)));
    }
    found.removeDuplicates();
    found.sort();
    return found;
}

// How a copy is started beyond the common environment.
struct Launch {
    QString platform = QStringLiteral("offscreen");
    QString xdg_data_home;                                             // empty: <home>/data
    bool unset_xdg = false;                                            // leave XDG_DATA_HOME out
    std::vector<std::pair<QString, std::optional<QString>>> variables; // set (value) or unset
    QStringList wrapper; // program and arguments put in front of Quintara
    bool file_size_zero = false;
    bool broken_standard_error = false; // a pipe whose reading end is closed
    QList<int> closed_descriptors;      // closed before Quintara starts
    QString executable;                 // empty: the build's bundle
    QString working_dir;                // empty: the test's own
};

Launch on_platform(const QString& platform)
{
    Launch launch;
    launch.platform = platform;
    return launch;
}

} // namespace

class TestStartupProcess : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copies_started_together_let_exactly_one_through();
    void waiting_copy_never_creates_the_application();
    void killed_copy_does_not_block_the_next();
    void unusable_app_support_dir_fails_before_the_guard_data();
    void unusable_app_support_dir_fails_before_the_guard();
    void home_directory_data();
    void home_directory();
    void what_stands_at_the_data_directory_data();
    void what_stands_at_the_data_directory();
    void data_directory_replaced_while_a_copy_runs_data();
    void data_directory_replaced_while_a_copy_runs();
    void termination_signals_close_politely_data();
    void termination_signals_close_politely();
    void second_signal_ends_the_close_at_once();
    void waiting_copy_ends_at_once_on_a_signal();
    void file_size_limit_fails_the_write_not_the_process();
    void data_directory_swapped_between_check_and_write();
    void closed_standard_error_ends_nothing_data();
    void closed_standard_error_ends_nothing();
    void every_message_stays_one_line_data();
    void every_message_stays_one_line();
    void message_pattern_shapes_each_line_data();
    void message_pattern_shapes_each_line();
    void bundle_under_a_path_that_is_not_utf8_fails_before_the_guard();
    void running_copy_holds_the_catalogues_of_its_language_data();
    void running_copy_holds_the_catalogues_of_its_language();
    void toolkit_that_cannot_start_aborts_data();
    void toolkit_that_cannot_start_aborts();
    void display_gone_ends_with_status_1_and_saves_nothing();
    void signal_pipe_that_cannot_be_made_ends_with_status_2();

private:
    QProcess& start_copy(const Launch& launch = {});
    // Starts an X server of the test's own; its display (":N"), or empty.
    QString start_display_server();
    QString app_support_dir() const { return home_.path() + "/data/org.quintara.Quintara"; }
    QString settings_path() const { return app_support_dir() + "/setting.json"; }

    QTemporaryDir home_storage_; // holds a fresh home per test row
    QTemporaryDir runtime_;      // XDG_RUNTIME_DIR, so Qt has nothing to say about it
    QDir home_;
    std::vector<std::unique_ptr<QProcess>> copies_;
    QProcess tracer_;         // strace, for the tests that hold a copy up in a system call
    QProcess display_server_; // Xvfb, for the tests that need a real X server
};

void TestStartupProcess::init()
{
    static int round = 0;
    QVERIFY(home_storage_.isValid() && runtime_.isValid());
    QVERIFY(QFile::setPermissions(
        runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString path = home_storage_.filePath(QStringLiteral("home%1").arg(++round));
    QVERIFY(QDir().mkpath(path));
    home_.setPath(path);
}

void TestStartupProcess::cleanup()
{
    for (auto& copy : copies_) {
        copy->kill();
        copy->waitForFinished();
    }
    copies_.clear();
    tracer_.kill();
    tracer_.waitForFinished();
    display_server_.kill();
    display_server_.waitForFinished();
}

QProcess& TestStartupProcess::start_copy(const Launch& launch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    if (launch.unset_xdg)
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
    else
        environment.insert(QStringLiteral("XDG_DATA_HOME"), launch.xdg_data_home.isEmpty()
                                                                ? home_.path() + "/data"
                                                                : launch.xdg_data_home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), launch.platform);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.remove(QStringLiteral("LANGUAGE"));
    for (const auto& [name, value] : launch.variables) {
        if (value)
            environment.insert(name, *value);
        else
            environment.remove(name);
    }
    auto copy = std::make_unique<QProcess>();
    copy->setProcessEnvironment(environment);
    int broken_pipe[2] = {-1, -1};
    if (launch.broken_standard_error) {
        if (::pipe(broken_pipe) != 0)
            qFatal("cannot make a pipe");
        ::close(broken_pipe[0]);
    }
    copy->setChildProcessModifier([file_size_zero = launch.file_size_zero,
                                   error_fd = broken_pipe[1], closed = launch.closed_descriptors] {
        // A copy that aborts leaves no core file behind.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        if (file_size_zero) {
            const rlimit zero{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &zero);
        }
        if (error_fd >= 0)
            ::dup2(error_fd, STDERR_FILENO);
        for (const int fd : closed)
            ::close(fd);
    });
    QStringList arguments = launch.wrapper;
    arguments.append(launch.executable.isEmpty() ? QStringLiteral(QUINTARA_EXECUTABLE)
                                                 : launch.executable);
    if (!launch.working_dir.isEmpty())
        copy->setWorkingDirectory(launch.working_dir);
    const QString program = arguments.takeFirst();
    copy->start(program, arguments);
    if (!copy->waitForStarted())
        qFatal("cannot start %s", qPrintable(program));
    if (broken_pipe[1] >= 0)
        ::close(broken_pipe[1]);
    copies_.push_back(std::move(copy));
    return *copies_.back();
}

QString TestStartupProcess::start_display_server()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return {};
    // Xvfb picks a free display and writes its number to descriptor 3.
    const QString display_file = home_.path() + "/display";
    display_server_.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("exec \"$1\" -displayfd 3 -nolisten tcp -screen 0 "
                                          "800x600x24 3>\"$2\" 2>/dev/null"),
                           QStringLiteral("sh"), xvfb, display_file});
    if (!display_server_.waitForStarted())
        return {};
    QElapsedTimer timer;
    timer.start();
    while (!(QFile::exists(display_file) && read_bytes(display_file).endsWith('\n'))) {
        if (timer.elapsed() > 10000 || display_server_.state() != QProcess::Running)
            return {};
        QTest::qWait(20);
    }
    return u':' + QString::fromLatin1(read_bytes(display_file).trimmed());
}

void TestStartupProcess::copies_started_together_let_exactly_one_through()
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 4; ++i)
        start_copy();

    // Each waiting copy gives up 15 s after its first attempt, not 12.
    const auto running = [this] {
        return std::count_if(copies_.begin(), copies_.end(),
                             [](const auto& copy) { return copy->state() == QProcess::Running; });
    };
    while (running() > 1 && timer.elapsed() < 20000)
        QTest::qWait(50);
    QVERIFY2(timer.elapsed() < 19000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(running(), 1);

    QProcess* survivor = nullptr;
    for (auto& copy : copies_) {
        if (copy->state() == QProcess::Running) {
            survivor = copy.get();
            continue;
        }
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 1);
        QCOMPARE(copy->readAllStandardError(), QByteArray());
    }
    QVERIFY2(timer.elapsed() >= 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(survivor->state(), QProcess::Running);
    QCOMPARE(lock_holder_pid(app_support_dir()), survivor->processId());
}

void TestStartupProcess::waiting_copy_never_creates_the_application()
{
    QProcess& first = start_copy();
    QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(app_support_dir()), first.processId(), 5000);

    // Had the second copy created its application object, the missing
    // platform plugin would have aborted it with a message.
    QProcess& second = start_copy(on_platform(QStringLiteral("no-such-platform")));
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QVERIFY(QFileInfo(app_support_dir()).isDir());
    QCOMPARE(first.state(), QProcess::Running);
}

void TestStartupProcess::killed_copy_does_not_block_the_next()
{
    QProcess& first = start_copy();
    QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(app_support_dir()), first.processId(), 5000);
    first.kill(); // SIGKILL: no clean-up of any kind
    QVERIFY(first.waitForFinished());

    // A copy that failed its first attempt would wait 3 s before the next.
    QProcess& second = start_copy();
    QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(app_support_dir()), second.processId(), 2000);
    QCOMPARE(second.state(), QProcess::Running);
}

void TestStartupProcess::unusable_app_support_dir_fails_before_the_guard_data()
{
    QTest::addColumn<QString>("data_home"); // under the temporary home
    QTest::addColumn<QString>("printed");   // how the message prints it

    QTest::newRow("plain path") << "data"
                                << "data";
    // A control character in the path must not split the line.
    QTest::newRow("newline in the path") << "da\nta"
                                         << "da\\nta";
    QTest::newRow("tab and escape in the path") << "da\tt\x1b"
                                                << "da\\tt\\u001b";
}

void TestStartupProcess::unusable_app_support_dir_fails_before_the_guard()
{
    QFETCH(QString, data_home);
    QFETCH(QString, printed);

    const QString data_dir = home_.filePath(data_home);
    QVERIFY(QDir().mkpath(data_dir));
    write_bytes(data_dir + "/org.quintara.Quintara", "");

    QElapsedTimer timer;
    timer.start();
    Launch launch = on_platform(QStringLiteral("no-such-platform"));
    launch.xdg_data_home = data_dir;
    QProcess& copy = start_copy(launch);
    QVERIFY(copy.waitForFinished(10000));
    QVERIFY2(timer.elapsed() < 2500, "start-up waited for the guard");
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 2);
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.endsWith(u'\n'), qPrintable(message));
    QVERIFY2(message.startsWith(QStringLiteral("quintara: ")), qPrintable(message));
    QVERIFY2(message.contains(home_.path() + u'/' + printed + "/org.quintara.Quintara"),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Not a directory")), qPrintable(message));
    QVERIFY(QFileInfo(data_dir + "/org.quintara.Quintara").isFile());
}

void TestStartupProcess::home_directory_data()
{
    // Rows with a usable home as `nobody`, whose home in the user database is
    // /nonexistent: the data directory is then looked for there, and cannot
    // be made, which the message shows. Rows with bytes that are not UTF-8
    // set them through the shell, which passes bytes on unchanged.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<bool>("not_utf8"); // value: a name under the home, given a 0xFF byte
    QTest::addColumn<bool>("as_nobody");
    QTest::addColumn<QString>("message_part");

    const QString from_database = QStringLiteral("cannot create the application-data directory "
                                                 "/nonexistent/.local/share/org.quintara.Quintara");
    QTest::newRow("HOME unset") << "HOME" << std::optional<QString>() << false << true
                                << from_database;
    QTest::newRow("HOME empty") << "HOME" << std::optional<QString>("") << false << true
                                << from_database;
    QTest::newRow("HOME relative")
        << "HOME" << std::optional<QString>("home") << false << true << from_database;
    QTest::newRow("HOME not UTF-8")
        << "HOME" << std::optional<QString>("h") << true << false << "HOME is not valid UTF-8";
    QTest::newRow("XDG_DATA_HOME not UTF-8") << "XDG_DATA_HOME" << std::optional<QString>("d")
                                             << true << false << "XDG_DATA_HOME is not valid UTF-8";
}

void TestStartupProcess::home_directory()
{
    QFETCH(QString, variable);
    QFETCH(std::optional<QString>, value);
    QFETCH(bool, not_utf8);
    QFETCH(bool, as_nobody);
    QFETCH(QString, message_part);

    Launch launch;
    launch.unset_xdg = variable == u"HOME";
    if (as_nobody) {
        if (::geteuid() != 0)
            QSKIP("running as nobody needs root (setpriv)");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        if (QFileInfo::exists(QStringLiteral("/nonexistent")))
            QSKIP("/nonexistent exists, so nobody's home would be usable");
        launch.wrapper = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                                     QStringLiteral("--regid=nogroup"),
                                     QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }
    if (not_utf8) {
        // sh -c 'export VAR="value<0xFF>"; exec quintara'
        launch.wrapper = QStringList{QStringLiteral("/bin/sh"),
                                     QStringLiteral("-c"),
                                     QStringLiteral("export \"$1\"=\"$2$(printf '\\377')\"; "
                                                    "exec \"$3\""),
                                     QStringLiteral("sh"),
                                     variable,
                                     home_.filePath(*value)};
    } else {
        launch.variables.emplace_back(variable, value);
    }
    QProcess& copy = start_copy(launch);
    QVERIFY(copy.waitForFinished(10000));
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 2);
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.contains(message_part), qPrintable(message));
    // Nothing was made anywhere under the temporary home.
    QCOMPARE(QDir(home_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartupProcess::what_stands_at_the_data_directory_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("message_parts"); // empty: the copy starts

    QTest::newRow("dangling symbolic link at an old lock file")
        << "instance.lock -> nowhere" << QStringList();
    QTest::newRow("symbolic link to a directory at the data directory")
        << "data directory -> directory" << QStringList();
    QTest::newRow("dangling symbolic link at the data directory")
        << "data directory -> nowhere"
        << QStringList({"File exists", "it is a symbolic link to nothing"});
    QTest::newRow("symbolic link to a file at the data directory")
        << "data directory -> file"
        << QStringList({"it is a symbolic link to something that is not a directory"});
}

void TestStartupProcess::what_stands_at_the_data_directory()
{
    QFETCH(QString, what);
    QFETCH(QStringList, message_parts);

    QVERIFY(QDir().mkpath(home_.path() + "/data"));
    const QString target = home_.path() + "/target";
    if (what.startsWith(u"instance.lock")) {
        QVERIFY(QDir().mkpath(app_support_dir()));
        QVERIFY(QFile::link(target, app_support_dir() + "/instance.lock"));
    } else {
        if (what.endsWith(u"directory"))
            QVERIFY(QDir().mkpath(target));
        else if (what.endsWith(u"file"))
            write_bytes(target, "");
        QVERIFY(QFile::link(target, app_support_dir()));
    }

    QProcess& copy = start_copy();
    if (message_parts.isEmpty()) {
        // The lock is on the directory that the path names, through a link.
        const QString locked = what.endsWith(u"directory") ? target : app_support_dir();
        QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(locked), copy.processId(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);
        QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(copy.readAllStandardError(), QByteArray());
        QVERIFY(read_bytes(locked + "/setting.json").contains("\"main_window\""));
        if (what.endsWith(u"directory"))
            QVERIFY(QFileInfo(app_support_dir()).isSymLink());
        else
            QVERIFY(!QFileInfo::exists(target));
        return;
    }
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 2);
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.contains(app_support_dir()), qPrintable(message));
    for (const QString& part : message_parts)
        QVERIFY2(message.contains(part), qPrintable(message));
    // Nothing was created through the link.
    QVERIFY(!QFileInfo::exists(target) || QFileInfo(target).isFile());
}

void TestStartupProcess::data_directory_replaced_while_a_copy_runs_data()
{
    QTest::addColumn<bool>("deleted");              // else renamed away
    QTest::addColumn<QString>("then");              // what stands at the path afterwards
    QTest::addColumn<QStringList>("message_parts"); // empty: the first copy saves

    QTest::newRow("renamed away, another copy started")
        << false << "another copy"
        << QStringList{"was moved away while Quintara ran, and another copy holds the one there "
                       "now"};
    QTest::newRow("deleted, another copy started")
        << true << "another copy"
        << QStringList{"was deleted while Quintara ran, and another copy holds the one there now"};
    QTest::newRow("renamed away, an empty directory made")
        << false << "empty directory" << QStringList();
    QTest::newRow("deleted, nothing made")
        << true << "nothing"
        << QStringList{"was deleted while Quintara ran, and nothing that can be locked is there "
                       "now: cannot open the application-data directory",
                       "No such file or directory"};
}

void TestStartupProcess::data_directory_replaced_while_a_copy_runs()
{
    QFETCH(bool, deleted);
    QFETCH(QString, then);
    QFETCH(QStringList, message_parts);

    QProcess& first = start_copy();
    QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(app_support_dir()), first.processId(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(first.processId()), 10000);
    const QString moved = app_support_dir() + ".moved";
    if (deleted)
        QVERIFY(QDir(app_support_dir()).removeRecursively());
    else
        QVERIFY(QDir().rename(app_support_dir(), moved));

    // The lock went with the first copy's directory; a directory made at the
    // path afterwards is another one, free for a second copy to lock.
    QProcess* second = nullptr;
    if (then == u"another copy") {
        second = &start_copy();
        QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(app_support_dir()), second->processId(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(second->processId()), 10000);
    } else if (then == u"empty directory") {
        QVERIFY(QDir().mkpath(app_support_dir()));
    }
    if (!deleted)
        QCOMPARE(lock_holder_pid(moved), first.processId());

    // The first copy ends politely; it saves only into a directory it holds.
    QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    const QString message = QString::fromUtf8(first.readAllStandardError());
    QVERIFY(!QFileInfo::exists(moved + "/setting.json"));
    if (message_parts.isEmpty()) {
        QCOMPARE(message, QString());
        QVERIFY(read_bytes(settings_path()).contains("\"main_window\""));
    } else {
        QCOMPARE(message.count(u'\n'), 1);
        QVERIFY2(message.contains(QStringLiteral("position was not saved")), qPrintable(message));
        QVERIFY2(message.contains(app_support_dir()), qPrintable(message));
        for (const QString& part : message_parts)
            QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("replaced")), qPrintable(message));
        QVERIFY(!QFileInfo::exists(settings_path()));
    }

    if (second) {
        QCOMPARE(::kill(pid_t(second->processId()), SIGTERM), 0);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAllStandardError(), QByteArray());
        QVERIFY(read_bytes(settings_path()).contains("\"main_window\""));
    }
}

void TestStartupProcess::termination_signals_close_politely_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestStartupProcess::termination_signals_close_politely()
{
    QFETCH(int, signal_number);

    QProcess& copy = start_copy();
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);
    QVERIFY(!QFileInfo::exists(settings_path()));
    QCOMPARE(::kill(pid_t(copy.processId()), signal_number), 0);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    QCOMPARE(copy.readAllStandardError(), QByteArray());
    // The close handler ran: the file holds the window's position.
    const QByteArray written = read_bytes(settings_path());
    QVERIFY2(written.contains("\"window_positions\": {\n    \"main_window\": ["), written);
}

void TestStartupProcess::second_signal_ends_the_close_at_once()
{
    QProcess& copy = start_copy();
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);
    // Both are pending before the copy runs again: one starts the close, the
    // other ends the process with its default effect.
    QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
    QCOMPARE(::kill(pid_t(copy.processId()), SIGINT), 0);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    QVERIFY2(copy.exitCode() == SIGTERM || copy.exitCode() == SIGINT,
             qPrintable(QString::number(copy.exitCode())));
}

void TestStartupProcess::waiting_copy_ends_at_once_on_a_signal()
{
    QProcess& first = start_copy();
    QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(app_support_dir()), first.processId(), 10000);
    QProcess& second = start_copy();
    QTest::qWait(500); // in its first wait for the lock
    QVERIFY(!catches_termination_signals(second.processId()));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
    QVERIFY(second.waitForFinished(10000));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(second.exitStatus(), QProcess::CrashExit);
    QCOMPARE(second.exitCode(), int(SIGTERM));
    QCOMPARE(first.state(), QProcess::Running);
}

void TestStartupProcess::file_size_limit_fails_the_write_not_the_process()
{
    QVERIFY(QDir().mkpath(app_support_dir()));
    const QByteArray old_content = "{\n  \"use_single_language\": false\n}";
    write_bytes(settings_path(), old_content);

    Launch launch;
    launch.file_size_zero = true;
    QProcess& copy = start_copy(launch);
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);
    QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.contains(settings_path()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("File too large")), qPrintable(message));
    QCOMPARE(read_bytes(settings_path()), old_content);
}

// The close checks that this copy still holds the directory at the path and
// then writes; here the directory is swapped between the two. strace holds
// the first copy up after each system call that names the data directory,
// by path or by descriptor, so that the swap lands after the close's check
// (its stat of the path) and before its write. The write must go into the
// directory that this copy checked and holds, never into the one that
// another copy holds at the path by then.
void TestStartupProcess::data_directory_swapped_between_check_and_write()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    Launch first_launch;
    // LeakSanitizer, in a sanitizer build, cannot run in a traced process.
    first_launch.variables.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                                        qEnvironmentVariable("ASAN_OPTIONS") +
                                            QStringLiteral(":detect_leaks=0"));
    Launch second_launch;
    second_launch.xdg_data_home = home_.path() + "/other";
    const QString second_dir = home_.path() + "/other/org.quintara.Quintara";
    QProcess& first = start_copy(first_launch);
    QProcess& second = start_copy(second_launch);
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(first.processId()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(second.processId()), 10000);
    QCOMPARE(lock_holder_pid(app_support_dir()), first.processId());
    QCOMPARE(lock_holder_pid(second_dir), second.processId());

    const QString log_path = home_.path() + "/trace.log";
    tracer_.start(strace, {QStringLiteral("-p"), QString::number(first.processId()),
                           QStringLiteral("-o"), log_path, QStringLiteral("-P"), app_support_dir(),
                           QStringLiteral("-e"), QStringLiteral("inject=all:delay_exit=2000000")});
    QVERIFY(tracer_.waitForStarted());
    QByteArray tracer_errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (tracer_errors += tracer_.readAllStandardError()).contains("attached") ||
            tracer_.state() != QProcess::Running,
        10000);
    if (!tracer_errors.contains("attached"))
        QSKIP(qPrintable("strace cannot attach here: " + QString::fromLocal8Bit(tracer_errors)));

    QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
    const QByteArray checked = "(AT_FDCWD, \"" + QFile::encodeName(app_support_dir()) + "\", ";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log_path) && read_bytes(log_path).contains(checked),
                             20000);
    const QString moved = app_support_dir() + ".moved";
    QVERIFY(QDir().rename(app_support_dir(), moved));
    QVERIFY(QDir().rename(second_dir, app_support_dir()));
    QCOMPARE(lock_holder_pid(app_support_dir()), second.processId());
    QCOMPARE(lock_holder_pid(moved), first.processId());

    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(first.readAllStandardError(), QByteArray());
    QVERIFY2(!QFileInfo::exists(settings_path()), "written into the directory another copy holds");
    QVERIFY(read_bytes(moved + "/setting.json").contains("\"main_window\""));
    QCOMPARE(lock_holder_pid(app_support_dir()), second.processId());
}

void TestStartupProcess::closed_standard_error_ends_nothing_data()
{
    QTest::addColumn<bool>("close_warns");  // else Qt warns at start, without XDG_RUNTIME_DIR
    QTest::addColumn<QList<int>>("closed"); // descriptors closed; none: a broken pipe

    QTest::newRow("the close warns") << true << QList<int>();
    QTest::newRow("Qt warns at start") << false << QList<int>();
    // Under X, where the connection to the server is a descriptor that could
    // take the place of a closed one, and a diagnostic would then be written
    // into it.
    QTest::newRow("standard input and error closed, Qt warns at start")
        << false << QList<int>{0, 2};
    QTest::newRow("standard output and error closed, Qt warns at start")
        << false << QList<int>{1, 2};
    QTest::newRow("all three closed, the close warns") << true << QList<int>{0, 1, 2};
}

// With standard error a pipe that nobody reads, or closed (and then opened
// on /dev/null), every diagnostic is lost; the process goes on all the same,
// and ends with status 0.
void TestStartupProcess::closed_standard_error_ends_nothing()
{
    QFETCH(bool, close_warns);
    QFETCH(QList<int>, closed);
    const QByteArray unreadable = "{,}";
    Launch launch;
    launch.broken_standard_error = closed.isEmpty();
    launch.closed_descriptors = closed;
    if (!closed.isEmpty()) {
        const QString display = start_display_server();
        if (display.isEmpty())
            QSKIP("no X server of the test's own (Xvfb)");
        launch.platform = QStringLiteral("xcb");
        launch.variables.emplace_back(QStringLiteral("DISPLAY"), display);
        launch.variables.emplace_back(QStringLiteral("WAYLAND_DISPLAY"), std::nullopt);
    }
    if (close_warns) {
        QVERIFY(QDir().mkpath(app_support_dir()));
        write_bytes(settings_path(), unreadable);
    } else {
        launch.variables.emplace_back(QStringLiteral("XDG_RUNTIME_DIR"), std::nullopt);
    }
    QProcess& copy = start_copy(launch);
    QTRY_VERIFY_WITH_TIMEOUT(
        catches_termination_signals(copy.processId()) || copy.state() != QProcess::Running, 10000);
    QCOMPARE(copy.state(), QProcess::Running);
    for (const int fd : closed)
        QCOMPARE(
            QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(copy.processId()).arg(fd)),
            QStringLiteral("/dev/null"));
    QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    if (close_warns)
        QCOMPARE(read_bytes(settings_path()), unreadable);
    else
        QVERIFY(read_bytes(settings_path()).contains("\"main_window\""));
}

void TestStartupProcess::every_message_stays_one_line_data()
{
    QTest::addColumn<bool>("qt_message"); // Qt's own, else the close's

    QTest::newRow("Qt's warning about a runtime directory") << true;
    QTest::newRow("the close's warning") << false;
}

// A newline and an escape character in a path that a message repeats come
// out escaped: each message is one line, and no raw control character
// reaches the terminal, in Qt's own messages as in Quintara's.
void TestStartupProcess::every_message_stays_one_line()
{
    QFETCH(bool, qt_message);
    const QString odd_name = QStringLiteral("odd\n\x1b[31mname");
    const QString printed = QStringLiteral("odd\\n\\u001b[31mname");
    const QString odd_dir = home_.filePath(odd_name);
    QVERIFY(QDir().mkpath(odd_dir));
    Launch launch;
    if (qt_message) {
        // Qt names a runtime directory that others may read in its warning.
        QVERIFY(QFile::setPermissions(odd_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
        launch.variables.emplace_back(QStringLiteral("XDG_RUNTIME_DIR"), odd_dir);
    } else {
        launch.xdg_data_home = odd_dir;
        QVERIFY(QDir().mkpath(odd_dir + "/org.quintara.Quintara"));
        write_bytes(odd_dir + "/org.quintara.Quintara/setting.json", "{,}");
    }
    QProcess& copy = start_copy(launch);
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);
    QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    const QByteArray errors = copy.readAllStandardError();
    QVERIFY2(errors.endsWith('\n'), errors);
    for (const char c : errors)
        QVERIFY2(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f), errors);
    const QString text = QString::fromUtf8(errors);
    QVERIFY2(text.contains(home_.filePath(printed)), errors);
    if (!qt_message) {
        QCOMPARE(text.count(u'\n'), 1);
        QVERIFY2(text.startsWith(QStringLiteral("quintara: the main window's position was not "
                                                "saved: ")),
                 errors);
    }
}

void TestStartupProcess::message_pattern_shapes_each_line_data()
{
    QTest::addColumn<bool>("start_fails"); // else the close warns
    QTest::addColumn<QString>("line_start");

    QTest::newRow("the close's warning")
        << false << "[warning] quintara: the main window's position was not saved: ";
    QTest::newRow("a failed start") << true
                                    << "[critical] quintara: cannot create the application-data "
                                       "directory ";
}

// Quintara's diagnostics go through Qt's logging in the category "quintara",
// so QT_MESSAGE_PATTERN gives them its form.
void TestStartupProcess::message_pattern_shapes_each_line()
{
    QFETCH(bool, start_fails);
    QFETCH(QString, line_start);

    Launch launch;
    launch.variables.emplace_back(QStringLiteral("QT_MESSAGE_PATTERN"),
                                  QStringLiteral("[%{type}] %{category}: %{message}"));
    if (start_fails) {
        QVERIFY(QDir().mkpath(home_.path() + "/data"));
        write_bytes(app_support_dir(), "");
    } else {
        QVERIFY(QDir().mkpath(app_support_dir()));
        write_bytes(settings_path(), "{,}");
    }
    QProcess& copy = start_copy(launch);
    if (!start_fails) {
        QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);
        QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
    }
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), start_fails ? 2 : 0);
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.startsWith(line_start + app_support_dir()), qPrintable(message));
}

// The bundle is found through the executable's path; under a directory whose
// name is not UTF-8 that path cannot be kept exactly, and start-up ends
// before the guard, as with such a home directory.
void TestStartupProcess::bundle_under_a_path_that_is_not_utf8_fails_before_the_guard()
{
    const QString bundle = QDir::cleanPath(QStringLiteral(QUINTARA_EXECUTABLE "/../../.."));
    QVERIFY2(bundle.endsWith(QStringLiteral(".app")), qPrintable(bundle));
    const QString copies = home_.path() + ".bundles";
    QVERIFY(QDir().mkpath(copies));
    // sh -c 'copy the bundle under copies/b<0xFF>; exec its executable'
    Launch launch;
    launch.wrapper = QStringList{
        QStringLiteral("/bin/sh"),
        QStringLiteral("-c"),
        QStringLiteral("d=\"$1/b$(printf '\\377')\"; mkdir \"$d\" && cp -R \"$2\" \"$d/\" && "
                       "exec \"$d/%1/Contents/MacOS/Quintara\"")
            .arg(QFileInfo(bundle).fileName()),
        QStringLiteral("sh"),
        copies,
        bundle};
    QProcess& copy = start_copy(launch);
    QVERIFY(copy.waitForFinished(30000));
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 2);
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.startsWith(QStringLiteral("quintara: the path of Quintara's bundle is not "
                                               "valid UTF-8")),
             qPrintable(message));
    QVERIFY2(message.contains(copies), qPrintable(message));
    // Nothing was made anywhere under the temporary home.
    QCOMPARE(QDir(home_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartupProcess::running_copy_holds_the_catalogues_of_its_language_data()
{
    QTest::addColumn<std::optional<QString>>("language"); // LANGUAGE; unset: LC_ALL=ko_KR.UTF-8
    QTest::addColumn<QString>("catalogue_change");        // of the bundle's quintara_ja.qm
    QTest::addColumn<bool>("development_mode");           // run from outside a bundle
    QTest::addColumn<QString>("toolkit_code");            // of the qtbase catalogue
    QTest::addColumn<QString>("own_code");                // of Quintara's own; empty: none

    const auto row = [](const char* name, std::optional<QString> language, const char* change,
                        bool development, const char* toolkit, const char* own) {
        QTest::newRow(name) << language << QString::fromLatin1(change) << development
                            << QString::fromLatin1(toolkit) << QString::fromLatin1(own);
    };
    row("ja", QStringLiteral("ja"), "", false, "ja", "ja");
    row("ja_JP.UTF-8, a locale name with its codeset", QStringLiteral("ja_JP.UTF-8"), "", false,
        "ja", "ja");
    row("ko:ja, the first entry alone", QStringLiteral("ko:ja"), "", false, "ko", "ko");
    row("fr, no catalogue of Quintara's own", QStringLiteral("fr"), "", false, "fr", "");
    row("LANGUAGE unset: the system locale", std::nullopt, "", false, "ko", "ko");
    row("LANGUAGE empty: the system locale", QString(), "", false, "ko", "ko");
    row("catalogue of random bytes", QStringLiteral("ja"), "random", false, "ja", "");
    row("catalogue cut short", QStringLiteral("ja"), "truncated", false, "ja", "");
    row("empty catalogue", QStringLiteral("ja"), "empty", false, "ja", "");
    // Neither is opened, so a FIFO cannot hold start-up up.
    row("FIFO in the catalogue's place", QStringLiteral("ja"), "fifo", false, "ja", "");
    row("directory in the catalogue's place", QStringLiteral("ja"), "directory", false, "ja", "");
    row("development mode: Contents/Resources under the working directory", QStringLiteral("ja"),
        "", true, "ja", "ja");
}

// Qt maps each catalogue that a translator has loaded, so the running copy's
// /proc/<pid>/maps shows which ones it holds: the toolkit's from Qt's
// translations directory, and Quintara's own from the bundle's resources
// (or, outside a bundle, from Contents/Resources under the working
// directory). A catalogue that cannot be read is no catalogue, and the copy
// runs and ends as ever.
void TestStartupProcess::running_copy_holds_the_catalogues_of_its_language()
{
    QFETCH(std::optional<QString>, language);
    QFETCH(QString, catalogue_change);
    QFETCH(bool, development_mode);
    QFETCH(QString, toolkit_code);
    QFETCH(QString, own_code);

    const QString toolkit_catalogue =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" + toolkit_code + ".qm";
    if (!QFileInfo::exists(toolkit_catalogue))
        QSKIP(qPrintable(toolkit_catalogue + " is not installed"));

    // A copy of the bundle, whose catalogues the row may change.
    const QString bundle = QDir::cleanPath(QStringLiteral(QUINTARA_EXECUTABLE "/../../.."));
    const QString copies = home_.path() + ".bundles";
    QVERIFY(QDir().mkpath(copies));
    QProcess copying;
    copying.start(QStringLiteral("cp"), {QStringLiteral("-R"), bundle, copies});
    QVERIFY(copying.waitForFinished() && copying.exitCode() == 0);
    const QString contents = copies + u'/' + QFileInfo(bundle).fileName() + "/Contents";
    const QString catalogue = contents + "/Resources/quintara_ja.qm";
    const QByteArray good = read_bytes(catalogue);
    QVERIFY(!good.isEmpty());
    if (catalogue_change == u"random") {
        QByteArray noise(good.size(), '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 151 + 17) % 256);
        write_bytes(catalogue, noise);
    } else if (catalogue_change == u"truncated") {
        write_bytes(catalogue, good.left(good.size() / 2));
    } else if (catalogue_change == u"empty") {
        write_bytes(catalogue, "");
    } else if (catalogue_change == u"fifo") {
        QVERIFY(QFile::remove(catalogue));
        QCOMPARE(::mkfifo(QFile::encodeName(catalogue).constData(), 0600), 0);
    } else if (catalogue_change == u"directory") {
        QVERIFY(QFile::remove(catalogue));
        QVERIFY(QDir().mkpath(catalogue + "/inner"));
    }

    Launch launch;
    launch.executable = contents + "/MacOS/Quintara";
    QString resources = contents + "/Resources";
    if (development_mode) {
        // The executable alone, and a tree that mirrors the bundle's layout.
        const QString tree = copies + "/tree";
        QVERIFY(QDir().mkpath(tree + "/Contents/Resources"));
        QVERIFY(QFile::copy(launch.executable, copies + "/Quintara"));
        QVERIFY(QFile::copy(catalogue, tree + "/Contents/Resources/quintara_ja.qm"));
        QVERIFY(QDir(contents + "/..").removeRecursively());
        launch.executable = copies + "/Quintara";
        launch.working_dir = tree;
        resources = tree + "/Contents/Resources";
    }
    launch.variables.emplace_back(QStringLiteral("LANGUAGE"), language);
    launch.variables.emplace_back(QStringLiteral("LC_ALL"), QStringLiteral("ko_KR.UTF-8"));
    QProcess& copy = start_copy(launch);
    QTRY_VERIFY_WITH_TIMEOUT(catches_termination_signals(copy.processId()), 10000);

    QStringList expected{toolkit_catalogue};
    QCOMPARE(copy.state(), QProcess::Running);
    if (!own_code.isEmpty())
        expected.append(resources + "/quintara_" + own_code + ".qm");
    expected.sort();
    QCOMPARE(mapped_catalogues(copy.processId()), expected);

    QCOMPARE(::kill(pid_t(copy.processId()), SIGTERM), 0);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 0);
    QCOMPARE(copy.readAllStandardError(), QByteArray());
}

void TestStartupProcess::toolkit_that_cannot_start_aborts_data()
{
    QTest::addColumn<QString>("platform");

    QTest::newRow("no such platform plugin") << "no-such-platform";
    QTest::newRow("no display to reach") << "xcb";
}

// Past the guard, a toolkit that cannot load its platform plugin or reach
// its display aborts the process with its own message (a shell shows 134);
// no window existed, so nothing is saved.
void TestStartupProcess::toolkit_that_cannot_start_aborts()
{
    QFETCH(QString, platform);

    Launch launch = on_platform(platform);
    launch.variables.emplace_back(QStringLiteral("DISPLAY"), std::nullopt);
    launch.variables.emplace_back(QStringLiteral("WAYLAND_DISPLAY"), std::nullopt);
    QProcess& copy = start_copy(launch);
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    QCOMPARE(copy.exitCode(), int(SIGABRT));
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QVERIFY2(message.contains(QStringLiteral("no Qt platform plugin could be initialized")),
             qPrintable(message));
    QVERIFY2(message.endsWith(u'\n'), qPrintable(message));
    QVERIFY(QFileInfo(app_support_dir()).isDir());
    QVERIFY(!QFileInfo::exists(settings_path()));
}

// Under a real X server that then ends, the copy's connection breaks while
// its window is open: Qt says so and ends the process with status 1, and
// the close handler never runs.
void TestStartupProcess::display_gone_ends_with_status_1_and_saves_nothing()
{
    const QString display = start_display_server();
    if (display.isEmpty())
        QSKIP("no X server of the test's own (Xvfb)");

    Launch launch = on_platform(QStringLiteral("xcb"));
    launch.variables.emplace_back(QStringLiteral("DISPLAY"), display);
    launch.variables.emplace_back(QStringLiteral("WAYLAND_DISPLAY"), std::nullopt);
    QProcess& copy = start_copy(launch);
    QTRY_VERIFY_WITH_TIMEOUT(
        catches_termination_signals(copy.processId()) || copy.state() != QProcess::Running, 10000);
    QCOMPARE(copy.state(), QProcess::Running);
    QTest::qWait(200); // the window is mapped

    display_server_.terminate();
    QVERIFY(display_server_.waitForFinished(10000));
    QVERIFY(copy.waitForFinished(10000));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 1);
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    QVERIFY2(message.contains(QStringLiteral("X11 connection broke")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(settings_path()));
}

// strace makes the copy's one pipe2, the signal pipe's, fail as it would
// with every descriptor in use.
void TestStartupProcess::signal_pipe_that_cannot_be_made_ends_with_status_2()
{
#ifdef QUINTARA_SANITIZED_BUILD
    QSKIP("the sanitizers make pipes of their own, which would fail as well");
#endif
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    Launch launch;
    // LeakSanitizer, in a sanitizer build, cannot run in a traced process.
    launch.variables.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                                  qEnvironmentVariable("ASAN_OPTIONS") +
                                      QStringLiteral(":detect_leaks=0"));
    launch.wrapper = QStringList{strace,
                                 QStringLiteral("-f"),
                                 QStringLiteral("-o"),
                                 QStringLiteral("/dev/null"),
                                 QStringLiteral("-e"),
                                 QStringLiteral("trace=pipe2"),
                                 QStringLiteral("-e"),
                                 QStringLiteral("inject=pipe2:error=EMFILE"),
                                 QStringLiteral("--")};
    QProcess& copy = start_copy(launch);
    QVERIFY(copy.waitForFinished(20000));
    const QString message = QString::fromUtf8(copy.readAllStandardError());
    if (message.startsWith(QStringLiteral("strace: ")))
        QSKIP(qPrintable("strace cannot trace here: " + message));
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 2);
    QCOMPARE(message, QStringLiteral("quintara: cannot create the signal pipe: ") +
                          QString::fromUtf8(strerror(EMFILE)) + u'\n');
    QVERIFY(!QFileInfo::exists(settings_path()));
}

QTEST_GUILESS_MAIN(TestStartupProcess)
#include "tst_startup_process.moc"
