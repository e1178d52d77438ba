// The real Quintara executable, started from its bundle as separate
// processes with a temporary home: one copy at a time, five attempts three
// seconds apart, a killed copy never blocks the next, and start-up failures.
#include "lock_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

class TestStartupProcess : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copies_started_together_let_exactly_one_through();
    void waiting_copy_never_creates_the_application();
    void killed_copy_does_not_block_the_next();
    void unusable_app_support_dir_fails_before_the_guard();

private:
    std::unique_ptr<QProcess> start_copy(const QString& platform = QStringLiteral("offscreen"));
    QString app_support_dir() const { return home_.path() + "/data/org.quintara.Quintara"; }
    QString lock_path() const { return app_support_dir() + "/instance.lock"; }

    QTemporaryDir home_;
    std::vector<std::unique_ptr<QProcess>> copies_;
};

void TestStartupProcess::init()
{
    QVERIFY(home_.isValid());
}

void TestStartupProcess::cleanup()
{
    for (auto& copy : copies_) {
        copy->kill();
        copy->waitForFinished();
    }
    copies_.clear();
}

std::unique_ptr<QProcess> TestStartupProcess::start_copy(const QString& platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + "/data");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.remove(QStringLiteral("LANGUAGE"));
    auto copy = std::make_unique<QProcess>();
    copy->setProcessEnvironment(environment);
    copy->start(QStringLiteral(QUINTARA_EXECUTABLE), {});
    if (!copy->waitForStarted())
        qFatal("cannot start %s", QUINTARA_EXECUTABLE);
    return copy;
}

void TestStartupProcess::copies_started_together_let_exactly_one_through()
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 4; ++i)
        copies_.push_back(start_copy());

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
    QCOMPARE(lock_holder_pid(lock_path()), survivor->processId());
}

void TestStartupProcess::waiting_copy_never_creates_the_application()
{
    copies_.push_back(start_copy());
    QVERIFY(wait_until_lock_held_by(lock_path(), copies_[0]->processId(), 5000));

    // Had the second copy created its application object, the missing
    // platform plugin would have aborted it with a message.
    copies_.push_back(start_copy(QStringLiteral("no-such-platform")));
    QProcess& second = *copies_[1];
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QVERIFY(QFileInfo(app_support_dir()).isDir());
    QCOMPARE(copies_[0]->state(), QProcess::Running);
}

void TestStartupProcess::killed_copy_does_not_block_the_next()
{
    copies_.push_back(start_copy());
    QVERIFY(wait_until_lock_held_by(lock_path(), copies_[0]->processId(), 5000));
    copies_[0]->kill(); // SIGKILL: no clean-up of any kind
    QVERIFY(copies_[0]->waitForFinished());

    // A copy that failed its first attempt would wait 3 s before the next.
    copies_.push_back(start_copy());
    QVERIFY(wait_until_lock_held_by(lock_path(), copies_[1]->processId(), 2000));
    QCOMPARE(copies_[1]->state(), QProcess::Running);
}

void TestStartupProcess::unusable_app_support_dir_fails_before_the_guard()
{
    QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("data")));
    QFile blocker(app_support_dir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QElapsedTimer timer;
    timer.start();
    copies_.push_back(start_copy(QStringLiteral("no-such-platform")));
    QProcess& copy = *copies_[0];
    QVERIFY(copy.waitForFinished(10000));
    QVERIFY2(timer.elapsed() < 2500, "start-up waited for the guard");
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.exitCode(), 2);
    const QString message = QString::fromLocal8Bit(copy.readAllStandardError());
    QCOMPARE(message.count(u'\n'), 1);
    QVERIFY2(message.contains(app_support_dir()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Not a directory")), qPrintable(message));
    QVERIFY(QFileInfo(app_support_dir()).isFile());
}

QTEST_GUILESS_MAIN(TestStartupProcess)
#include "tst_startup_process.moc"
