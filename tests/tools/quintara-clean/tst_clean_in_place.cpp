// quintara-clean --in-place as a real process on real files in temporary
// directories: each file replaced by its filtered text (in one window and
// in many, an empty file, a long name, a name with and without a directory
// part), with no temporary file left; a file left byte for byte as it was,
// and the other files still replaced, when it is invalid UTF-8, over the
// file-size limit, in a read-only directory, unreadable, missing, not a
// regular file, a dangling or looping link, or an empty name; symbolic
// links written through to their targets; the mode and owner kept; a hard
// link's other name kept; standard input refused as a usage error before
// anything is read; a signal that ends the tool removing its temporary file,
// even as the file is made;
// a file cut short (the tool stopping there), appended to or written over
// while it is read, left as the change left it; and, under strace, the new file synced before its
// rename and the directory after, and faults injected into those steps (a full disk, a failed sync,
// a failed rename) leaving the file as it was and nothing behind, and a long name shortened in the
// temporary file's name at a character's edge.
#include "clean_test_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <file_helpers.h>
#include <quintara/hangul_repeat_filter.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using clean_test::CHUNK_VARIABLE;
using clean_test::filtered;
using clean_test::random_stretch;
using clean_test::transcript;

// The user and group that the tests run the tool as, when they run as root,
// so that permissions hold for it.
constexpr uid_t NOBODY = 65534;

struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

struct Call {
    QStringList arguments = {};
    qsizetype chunk_bytes = 0;      // 0: the default
    int size_limit_blocks = 0;      // ulimit -f; 0: none
    int memory_limit_kib = 0;       // ulimit -v; 0: none
    bool as_nobody = false;         // as the user nobody, when the tests run as root
    QString umask = "022";          // the tool's umask
    QString working_directory = {}; // empty: this process's
};

Run clean(const Call& call)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (call.chunk_bytes > 0)
        environment.insert(CHUNK_VARIABLE, QString::number(call.chunk_bytes));
    process.setProcessEnvironment(environment);
    if (!call.working_directory.isEmpty())
        process.setWorkingDirectory(call.working_directory);
    QString script = "umask " + call.umask + "; ";
    if (call.size_limit_blocks > 0)
        script += QStringLiteral("ulimit -f %1; ").arg(call.size_limit_blocks);
    if (call.memory_limit_kib > 0)
        script += QStringLiteral("ulimit -v %1; ").arg(call.memory_limit_kib);
    script += "exec \"$0\" \"$@\"";
    QStringList arguments{"-c", script};
    if (call.as_nobody && ::geteuid() == 0)
        arguments << "setpriv"
                  << "--reuid=nobody"
                  << "--regid=nogroup"
                  << "--clear-groups"
                  << "--";
    arguments << QStringLiteral(QUINTARA_CLEAN) << call.arguments;
    process.start("/bin/sh", arguments);
    if (!process.waitForStarted())
        return {-1, {}, "did not start"};
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool exists = false;
};

FileState state_of(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    FileState state{.bytes = {},
                    .inode = status.st_ino,
                    .mode = status.st_mode,
                    .owner = status.st_uid,
                    .group = status.st_gid,
                    .exists = true};
    if (S_ISREG(status.st_mode) && (status.st_mode & 0444) != 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state.bytes = file.readAll();
    }
    return state;
}

bool same_state(const FileState& a, const FileState& b)
{
    return a.exists == b.exists && a.bytes == b.bytes && a.inode == b.inode && a.mode == b.mode &&
           a.owner == b.owner && a.group == b.group;
}

void change_mode(const QString& path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("cannot chmod %s", qPrintable(path));
}

void make_link(const QString& target, const QString& path)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("cannot link %s", qPrintable(path));
}

QString link_text(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, length));
}

bool is_link(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whether a run as nobody can be had: as root through setpriv, or as
// another user by running as that user, for whom the modes hold too.
bool can_run_as_nobody()
{
    return ::geteuid() != 0 || !QStandardPaths::findExecutable("setpriv").isEmpty();
}

} // namespace

