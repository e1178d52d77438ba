// Tests of writes that fail: part-way under a file-size limit (in a child
// process), into a missing directory, where a regular file stands in for
// the directory, on a full or read-only file system and in a read-only
// directory. Each must leave the previous file byte-identical, leave no
// temporary file behind and reach the caller as a failure. And of a write
// that succeeds: the order in which it reaches the disk, each step relative
// to the directory; and of one killed before its rename, whose leftover the
// next save removes.
#include "data_directory_fixture.h"
#include "file_helpers.h"
#include "json_helpers.h"
#include "settings/settings_file.h"
#include "settings_errors.h"
#include "settings_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>

using namespace quintara;

namespace {

// The defaults with one more member of `size` bytes, too big for a small limit.
Settings padded_defaults(int size)
{
    Settings settings = get_default_settings();
    settings["padding"] = std::string(std::size_t(size), 'x');
    return settings;
}

struct HelperResult {
    int exit_code;
    QString error_output;
};

HelperResult run_helper(const QStringList& arguments)
{
    QProcess helper;
    helper.start(QStringLiteral(SETTINGS_WRITE_HELPER), arguments);
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromLocal8Bit(helper.readAllStandardError())};
    return {helper.exitCode(), QString::fromLocal8Bit(helper.readAllStandardError())};
}

} // namespace

class TestSettingsWriteFaults : public QObject {
    Q_OBJECT

private slots:
    void init();

    void write_under_file_size_limit_data();
    void write_under_file_size_limit();
    void missing_directory_fails_and_creates_nothing();
    void regular_file_in_place_of_directory_fails_and_stays();
    void full_or_read_only_storage_fails_and_leaves_the_file_data();
    void full_or_read_only_storage_fails_and_leaves_the_file();
    void write_is_synced_then_renamed_then_its_directory_synced();
    void leftover_of_a_killed_save_goes_at_the_next_save();

private:
    HelperResult run_traced(const QStringList& strace_arguments,
                            const QStringList& helper_arguments);

    std::unique_ptr<QTemporaryDir> root_;
    QString dir_;  // the application-data directory of each test
    QString path_; // setting.json in it
};

void TestSettingsWriteFaults::init()
{
    QVERIFY(make_data_directory(root_, dir_, path_, QStringLiteral("org.quintara.Quintara")));
}

void TestSettingsWriteFaults::write_under_file_size_limit_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("old_file");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("fits");

    // The writer is unbuffered: the whole text goes to the kernel at once.
    // Under a limit above zero the kernel writes what fits and the next write
    // fails with EFBIG, so the larger texts fail part-way, after some of their
    // bytes have reached the temporary file.
    const QByteArray defaults = formatted(get_default_settings());
    QTest::newRow("save_settings, nothing may be written")
        << "settings" << defaults << qint64(0) << 100 << false;
    QTest::newRow("save_settings, limit below the old file's size")
        << "settings" << defaults << qint64(500) << 5000 << false;
    QTest::newRow("save_settings, fails after several writes")
        << "settings" << defaults << qint64(40000) << 100000 << false;
    QTest::newRow("save_settings, limit large enough")
        << "settings" << defaults << qint64(1000000) << 100000 << true;
    QTest::newRow("save_setting_item, limit below the new text")
        << "item" << fixture("file_form.json") << qint64(1000) << 5000 << false;
    QTest::newRow("save_setting_item, fails after several writes")
        << "item" << fixture("file_form.json") << qint64(20000) << 50000 << false;
    QTest::newRow("save_setting_item, limit large enough")
        << "item" << fixture("file_form.json") << qint64(1000000) << 50000 << true;
}

