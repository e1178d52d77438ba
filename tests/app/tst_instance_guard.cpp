// The instance guard between real processes: busy is told apart from other
// failures, waits follow every failed attempt, no child inherits the lock,
// the lock goes by the directory itself, not by a file in it, and a symbolic
// link to a directory locks the directory it names.
#include "app/instance_guard.h"
#include "app/startup_error.h"
#include "lock_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quintara;

using namespace std::chrono_literals;

// Tests the guard on a data directory by taking it in this process while other processes hold,
// release or might inherit the same lock. What the guard reports is checked against
// lock_holder_pid, which reads the kernel's own list and so gives an independent view of who holds
// the lock. init gives each test, and each data row, a new directory under the shared dir_, and
// cleanup ends the outside holder. Tests that need a busy lock call hold_lock_elsewhere first,
// which returns once the lock is seen to be held.
class TestInstanceGuard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void free_lock_is_taken_and_released();
    void lock_held_by_another_process_is_busy();
    void every_failed_attempt_is_followed_by_a_wait();
    void lock_released_while_waiting_is_taken();
    void failures_other_than_busy_data();
    void failures_other_than_busy();
    void child_processes_do_not_inherit_the_lock();
    void lock_moves_with_the_directory_and_leaves_no_file();
    void symbolic_link_to_a_directory_locks_that_directory();

private:
    // Starts util-linux flock(1) holding the lock for `seconds`.
    void hold_lock_elsewhere(const char* seconds);

    QTemporaryDir dir_;
    QString lock_path_; // the data directory that is locked
    QProcess holder_;
    // Numbers the directories, data1, data2 and so on, and is not reset between tests.
    int round_ = 0;
};

void TestInstanceGuard::init()
{
    QVERIFY(dir_.isValid());
    // A new directory also keeps tests apart when a holder is killed: flock(1) runs sleep as a
    // child that shares its lock, so the old directory may stay locked until sleep ends.
    lock_path_ = dir_.filePath(QStringLiteral("data%1").arg(++round_));
    QVERIFY(QDir().mkpath(lock_path_));
}

// Runs after a failed test too. Waiting for the end matters because the same QProcess cannot be
// started again while it is running.
void TestInstanceGuard::cleanup()
{
    holder_.kill();
    holder_.waitForFinished();
}

void TestInstanceGuard::hold_lock_elsewhere(const char* seconds)
{
    holder_.start(QStringLiteral("flock"), {QStringLiteral("--nonblock"), lock_path_,
                                            QStringLiteral("sleep"), QString::fromLatin1(seconds)});
    QVERIFY(holder_.waitForStarted());
    // A started process need not have the lock yet, so the lock list is polled for up to 5
    // seconds. The pid listed is that of flock(1), which took the lock, not that of its sleep
    // child.
    QTRY_COMPARE_WITH_TIMEOUT(lock_holder_pid(lock_path_), holder_.processId(), 5000);
}

void TestInstanceGuard::free_lock_is_taken_and_released()
{
    {
        // The inner block ends the guard's life before the last check, which expects its
        // destruction to free the lock.
        std::optional<InstanceGuard> guard = try_instance_guard(lock_path_);
        QVERIFY(guard);
        QCOMPARE(lock_holder_pid(lock_path_), QCoreApplication::applicationPid());
    }
    QCOMPARE(lock_holder_pid(lock_path_), -1);
}

void TestInstanceGuard::lock_held_by_another_process_is_busy()
{
    hold_lock_elsewhere("30");
    // Busy comes back as an empty optional; other failures throw StartupError.
    QVERIFY(!try_instance_guard(lock_path_));
    // The failed attempt must leave the other process's lock in place.
    QCOMPARE(lock_holder_pid(lock_path_), holder_.processId());
}