class TestCleanInPlace : public QObject {
    Q_OBJECT

private slots:
    void init();
    void replaces_each_file_data();
    void replaces_each_file();
    void failure_leaves_the_file_unchanged_data();
    void failure_leaves_the_file_unchanged();
    void symbolic_link_is_written_through_data();
    void symbolic_link_is_written_through();
    void mode_and_owner_are_kept_data();
    void mode_and_owner_are_kept();
    void highest_status_is_the_exit_status();
    void hard_link_keeps_the_old_text();
    void standard_input_is_a_usage_error_data();
    void standard_input_is_a_usage_error();
    void signal_removes_the_temporary_file_data();
    void signal_removes_the_temporary_file();
    void signal_as_the_temporary_file_is_made_data();
    void signal_as_the_temporary_file_is_made();
    void file_changed_while_read_is_left_as_it_is_data();
    void file_changed_while_read_is_left_as_it_is();
    void synced_then_renamed_then_directory_synced();
    void long_name_gives_a_utf8_temporary_name_data();
    void long_name_gives_a_utf8_temporary_name();
    void injected_fault_leaves_the_file_unchanged_data();
    void injected_fault_leaves_the_file_unchanged();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    QString make_dir(const QString& name);
    QString write(const QString& name, const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestCleanInPlace::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Traversable by nobody, for the runs as nobody.
    change_mode(dir_->path(), 0755);
}

QString TestCleanInPlace::make_dir(const QString& name)
{
    if (!QDir().mkpath(path(name)))
        qFatal("cannot make %s", qPrintable(name));
    return path(name);
}

QString TestCleanInPlace::write(const QString& name, const QByteArray& bytes)
{
    write_bytes(path(name), bytes);
    return path(name);
}

void TestCleanInPlace::replaces_each_file_data()
{
    QTest::addColumn<QString>("name");            // relative to the temporary directory
    QTest::addColumn<bool>("from_its_directory"); // run there, named without a directory
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("chunk_bytes");
    const QByteArray text = transcript(3000);
    QTest::newRow("one window") << "a.srt" << false << text << qsizetype(0);
    QTest::newRow("windows of 7 bytes") << "a.srt" << false << text << qsizetype(7);
    QTest::newRow("windows of 4096 bytes") << "a.srt" << false << text << qsizetype(4096);
    QTest::newRow("no change") << "a.srt" << false << QByteArray("go go go\n") << qsizetype(0);
    QTest::newRow("empty file") << "a.srt" << false << QByteArray() << qsizetype(0);
    QTest::newRow("named without a directory") << "sub/a.srt" << true << text << qsizetype(0);
    // The temporary file's name is shortened to fit.
    QTest::newRow("a name of 250 bytes")
        << QString(246, u'n') + ".srt" << false << text << qsizetype(0);
}

void TestCleanInPlace::replaces_each_file()
{
    QFETCH(QString, name);
    QFETCH(bool, from_its_directory);
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, chunk_bytes);
    make_dir("sub");
    const QString file = write(name, text);
    const QString second = write("second.txt", "하하하\n");
    const FileState before = state_of(file);
    const QString directory = QFileInfo(file).path();
    const QString named = from_its_directory ? QFileInfo(file).fileName() : file;

    const Run run = clean({.arguments = {"--in-place", named, second},
                           .chunk_bytes = chunk_bytes,
                           .working_directory = from_its_directory ? directory : QString()});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QVERIFY(read_bytes(file) == filtered(text));
    QCOMPARE(read_bytes(second), QByteArray("하\n"));
    // A new file took the old one's place, and nothing else is left.
    QVERIFY(state_of(file).inode != before.inode);
    QStringList expected{QFileInfo(file).fileName()};
    if (directory == dir_->path())
        expected << "second.txt"
                 << "sub";
    expected.sort();
    QCOMPARE(entries_of(directory), expected);
}