void TestSettingsWriteFaults::write_under_file_size_limit()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, old_file);
    QFETCH(qint64, limit);
    QFETCH(int, padding);
    QFETCH(bool, fits);
    write_bytes(path_, old_file);

    QByteArray new_file;
    QStringList arguments{QString::number(limit), operation, path_};
    if (operation == u"settings") {
        const Settings settings = padded_defaults(padding);
        new_file = formatted(settings);
        arguments << QString::fromStdString(settings.dump());
    } else {
        Json settings = parsed(old_file);
        settings["padding"] = std::string(std::size_t(padding), 'x');
        new_file = formatted(settings);
        arguments << QString::fromStdString(settings["padding"].dump())
                  << QStringLiteral("padding");
    }
    QVERIFY(new_file.size() > limit || fits);

    const HelperResult result = run_helper(arguments);
    if (fits) {
        QCOMPARE(result.exit_code, 0);
        QCOMPARE(read_bytes(path_), new_file);
    } else {
        QCOMPARE(result.exit_code, 2);
        VERIFY_SETTINGS_ERROR(result.error_output,
                              QStringList({"cannot write", path_, "File too large"}));
        QCOMPARE(read_bytes(path_), old_file);
    }
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsWriteFaults::missing_directory_fails_and_creates_nothing()
{
    QVERIFY(QDir(dir_).removeRecursively());

    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_settings(path_, get_default_settings()); }),
                          QStringList({"cannot write", path_}));
    QVERIFY(!QFileInfo::exists(dir_));

    const QString item_path = dir_ + QStringLiteral("/deeper/item.json");
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_setting_item(item_path, {"k"}, 1); }),
                          QStringList({"cannot write", item_path}));
    QVERIFY(!QFileInfo::exists(dir_));
}

void TestSettingsWriteFaults::regular_file_in_place_of_directory_fails_and_stays()
{
    QVERIFY(QDir(dir_).removeRecursively());
    const QByteArray blocker("not a directory\n");
    write_bytes(dir_, blocker);

    // With no directory there is no settings file: loading gives the defaults.
    QCOMPARE(formatted(load_settings(path_)), formatted(get_default_settings()));
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_settings(path_, get_default_settings()); }),
                          QStringList({"cannot write", path_}));
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_setting_item(path_, {"k"}, 1); }),
                          QStringList({"cannot write", path_}));
    QVERIFY(QFileInfo(dir_).isFile());
    QCOMPARE(read_bytes(dir_), blocker);
    QCOMPARE(entries_of(QFileInfo(dir_).absolutePath()), QStringList({"org.quintara.Quintara"}));
}

void TestSettingsWriteFaults::full_or_read_only_storage_fails_and_leaves_the_file_data()
{
    QTest::addColumn<QString>("storage");
    QTest::addColumn<int>("padding"); // bytes added to the defaults in the new text
    QTest::addColumn<QString>("cause");

    // A file system of four pages: the old file takes one, the new text
    // needs more than the three left.
    QTest::newRow("full file system") << "full" << 100000 << QString::fromUtf8(strerror(ENOSPC));
    QTest::newRow("read-only file system")
        << "read-only file system" << 10 << QString::fromUtf8(strerror(EROFS));
    QTest::newRow("read-only directory")
        << "read-only directory" << 10 << QString::fromUtf8(strerror(EACCES));
    // Its owner made it read-only: a rename would replace it all the same.
    QTest::newRow("read-only settings file")
        << "read-only file" << 10 << "the existing file may not be written";
}