void TestInstanceGuard::every_failed_attempt_is_followed_by_a_wait()
{
    hold_lock_elsewhere("30");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!wait_for_instance_guard(3, 200ms, lock_path_));
    // Three attempts with a 200 ms wait after each give at least 600 ms. Waiting only between
    // attempts would take about 400 ms and fail here.
    QVERIFY2(timer.elapsed() >= 600, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void TestInstanceGuard::lock_released_while_waiting_is_taken()
{
    // The lock is freed after about 500 ms, while ten attempts 200 ms apart span about 2 seconds.
    // The first attempt finds it busy and one at about 600 ms can take it.
    hold_lock_elsewhere("0.5");
    std::optional<InstanceGuard> guard = wait_for_instance_guard(10, 200ms, lock_path_);
    QVERIFY(guard);
    QCOMPARE(lock_holder_pid(lock_path_), QCoreApplication::applicationPid());
}

void TestInstanceGuard::failures_other_than_busy_data()
{
    // Each row is a path below dir_ and a fragment that the error message must contain.
    QTest::addColumn<QString>("relative_lock_path");
    QTest::addColumn<QString>("cause");

    QTest::newRow("missing directory") << "no/such/dir"
                                       << "No such file";
    QTest::newRow("a file at the path") << "a_file"
                                        << "Not a directory";
    QTest::newRow("a file above the path") << "a_file/data"
                                           << "Not a directory";
    // Opening this path would give the same system error as a missing directory, so the message
    // has to tell the two apart.
    QTest::newRow("a dangling symbolic link") << "dangling_link"
                                              << "it is a symbolic link to nothing";
    QTest::newRow("a symbolic link to a file") << "link_to_file"
                                               << "it is a symbolic link to something that is not "
                                                  "a directory";
}

void TestInstanceGuard::failures_other_than_busy()
{
    QFETCH(QString, relative_lock_path);
    QFETCH(QString, cause);

    // The rows share dir_, so from the second row on these entries exist already: mkpath still
    // succeeds, and the links' results are not checked.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("a_directory")));
    QFile file(dir_.filePath(QStringLiteral("a_file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::link(dir_.filePath(QStringLiteral("a_file")),
                dir_.filePath(QStringLiteral("link_to_file")));
    QFile::link(dir_.filePath(QStringLiteral("nowhere")),
                dir_.filePath(QStringLiteral("dangling_link")));

    const QString path = dir_.filePath(relative_lock_path);
    try {
        (void)try_instance_guard(path);
        // An empty optional, which would mean busy, also ends up here: each of these paths must
        // throw.
        QFAIL("no failure reported");
    } catch (const StartupError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(cause), qPrintable(message));
    }
    // The attempt through the dangling link must not have created its target.
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("nowhere"))));
}

void TestInstanceGuard::child_processes_do_not_inherit_the_lock()
{
    QProcess child;
    {
        std::optional<InstanceGuard> guard = try_instance_guard(lock_path_);
        QVERIFY(guard);
        // Started while the guard is alive, since only then is there a descriptor to inherit. A
        // flock lock lasts until the last copy of its descriptor is closed, so an inherited copy
        // would outlive the guard.
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        // Returns after the child has executed its program, so descriptors marked close-on-exec
        // are closed in it by then.
        QVERIFY(child.waitForStarted());
    }
    // The child still runs; had it inherited the descriptor it would hold the lock.
    QCOMPARE(lock_holder_pid(lock_path_), -1);
    // The guard returned here is a temporary, released at the end of the statement.
    QVERIFY(try_instance_guard(lock_path_));
    child.kill();
    child.waitForFinished();
}

void TestInstanceGuard::lock_moves_with_the_directory_and_leaves_no_file()
{
    std::optional<InstanceGuard> guard = try_instance_guard(lock_path_);
    QVERIFY(guard);
    // Hidden entries are listed too, so a lock file under a dot name would show.
    QCOMPARE(QDir(lock_path_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    // Renamed, the directory keeps its lock; the new directory at the old
    // path is another directory, free to be locked.
    const QString moved = lock_path_ + QStringLiteral(".moved");
    QVERIFY(QDir().rename(lock_path_, moved));
    QVERIFY(QDir().mkpath(lock_path_));
    QCOMPARE(lock_holder_pid(moved), QCoreApplication::applicationPid());
    // Busy even within one process: a second open of the directory has its own flock identity and
    // conflicts with the first.
    QVERIFY(!try_instance_guard(moved));
    QVERIFY(try_instance_guard(lock_path_));
}

void TestInstanceGuard::symbolic_link_to_a_directory_locks_that_directory()
{
    const QString link = lock_path_ + QStringLiteral(".link");
    QVERIFY(QFile::link(lock_path_, link));
    std::optional<InstanceGuard> guard = try_instance_guard(link);
    QVERIFY(guard);
    // Asked by the directory's own path, because lock_holder_pid does not follow links and would
    // look up the link's inode.
    QCOMPARE(lock_holder_pid(lock_path_), QCoreApplication::applicationPid());
    QVERIFY(guard->holds(link));
    QVERIFY(guard->holds(lock_path_));
    QVERIFY(!try_instance_guard(lock_path_));

    // Pointed at another directory, the link names what this guard does not
    // hold, and that directory's lock is free.
    const QString other = lock_path_ + QStringLiteral(".other");
    QVERIFY(QDir().mkpath(other));
    // Removes the link alone; QFile::link does not replace an existing name.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(other, link));
    QVERIFY(!guard->holds(link));
    // Afterwards the lock must have moved: this process holds the new directory and the old one is
    // free.
    QVERIFY(hold_current_data_dir(guard, link));
    QCOMPARE(lock_holder_pid(other), QCoreApplication::applicationPid());
    QCOMPARE(lock_holder_pid(lock_path_), qint64(-1));
}

// Sets up a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instance_guard.moc"