void TestCleanInPlace::failure_leaves_the_file_unchanged_data()
{
    // The file at case/NAME is named between two good files, which are
    // replaced all the same (but for the second, where the tool stops at
    // the file); the file and its directory are as they were.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // after "quintara-clean: PATH: "; %D: its directory
    QTest::addColumn<qsizetype>("chunk_bytes");
    QTest::addColumn<int>("size_limit_blocks");
    QTest::addColumn<bool>("as_nobody");
    QTest::addColumn<int>("memory_limit_kib"); // ulimit -v; 0: none
    QTest::addColumn<bool>("stops");           // the tool stops there: the file after is kept
    const QByteArray unchanged = "; the file is left unchanged";
    for (const qsizetype chunk : {qsizetype(0), qsizetype(7)}) {
        QTest::newRow("invalid UTF-8 late in the file, windows of " + QByteArray::number(chunk))
            << "invalid" << 1
            << "invalid UTF-8 at byte offset " + QByteArray::number(transcript(2000).size()) +
                   unchanged
            << chunk << 0 << false << 0 << false;
    }
    // 16 blocks are 8 or 16 KiB, as the shell counts; the good files are smaller.
    QTest::newRow("over the file-size limit")
        << "large" << 3
        << "cannot write the filtered text to a temporary file in %D: " +
               QByteArray(strerror(EFBIG)) + unchanged
        << qsizetype(0) << 16 << false << 0 << false;
    // A stretch of a million syllables, whose filtering takes far more than
    // 8 MiB; the tool itself starts in less. Memory may run out on any
    // thread, and the tool stops there.
    QTest::newRow("over the memory limit")
        << "stretch" << 1 << "not enough memory to filter it" + unchanged << qsizetype(0) << 0
        << false << 8192 << true;
    QTest::newRow("read-only directory")
        << "read-only directory" << 3
        << "cannot create a temporary file in %D: " + QByteArray(strerror(EACCES)) + unchanged
        << qsizetype(0) << 0 << true << 0 << false;
    QTest::newRow("unreadable file") << "unreadable" << 1 << QByteArray(strerror(EACCES))
                                     << qsizetype(0) << 0 << true << 0 << false;
    QTest::newRow("missing file") << "missing" << 1 << QByteArray(strerror(ENOENT)) << qsizetype(0)
                                  << 0 << false << 0 << false;
    // Not the directory it is in.
    QTest::newRow("empty name") << "empty name" << 1 << QByteArray(strerror(ENOENT)) << qsizetype(0)
                                << 0 << false << 0 << false;
    QTest::newRow("directory") << "directory" << 1 << QByteArray(strerror(EISDIR)) << qsizetype(0)
                               << 0 << false << 0 << false;
    QTest::newRow("FIFO") << "fifo" << 1
                          << QByteArray("not a regular file, which --in-place cannot replace")
                          << qsizetype(0) << 0 << false << 0 << false;
    QTest::newRow("dangling link") << "dangling link" << 1 << QByteArray(strerror(ENOENT))
                                   << qsizetype(0) << 0 << false << 0 << false;
    QTest::newRow("link to itself") << "looping link" << 1 << QByteArray(strerror(ELOOP))
                                    << qsizetype(0) << 0 << false << 0 << false;
}

void TestCleanInPlace::failure_leaves_the_file_unchanged()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QFETCH(qsizetype, chunk_bytes);
    QFETCH(int, size_limit_blocks);
    QFETCH(bool, as_nobody);
    QFETCH(int, memory_limit_kib);
    QFETCH(bool, stops);
    if (as_nobody && !can_run_as_nobody())
        QSKIP("running as nobody needs setpriv (util-linux)");
    if (memory_limit_kib > 0 &&
        clean({.arguments = {"--version"}, .memory_limit_kib = memory_limit_kib}).status != 0)
        QSKIP("the tool does not start under the memory limit (a sanitizer build)");
    // Writable by nobody, for the good files.
    change_mode(make_dir("ok"), 0777);
    const QString first = write("ok/first.txt", "네 네 네\n");
    const QString second = write("ok/second.txt", "하하하\n");
    const QString directory = make_dir("case");
    const QString file = kind == "empty name" ? QString() : path("case/target.txt");
    if (kind == "invalid")
        write_bytes(file, transcript(2000) + "\xC0\x80 하하하");
    else if (kind == "large")
        write_bytes(file, transcript(8000));
    else if (kind == "read-only directory")
        write_bytes(file, transcript(10));
    else if (kind == "stretch")
        write_bytes(file, random_stretch(1000000));
    else if (kind == "unreadable") {
        write_bytes(file, transcript(10));
        change_mode(file, 0);
    } else if (kind == "directory")
        QVERIFY(QDir().mkdir(file));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    else if (kind == "dangling link")
        make_link("nowhere.txt", file);
    else if (kind == "looping link")
        make_link("target.txt", file);
    if (kind == "read-only directory")
        change_mode(directory, 0555);
    const FileState before = state_of(file);
    const QStringList entries_before = entries_of(directory);

    const Run run = clean({.arguments = {"-i", first, file, second},
                           .chunk_bytes = chunk_bytes,
                           .size_limit_blocks = size_limit_blocks,
                           .memory_limit_kib = memory_limit_kib,
                           .as_nobody = as_nobody});
    change_mode(directory, 0755);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    const QByteArray expected_message = "quintara-clean: " + QFile::encodeName(file) + ": " +
                                        message.replace("%D", QFile::encodeName(directory)) + "\n";
    QCOMPARE(run.err, expected_message);
    QVERIFY(same_state(state_of(file), before));
    QCOMPARE(entries_of(directory), entries_before);
    QCOMPARE(read_bytes(first), QByteArray("네\n"));
    QCOMPARE(read_bytes(second), QByteArray(stops ? "하하하\n" : "하\n"));
    QCOMPARE(entries_of(path("ok")), QStringList({"first.txt", "second.txt"}));
}