// Real storage that refuses the write: a small tmpfs, the same remounted
// read-only, each mounted over the data directory in a mount namespace of
// the helper's own; and a directory of mode 0555 or a file of mode 0444
// written by a user who is not root (the helper's own user namespace maps it
// to another user id), for whom the modes hold.
void TestSettingsWriteFaults::full_or_read_only_storage_fails_and_leaves_the_file()
{
    QFETCH(QString, storage);
    QFETCH(int, padding);
    QFETCH(QString, cause);
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("unshare (util-linux) is not installed");
    const QByteArray old_file = fixture("defaults.json");
    write_bytes(path_, old_file);
    const QString old_copy = root_->filePath(QStringLiteral("old.json"));
    write_bytes(old_copy, old_file);
    // What the namespace's mount held afterwards, copied out of it.
    const QString after = root_->filePath(QStringLiteral("after"));
    QVERIFY(QDir().mkpath(after));

    QStringList arguments;
    QString script;
    const QString write = QStringLiteral("\"$4\" 1000000000 settings \"$1/setting.json\" \"$5\"; ");
    if (storage.startsWith(u"read-only") && !storage.endsWith(u"file system")) {
        const QFileDevice::Permissions read_only =
            QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (storage == u"read-only directory")
            QVERIFY(QFile::setPermissions(dir_, read_only | QFileDevice::ExeOwner |
                                                    QFileDevice::ExeGroup | QFileDevice::ExeOther));
        else
            QVERIFY(QFile::setPermissions(path_, read_only));
        arguments = {QStringLiteral("--user"), QStringLiteral("--map-user=1000"),
                     QStringLiteral("--map-group=1000")};
        script = write + QStringLiteral("status=$?; cp -a \"$1/.\" \"$3/\"; exit $status");
    } else {
        arguments = {QStringLiteral("--map-root-user"), QStringLiteral("--mount")};
        script = QStringLiteral("mount -t tmpfs -o size=16k,mode=0755 tmpfs \"$1\" || exit 99; "
                                "cp \"$2\" \"$1/setting.json\" || exit 99; ");
        if (storage == u"read-only file system")
            script += QStringLiteral("mount -o remount,ro \"$1\" || exit 99; ");
        script += write + QStringLiteral("status=$?; cp -a \"$1/.\" \"$3/\"; exit $status");
    }
    const Settings settings = padded_defaults(padding);
    QProcess helper;
    helper.start(unshare, arguments + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                  script, QStringLiteral("sh"), dir_, old_copy,
                                                  after, QStringLiteral(SETTINGS_WRITE_HELPER),
                                                  QString::fromStdString(settings.dump())});
    QVERIFY(helper.waitForFinished(30000));
    QFile::setPermissions(dir_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
    if (helper.exitCode() == 99 || errors.startsWith(QStringLiteral("unshare: ")))
        QSKIP(qPrintable("no namespace of the helper's own here: " + errors));

    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 2);
    VERIFY_SETTINGS_ERROR(errors, QStringList({"cannot write", path_, cause}));
    QCOMPARE(read_bytes(after + QStringLiteral("/setting.json")), old_file);
    QCOMPARE(entries_of(after), QStringList({"setting.json"}));
    QCOMPARE(read_bytes(path_), old_file);
}

// Runs the write helper under strace with `strace_arguments` in front of it;
// skips the test where strace is missing or may not trace (a container
// without ptrace), which shows as a failure before the helper ran.
HelperResult TestSettingsWriteFaults::run_traced(const QStringList& strace_arguments,
                                                 const QStringList& helper_arguments)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {-2, QStringLiteral("strace is not installed")};
    QProcess traced;
    // LeakSanitizer, in a sanitizer build, cannot run under ptrace.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    traced.setProcessEnvironment(environment);
    traced.start(strace, strace_arguments +
                             QStringList{QStringLiteral(SETTINGS_WRITE_HELPER),
                                         QStringLiteral("1000000000")} +
                             helper_arguments);
    if (!traced.waitForFinished(30000))
        return {-1, QStringLiteral("strace did not end")};
    const QString errors = QString::fromLocal8Bit(traced.readAllStandardError());
    if (errors.startsWith(QStringLiteral("strace: ")) &&
        (errors.contains(QStringLiteral("ptrace")) ||
         errors.contains(QStringLiteral("Operation not permitted"))))
        return {-2, QStringLiteral("strace cannot trace here: ") + errors};
    return {traced.exitStatus() == QProcess::NormalExit ? traced.exitCode() : -1, errors};
}

