// The process's signals in this process: SIGTERM, SIGINT and SIGHUP arrive
// through the event loop once each object's life, an ignored signal stays
// ignored, dispositions come back afterwards; SIGXFSZ makes a write fail
// with EFBIG and SIGPIPE one with EPIPE, and programs started from here still
// get the default for both.
#include "platform/process_signals.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quintara;

class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void signal_reaches_the_event_loop_data();
    void signal_reaches_the_event_loop();
    void ignored_signal_stays_ignored();
    void pipe_ends_are_close_on_exec_and_non_blocking();
    void dispositions_come_back_afterwards();
    void file_size_limit_fails_the_write();
    void write_to_a_pipe_nobody_reads_fails();
    void started_programs_keep_the_default_write_signals_data();
    void started_programs_keep_the_default_write_signals();
};

namespace {

enum class Disposition { Default, Ignored, Handled };

Disposition disposition(int signal_number)
{
    struct sigaction action {};
    ::sigaction(signal_number, nullptr, &action);
    if (action.sa_handler == SIG_DFL)
        return Disposition::Default;
    return action.sa_handler == SIG_IGN ? Disposition::Ignored : Disposition::Handled;
}

// The descriptors of this process that are pipes.
QList<int> pipe_descriptors()
{
    QList<int> found;
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
            found.append(fd);
    }
    return found;
}

} // namespace

void TestTerminationSignals::signal_reaches_the_event_loop_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTerminationSignals::signal_reaches_the_event_loop()
{
    QFETCH(int, signal_number);

    QList<int> received;
    TerminationSignals signals_([&received](int number) { received.append(number); });
    QCOMPARE(::raise(signal_number), 0);
    // Not from inside the handler: only once the event loop runs.
    QVERIFY(received.isEmpty());
    QTRY_COMPARE(received, QList<int>{signal_number});
}

void TestTerminationSignals::ignored_signal_stays_ignored()
{
    std::signal(SIGHUP, SIG_IGN);
    {
        QList<int> received;
        TerminationSignals signals_([&received](int number) { received.append(number); });
        QCOMPARE(disposition(SIGHUP), Disposition::Ignored);
        QCOMPARE(::raise(SIGHUP), 0);
        QTest::qWait(100);
        QVERIFY(received.isEmpty());
    }
    QCOMPARE(disposition(SIGHUP), Disposition::Ignored);
    std::signal(SIGHUP, SIG_DFL);
}

void TestTerminationSignals::pipe_ends_are_close_on_exec_and_non_blocking()
{
    const QList<int> before = pipe_descriptors();
    TerminationSignals signals_([](int) {});
    QList<int> ends = pipe_descriptors();
    ends.removeIf([&before](int fd) { return before.contains(fd); });
    QCOMPARE(ends.size(), 2);
    for (const int fd : ends) {
        QVERIFY(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        QVERIFY(::fcntl(fd, F_GETFL) & O_NONBLOCK);
    }
}

void TestTerminationSignals::dispositions_come_back_afterwards()
{
    // QTest has handlers of its own for some of them; those come back.
    std::signal(SIGHUP, SIG_DFL);
    struct sigaction before[3]{};
    const int numbers[3] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i)
        ::sigaction(numbers[i], nullptr, &before[i]);
    {
        TerminationSignals signals_([](int) {});
        for (const int number : numbers) {
            struct sigaction now {};
            ::sigaction(number, nullptr, &now);
            QVERIFY(now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
            QVERIFY(std::none_of(std::begin(before), std::end(before), [&](const auto& old) {
                return old.sa_handler == now.sa_handler;
            }));
        }
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction after {};
        ::sigaction(numbers[i], nullptr, &after);
        QCOMPARE(reinterpret_cast<void*>(after.sa_handler),
                 reinterpret_cast<void*>(before[i].sa_handler));
    }
}

void TestTerminationSignals::file_size_limit_fails_the_write()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    survive_failed_writes();

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int fd = ::open(QFile::encodeName(dir.filePath("big")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Writes up to the limit may land (Linux writes short), the first one
    // beyond it fails; the process is still here to see it.
    qint64 written = 0;
    ssize_t result = 0;
    int error = 0;
    for (int i = 0; i < 4 && result >= 0; ++i) {
        result = ::write(fd, "12345678", 8);
        if (result >= 0)
            written += result;
        else
            error = errno;
    }
    ::close(fd);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    QVERIFY(written <= 4);
    QCOMPARE(result, ssize_t(-1));
    QCOMPARE(error, EFBIG);
}

void TestTerminationSignals::write_to_a_pipe_nobody_reads_fails()
{
    survive_failed_writes();
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    const ssize_t result = ::write(ends[1], "x", 1);
    const int error = errno;
    ::close(ends[1]);
    QCOMPARE(result, ssize_t(-1));
    QCOMPARE(error, EPIPE);
}

void TestTerminationSignals::started_programs_keep_the_default_write_signals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signal_number");

    QTest::newRow("SIGXFSZ") << "(ulimit -f 0; echo x > file); echo $?" << int(SIGXFSZ);
    // The reader is gone before the writer writes, which only then ends.
    QTest::newRow("SIGPIPE") << "((sleep 0.2; echo x); echo $? > status) | true; cat status"
                             << int(SIGPIPE);
}

void TestTerminationSignals::started_programs_keep_the_default_write_signals()
{
    QFETCH(QString, command);
    QFETCH(int, signal_number);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    survive_failed_writes();

    // A shell that writes past its limit, or into a pipe nobody reads, dies of
    // the signal (status 128 + its number as the outer shell reports it) only
    // if the signal was not ignored here.
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray::number(128 + signal_number));
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