void TestCleanInPlace::symbolic_link_is_written_through_data()
{
    // The link at links/a.srt, and the links between it and the file.
    QTest::addColumn<QStringList>("chain"); // each entry: "PATH -> TARGET"
    QTest::newRow("beside the file")
        << QStringList{"links/a.srt -> target.srt", "links/target.srt"};
    QTest::newRow("into another directory")
        << QStringList{"links/a.srt -> ../files/target.srt", "files/target.srt"};
    QTest::newRow("absolute") << QStringList{"links/a.srt -> /ABSOLUTE/files/target.srt",
                                             "files/target.srt"};
    QTest::newRow("a link to a link")
        << QStringList{"links/a.srt -> ../middle/b.srt", "middle/b.srt -> ../files/target.srt",
                       "files/target.srt"};
}

void TestCleanInPlace::symbolic_link_is_written_through()
{
    QFETCH(QStringList, chain);
    const QByteArray text = transcript(500);
    for (const char* directory : {"links", "middle", "files"})
        make_dir(directory);
    QList<QPair<QString, QString>> links;
    for (const QString& entry : chain) {
        const qsizetype arrow = entry.indexOf(" -> ");
        if (arrow < 0) {
            write(entry, text);
            continue;
        }
        const QString at = path(entry.left(arrow));
        QString target = entry.mid(arrow + 4);
        target.replace("/ABSOLUTE", dir_->path());
        make_link(target, at);
        links.push_back({at, target});
    }
    const QString file = path(chain.last());
    QMap<QString, QStringList> entries_before;
    for (const char* directory : {"links", "middle", "files"})
        entries_before[directory] = entries_of(path(directory));

    const Run run = clean({.arguments = {"--in-place", path("links/a.srt")}});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(read_bytes(file) == filtered(text));
    QVERIFY(!is_link(file));
    for (const auto& [at, target] : links) {
        QVERIFY2(is_link(at), qPrintable(at));
        QCOMPARE(link_text(at), target);
    }
    for (const char* directory : {"links", "middle", "files"})
        QCOMPARE(entries_of(path(directory)), entries_before[directory]);
}

void TestCleanInPlace::mode_and_owner_are_kept_data()
{
    // Under a umask that would take the group's and others' bits away.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("as_nobody"); // the file's owner, who may not write it
    QTest::newRow("0640") << 0640 << false;
    QTest::newRow("0600") << 0600 << false;
    QTest::newRow("0644") << 0644 << false;
    QTest::newRow("0755") << 0755 << false;
    QTest::newRow("02750, set-group-ID") << 02750 << false;
    // Replaced as a rename replaces it: its directory may be written.
    QTest::newRow("0444, read-only to its owner") << 0444 << true;
}

void TestCleanInPlace::mode_and_owner_are_kept()
{
    QFETCH(int, mode);
    QFETCH(bool, as_nobody);
    if (as_nobody && !can_run_as_nobody())
        QSKIP("running as nobody needs setpriv (util-linux)");
    change_mode(make_dir("modes"), 0777);
    const QString file = write("modes/kept.txt", "안녕 안녕 안녕\n");
    // As root the owner and group are another user's, which only root may
    // give the new file, and nobody may keep as that user.
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(file).constData(), NOBODY, NOBODY), 0);
    change_mode(file, mode_t(mode));
    const FileState before = state_of(file);

    const Run run = clean({.arguments = {"-i", file}, .as_nobody = as_nobody, .umask = "077"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    const FileState after = state_of(file);
    QCOMPARE(after.mode & 07777, mode_t(mode));
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.group, before.group);
    change_mode(file, 0644);
    QCOMPARE(read_bytes(file), QByteArray("안녕\n"));
}

void TestCleanInPlace::highest_status_is_the_exit_status()
{
    // A file over the file-size limit (3), then an invalid one (1): the
    // status is 3 whatever the order.
    const QString large = write("large.txt", transcript(8000));
    const QString invalid = write("invalid.txt", "\xFF");
    for (const QStringList& order : {QStringList{large, invalid}, QStringList{invalid, large}}) {
        const Run run = clean({.arguments = QStringList{"-i"} + order, .size_limit_blocks = 16});
        QCOMPARE(run.status, 3);
        QCOMPARE(run.err.count('\n'), 2);
    }
}

void TestCleanInPlace::hard_link_keeps_the_old_text()
{
    const QString file = write("named.txt", "하하하\n");
    const QString other = path("other-name.txt");
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    const Run run = clean({.arguments = {"-i", file}});
    QCOMPARE(run.status, 0);
    QCOMPARE(read_bytes(file), QByteArray("하\n"));
    QCOMPARE(read_bytes(other), QByteArray("하하하\n"));
}

void TestCleanInPlace::standard_input_is_a_usage_error_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE: a file name
    QTest::newRow("no file") << QStringList{"--in-place"};
    QTest::newRow("dash") << QStringList{"-i", "-"};
    QTest::newRow("a file, then dash") << QStringList{"-i", "FILE", "-"};
    QTest::newRow("dash, then a file, option last") << QStringList{"-", "FILE", "--in-place"};
}