// Traced with strace in a process of its own: the directory is opened
// first, and every later step names it by that descriptor; the new file is
// synced before the rename, and the directory synced after it, so that both
// the text and its new name survive a power cut.
void TestSettingsWriteFaults::write_is_synced_then_renamed_then_its_directory_synced()
{
    write_bytes(path_, fixture("defaults.json"));
    const QString log_path = root_->filePath(QStringLiteral("trace.log"));
    const HelperResult result =
        run_traced({QStringLiteral("-o"), log_path, QStringLiteral("-e"),
                    QStringLiteral("trace=openat,fsync,fdatasync,rename,renameat,renameat2")},
                   {QStringLiteral("settings"), path_, QStringLiteral(R"({"k": 1})")});
    if (result.exit_code == -2)
        QSKIP(qPrintable(result.error_output));
    QCOMPARE(result.exit_code, 0);
    QCOMPARE(read_bytes(path_), QByteArray("{\n  \"k\": 1\n}"));

    const QStringList lines = QString::fromUtf8(read_bytes(log_path)).split(u'\n');
    const QRegularExpression directory_open(
        QStringLiteral("openat\\(AT_FDCWD, \"%1/?\", [^)]*O_DIRECTORY[^)]*\\)\\s+= (\\d+)")
            .arg(QRegularExpression::escape(dir_)));
    const QRegularExpression rename_line(QStringLiteral(
        "renameat2?\\((\\d+), \"(\\.setting\\.json\\.quintara-save-[A-Za-z0-9]{8})\", "
        "(\\d+), \"setting\\.json\"(, 0)?\\)\\s+= 0"));
    const QRegularExpression sync_line(QStringLiteral("f(data)?sync\\((\\d+)\\)\\s+= 0"));
    QString directory_fd;
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < lines.size() && renamed < 0; ++i) {
        if (const auto open = directory_open.match(lines[i]);
            open.hasMatch() && directory_fd.isEmpty())
            directory_fd = open.captured(1);
        else if (const auto rename = rename_line.match(lines[i]); rename.hasMatch()) {
            renamed = i;
            QCOMPARE(rename.captured(1), directory_fd);
            QCOMPARE(rename.captured(3), directory_fd);
        }
    }
    QVERIFY2(!directory_fd.isEmpty(), qPrintable(lines.join(u'\n')));
    QVERIFY2(renamed >= 0, qPrintable(lines.join(u'\n')));
    // No step names the file or the directory by path after the directory is open.
    for (const QString& line : lines)
        QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("(^|\\s)rename\\("))) &&
                     !line.contains(QStringLiteral("openat(AT_FDCWD, \"") + path_),
                 qPrintable(line));
    bool file_synced_before = false;
    for (qsizetype i = 0; i < renamed; ++i) {
        const auto sync = sync_line.match(lines[i]);
        file_synced_before =
            file_synced_before || (sync.hasMatch() && sync.captured(2) != directory_fd);
    }
    QVERIFY2(file_synced_before, "no fsync of the new file before the rename");
    bool directory_synced = false;
    for (qsizetype i = renamed + 1; i < lines.size() && !directory_synced; ++i) {
        const auto sync = sync_line.match(lines[i]);
        directory_synced = sync.hasMatch() && sync.captured(2) == directory_fd;
    }
    QVERIFY2(directory_synced, qPrintable("no fsync of the directory after the rename:\n" +
                                          lines.mid(renamed).join(u'\n')));
}

// A save killed just before its rename (strace kills the helper there) leaves
// its new file behind under the program's own name, and the old file whole;
// the next save removes that leftover and nothing beside it.
void TestSettingsWriteFaults::leftover_of_a_killed_save_goes_at_the_next_save()
{
    const QByteArray old_file = fixture("defaults.json");
    write_bytes(path_, old_file);
    write_bytes(dir_ + QStringLiteral("/setting.json.backup"), old_file);
    const HelperResult result =
        run_traced({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                    QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                    QStringLiteral("inject=rename,renameat,renameat2:signal=SIGKILL")},
                   {QStringLiteral("settings"), path_, QStringLiteral(R"({"k": 1})")});
    if (result.exit_code == -2)
        QSKIP(qPrintable(result.error_output));
    QCOMPARE(read_bytes(path_), old_file);
    const QStringList after_kill = entries_of(dir_);
    QCOMPARE(after_kill.size(), 3);
    const QString leftover = after_kill.first();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\.setting\\.json\\.quintara-save-[A-Za-z0-9]{8}$"))
            .match(leftover)
            .hasMatch(),
        qPrintable(after_kill.join(u' ')));
    QCOMPARE(read_bytes(dir_ + u'/' + leftover), QByteArray("{\n  \"k\": 1\n}"));

    save_settings(path_, get_default_settings());
    QCOMPARE(entries_of(dir_), QStringList({"setting.json", "setting.json.backup"}));
    QCOMPARE(read_bytes(dir_ + QStringLiteral("/setting.json.backup")), old_file);
}

QTEST_GUILESS_MAIN(TestSettingsWriteFaults)
#include "tst_settings_write_faults.moc"