void TestCleanInPlace::standard_input_is_a_usage_error()
{
    // Standard input is a regular file, whose position would move if it
    // were read; the file named is not touched either.
    QFETCH(QStringList, arguments);
    const QString file = write("named.txt", "하하하\n");
    const QString input = write("input.txt", "네 네 네\n");
    const QString err_path = path("stderr.txt");
    const FileState before = state_of(file);
    arguments.replaceInStrings("FILE", file);

    const int in_fd = ::open(QFile::encodeName(input).constData(), O_RDONLY);
    QVERIFY(in_fd >= 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    const QByteArray err_file = QFile::encodeName(err_path);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QByteArray program = QUINTARA_CLEAN;
    QList<QByteArray> strings;
    for (const QString& argument : arguments)
        strings.push_back(QFile::encodeName(argument));
    std::vector<char*> argv{program.data()};
    for (QByteArray& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    QCOMPARE(posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    const off_t position = ::lseek(in_fd, 0, SEEK_CUR);
    ::close(in_fd);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 2);
    QCOMPARE(read_bytes(err_path),
             QByteArray("quintara-clean: --in-place needs the names of the files to edit; "
                        "standard input cannot be edited in place\n"));
    QCOMPARE(position, off_t(0));
    QVERIFY(same_state(state_of(file), before));
}

void TestCleanInPlace::signal_removes_the_temporary_file_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGQUIT") << SIGQUIT;
}

void TestCleanInPlace::signal_removes_the_temporary_file()
{
    // Windows of 16 bytes make the run long; once its temporary
    // file shows, the signal comes. The tool ends by that signal, as it
    // would without a handler, the file untouched and nothing left.
    QFETCH(int, signal_number);
    const QString directory = make_dir("slow");
    const QString file = write("slow/long.txt", transcript(100000));
    const FileState before = state_of(file);
    QByteArray program = QUINTARA_CLEAN;
    QByteArray in_place = "-i";
    QByteArray one_thread = "--threads=1";
    QByteArray name = QFile::encodeName(file);
    char* argv[] = {program.data(), in_place.data(), one_thread.data(), name.data(), nullptr};
    QByteArray chunk = CHUNK_VARIABLE + QByteArray("=16");
    std::vector<char*> envp{chunk.data()};
    for (char** entry = environ; *entry != nullptr; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);
    // The signal as a shell leaves it to the programs it starts, not as
    // this test process may have it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // No core file from SIGQUIT.
    const rlimit no_core{.rlim_cur = 0, .rlim_max = 0};
    QCOMPARE(::setrlimit(RLIMIT_CORE, &no_core), 0);
    pid_t pid = -1;
    QCOMPARE(posix_spawn(&pid, program.constData(), nullptr, &attributes, argv, envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    bool seen = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen && std::chrono::steady_clock::now() < give_up) {
        seen = entries_of(directory).size() > 1;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, signal_number);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(seen, "the temporary file never showed");
    QVERIFY2(WIFSIGNALED(status), "the tool ended before the signal came");
    QCOMPARE(WTERMSIG(status), signal_number);
    QVERIFY(same_state(state_of(file), before));
    QCOMPARE(entries_of(directory), QStringList{"long.txt"});
}

void TestCleanInPlace::signal_as_the_temporary_file_is_made_data()
{
    // strace holds each file the tool opens for a while after it is made, so
    // that the signal comes between the making of the temporary file and the
    // next step: on one thread, and with the pool's workers running (started
    // for a first, larger file), to any of which the signal could go.
    QTest::addColumn<QString>("threads");
    QTest::addColumn<bool>("first_file");
    QTest::newRow("one thread") << "1" << false;
    QTest::newRow("workers running") << "4" << true;
}

void TestCleanInPlace::signal_as_the_temporary_file_is_made()
{
#ifndef __linux__
    QSKIP("the system calls are held through strace, on Linux");
#else
    QFETCH(QString, threads);
    QFETCH(bool, first_file);
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    const QString directory = make_dir("held");
    const QString first = write("held/first.txt", transcript(30000));
    const QString file = write("held/f.txt", "하하하\n");
    const FileState before = state_of(file);
    QStringList arguments{"-f",
                          "-qq",
                          "-o",
                          "/dev/null",
                          "-e",
                          "trace=openat",
                          "-e",
                          "inject=openat:delay_exit=300000",
                          QStringLiteral(QUINTARA_CLEAN),
                          "-i",
                          "--threads=" + threads};
    if (first_file)
        arguments << first;
    arguments << file;
    QProcess traced;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    traced.setProcessEnvironment(environment);
    traced.start(strace, arguments);
    QVERIFY(traced.waitForStarted());
    const auto made = [&] {
        return !entries_of(directory).filter(QStringLiteral(".f.txt.quintara-clean-")).isEmpty();
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!made() && traced.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!made()) {
        traced.waitForFinished();
        const QByteArray errors = traced.readAllStandardError();
        if (errors.contains("ptrace") || errors.contains("not permitted"))
            QSKIP(qPrintable("strace cannot trace here: " + QString::fromLocal8Bit(errors)));
        QFAIL(qPrintable("the temporary file never showed: " + QString::fromLocal8Bit(errors)));
    }
    // The tool is strace's one child.
    const QString strace_pid = QString::number(traced.processId());
    QFile children("/proc/" + strace_pid + "/task/" + strace_pid + "/children");
    if (!children.open(QIODevice::ReadOnly))
        QSKIP("this kernel does not list a process's children");
    const pid_t tool = static_cast<pid_t>(children.readAll().trimmed().toLongLong());
    QVERIFY(tool > 0);
    QCOMPARE(::kill(tool, SIGTERM), 0);
    QVERIFY(traced.waitForFinished(60000));
    QCOMPARE(entries_of(directory), QStringList({"f.txt", "first.txt"}));
    QVERIFY(same_state(state_of(file), before));
#endif
}

void TestCleanInPlace::file_changed_while_read_is_left_as_it_is_data()
{
    // Cut short, the file may have given bytes it never held: the tool stops
    // there. Text appended or written over it is not lost: the file is kept
    // as the writer left it, and the tool goes on to the next file.
    QTest::addColumn<QString>("change");     // "cut", "append", "overwrite"
    QTest::addColumn<qsizetype>("cut_by");   // bytes cut off; -1: all; -2: half
    QTest::addColumn<QByteArray>("message"); // after "quintara-clean: PATH: "
    QTest::addColumn<bool>("stops");         // the tool stops there: the file after is kept
    const QByteArray shorter = "the file became shorter while it was read";
    const QByteArray written = "the file was written to while it was read";
    QTest::newRow("cut by 100 bytes") << "cut" << qsizetype(100) << shorter << true;
    QTest::newRow("cut to half") << "cut" << qsizetype(-2) << shorter << true;
    QTest::newRow("cut to nothing") << "cut" << qsizetype(-1) << shorter << true;
    QTest::newRow("text appended") << "append" << qsizetype(0) << written << false;
    QTest::newRow("text written over") << "overwrite" << qsizetype(0) << written << false;
}

void TestCleanInPlace::file_changed_while_read_is_left_as_it_is()
{
    // Windows of 16 bytes make the run long; once its temporary file shows,
    // the file is changed. The tool says so, status 1: the file is not
    // replaced (it holds what the change left), and nothing is left behind.
    QFETCH(QString, change);
    QFETCH(qsizetype, cut_by);
    QFETCH(QByteArray, message);
    QFETCH(bool, stops);
    const QString directory = make_dir("changed");
    const QByteArray text = transcript(100000);
    const QString file = write("changed/long.txt", text);
    const QString after = write("changed/after.txt", "하하하\n");
    const QString err_path = path("changed_stderr.txt");
    const FileState after_before = state_of(after);
    const ino_t inode = state_of(file).inode;
    QByteArray program = QUINTARA_CLEAN;
    QByteArray in_place = "-i";
    QByteArray one_thread = "--threads=1";
    QByteArray name = QFile::encodeName(file);
    QByteArray after_name = QFile::encodeName(after);
    char* argv[] = {program.data(), in_place.data(),   one_thread.data(),
                    name.data(),    after_name.data(), nullptr};
    QByteArray chunk = CHUNK_VARIABLE + QByteArray("=16");
    std::vector<char*> envp{chunk.data()};
    for (char** entry = environ; *entry != nullptr; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray err_file = QFile::encodeName(err_path);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    QCOMPARE(posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool seen = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen && std::chrono::steady_clock::now() < give_up) {
        seen = entries_of(directory).size() > 2;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QByteArray left_text = text;
    if (change == "cut") {
        left_text.truncate(cut_by == -1   ? 0
                           : cut_by == -2 ? text.size() / 2
                                          : text.size() - cut_by);
        QCOMPARE(::truncate(name.constData(), off_t(left_text.size())), 0);
    } else {
        // Appended, or written over the last line of its kind (still valid
        // UTF-8, and near the end, which the tool reads last).
        const QByteArray bytes = change == "append" ? "네 네 네 appended\n" : "하 하 하\n";
        const off_t at =
            change == "append" ? off_t(text.size()) : off_t(text.lastIndexOf("네 네 네\n"));
        QVERIFY(at > text.size() - 100);
        left_text.replace(qsizetype(at), bytes.size(), bytes);
        const int fd = ::open(name.constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, bytes.constData(), size_t(bytes.size()), at), ssize_t(bytes.size()));
        ::close(fd);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(seen, "the temporary file never showed");
    QVERIFY2(WIFEXITED(status), "ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 1);
    QCOMPARE(read_bytes(err_path),
             "quintara-clean: " + name + ": " + message + "; the file is left unchanged\n");
    const FileState left = state_of(file);
    QCOMPARE(left.inode, inode);
    QVERIFY(left.bytes == left_text);
    if (stops)
        QVERIFY(same_state(state_of(after), after_before));
    else
        QCOMPARE(read_bytes(after), QByteArray("하\n"));
    QCOMPARE(entries_of(directory), QStringList({"after.txt", "long.txt"}));
}

namespace {

struct Traced {
    int status = -1; // -2: strace cannot run here, `err` says why
    QByteArray err;
};

// quintara-clean under strace with `strace_arguments` in front of it; the
// tool's messages and strace's own go to standard error, the trace to the
// file that "-o" names.
Traced run_traced(const QStringList& strace_arguments, const QStringList& arguments)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        return {-2, "strace is not installed"};
    QProcess traced;
    // LeakSanitizer, in a sanitizer build, cannot run under ptrace.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    traced.setProcessEnvironment(environment);
    traced.start(strace,
                 strace_arguments + QStringList{QStringLiteral(QUINTARA_CLEAN)} + arguments);
    traced.closeWriteChannel();
    if (!traced.waitForFinished(60000))
        return {-1, "strace did not end"};
    const QByteArray err = traced.readAllStandardError();
    if (clean_test::strace_cannot_trace(err))
        return {-2, "strace cannot trace here: " + err};
    return {traced.exitStatus() == QProcess::NormalExit ? traced.exitCode() : -1, err};
}

} // namespace

void TestCleanInPlace::synced_then_renamed_then_directory_synced()
{
    // The new file is synced before its rename and the directory after it,
    // so that both the text and its new name survive a power cut; the
    // rename names the directory by the descriptor it was read from.
    const QString file = write("synced.txt", "하하하\n");
    const QString log = path("trace.log");
    const Traced run = run_traced(
        {"-f", "-o", log, "-e", "trace=open,openat,fsync,fdatasync,rename,renameat,renameat2"},
        {"-i", "--threads=1", file});
    if (run.status == -2)
        QSKIP(run.err.constData());
    QCOMPARE(run.status, 0);
    QCOMPARE(read_bytes(file), QByteArray("하\n"));
    const QStringList lines = QString::fromUtf8(read_bytes(log)).split(u'\n');
    const QRegularExpression directory_open(
        QStringLiteral(R"(open(at)?\((AT_FDCWD, )?"%1", [^)]*O_DIRECTORY[^)]*\)\s+= (\d+))")
            .arg(QRegularExpression::escape(dir_->path())));
    const QRegularExpression temporary_open(QStringLiteral(
        R"(openat\((\d+), "\.synced\.txt\.quintara-clean-[A-Za-z0-9]{8}", [^)]*O_EXCL[^)]*\)\s+= (\d+))"));
    const QRegularExpression rename_line(QStringLiteral(
        R"(renameat2?\((\d+), "\.synced\.txt\.quintara-clean-[A-Za-z0-9]{8}", (\d+), "synced\.txt"(, 0)?\)\s+= 0)"));
    const QRegularExpression sync_line(QStringLiteral(R"(f(data)?sync\((\d+)\)\s+= 0)"));
    QString directory_fd;
    QString temporary_fd;
    bool temporary_synced = false;
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < lines.size() && renamed < 0; ++i) {
        if (const auto open = directory_open.match(lines[i]); open.hasMatch())
            directory_fd = open.captured(3);
        else if (const auto made = temporary_open.match(lines[i]); made.hasMatch()) {
            QCOMPARE(made.captured(1), directory_fd);
            temporary_fd = made.captured(2);
        } else if (const auto sync = sync_line.match(lines[i]); sync.hasMatch())
            temporary_synced = temporary_synced || sync.captured(2) == temporary_fd;
        else if (const auto rename = rename_line.match(lines[i]); rename.hasMatch()) {
            renamed = i;
            QCOMPARE(rename.captured(1), directory_fd);
            QCOMPARE(rename.captured(2), directory_fd);
        }
    }
    QVERIFY2(renamed >= 0 && !temporary_fd.isEmpty(), qPrintable(lines.join(u'\n')));
    QVERIFY2(temporary_synced, "no fsync of the new file before the rename");
    bool directory_synced = false;
    for (qsizetype i = renamed + 1; i < lines.size(); ++i) {
        const auto sync = sync_line.match(lines[i]);
        directory_synced =
            directory_synced || (sync.hasMatch() && sync.captured(2) == directory_fd);
    }
    QVERIFY2(directory_synced, "no fsync of the directory after the rename");
}

void TestCleanInPlace::long_name_gives_a_utf8_temporary_name_data()
{
    // A file name too long to be kept whole in the temporary file's name is
    // shortened there at a character's edge: some file systems (those of
    // macOS) take only UTF-8 names. ASCII letters in front put the cut at
    // each byte of a Hangul syllable and of an emoji.
    QTest::addColumn<QByteArray>("name");
    for (int letters = 0; letters < 4; ++letters) {
        const QByteArray front(letters, 'a');
        QTest::newRow(QByteArray::number(letters) + " letters, then Hangul")
            << front + QString(80, u'한').toUtf8();
        QTest::newRow(QByteArray::number(letters) + " letters, then emoji")
            << front + QString::fromUtf8("😀").repeated(60).toUtf8();
    }
}

void TestCleanInPlace::long_name_gives_a_utf8_temporary_name()
{
    QFETCH(QByteArray, name);
    QVERIFY(name.size() <= 255);
    const QString file = write(QFile::decodeName(name), "하하하\n");
    const QString log = path("long_name.trace");
    // -xx: every string in hexadecimal, so that its bytes can be read back.
    const Traced run = run_traced({"-f", "-xx", "-s", "512", "-o", log, "-e", "trace=openat"},
                                  {"-i", "--threads=1", file});
    if (run.status == -2)
        QSKIP(run.err.constData());
    QCOMPARE(run.status, 0);
    QCOMPARE(read_bytes(file), QByteArray("하\n"));
    const QRegularExpression temporary_open(
        QStringLiteral(R"re(openat\(\d+, "((?:\\x[0-9a-f]{2})+)", [^)]*O_EXCL)re"));
    const auto made = temporary_open.match(QString::fromLatin1(read_bytes(log)));
    QVERIFY2(made.hasMatch(), "no temporary file made");
    const QByteArray temporary =
        QByteArray::fromHex(made.captured(1).remove(QStringLiteral("\\x")).toLatin1());
    QVERIFY2(temporary.startsWith("." + name.left(200)), temporary.constData());
    QVERIFY(temporary.size() <= 255);
    QVERIFY2(QString::fromUtf8(temporary).toUtf8() == temporary,
             "the temporary file's name is not UTF-8");
}

void TestCleanInPlace::injected_fault_leaves_the_file_unchanged_data()
{
    // strace makes a system call fail; the output's writev is the only one
    // in the tool, so a full disk shows there.
    QTest::addColumn<QString>("inject");
    QTest::addColumn<QByteArray>("message"); // after "quintara-clean: PATH: "; %D: its directory
    QTest::addColumn<bool>("replaced");
    const QByteArray unchanged = "; the file is left unchanged";
    QTest::newRow("full disk") << "inject=writev:error=ENOSPC"
                               << "cannot write the filtered text to a temporary file in %D: " +
                                      QByteArray(strerror(ENOSPC)) + unchanged
                               << false;
    QTest::newRow("failed sync of the file")
        << "inject=fsync:error=EIO:when=1"
        << "cannot sync the filtered text to storage: " + QByteArray(strerror(EIO)) + unchanged
        << false;
    QTest::newRow("failed rename")
        << "inject=rename,renameat,renameat2:error=EXDEV"
        << "cannot rename the filtered text over the file: " + QByteArray(strerror(EXDEV)) +
               unchanged
        << false;
    // Then the new text is in place, and the message says so.
    QTest::newRow("failed sync of the directory")
        << "inject=fsync:error=EIO:when=2"
        << "the filtered text is in place, but its directory %D could not be synced: " +
               QByteArray(strerror(EIO))
        << true;
}

void TestCleanInPlace::injected_fault_leaves_the_file_unchanged()
{
    QFETCH(QString, inject);
    QFETCH(QByteArray, message);
    QFETCH(bool, replaced);
    const QString directory = make_dir("faults");
    const QByteArray text = transcript(300);
    const QString file = write("faults/target.txt", text);
    const FileState before = state_of(file);
    const Traced run = run_traced({"-f", "-o", "/dev/null", "-e", inject}, {"-i", file});
    if (run.status == -2)
        QSKIP(run.err.constData());
    QCOMPARE(run.status, 3);
    QCOMPARE(run.err, "quintara-clean: " + QFile::encodeName(file) + ": " +
                          message.replace("%D", QFile::encodeName(directory)) + "\n");
    if (replaced)
        QVERIFY(read_bytes(file) == filtered(text));
    else
        QVERIFY(same_state(state_of(file), before));
    QCOMPARE(entries_of(directory), QStringList{"target.txt"});
}

QTEST_APPLESS_MAIN(TestCleanInPlace)
#include "tst_clean_in_place.moc"
