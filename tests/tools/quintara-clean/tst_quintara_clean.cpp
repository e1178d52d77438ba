// quintara-clean as a real process on real files in a temporary directory:
// standard input (a pipe, and a regular file), several files in order,
// --min-repeats with leading zeros and its bad values, invalid UTF-8 and
// missing files (named on standard error, nothing of them written, status 1,
// the other files still written), invalid bytes in a later chunk of a file,
// files cut into chunks at many places against the filter's whole-text
// result, a failed write of standard output (a full device, a closed pipe:
// status 3), --help, and a large input; --threads, and no thread started
// with --threads 1 (counted through strace); standard input longer
// than a window spooled to $TMPDIR (nothing left there) and a spool that
// cannot be made or written (status 1, nothing written), nothing of it
// left behind when the tool is killed or unnamed files are refused; a file
// cut short while the tool writes it (status 1, never 0); a file-size limit on
// standard output (status 3 and a message, not SIGXFSZ); standard input
// opened at a position other than its start; standard input or output
// closed when the tool starts, and --help or --version that cannot be
// written; a non-blocking pipe on standard input; and memory that runs
// out (status 1 and a message, not an abort).
#include "clean_test_texts.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <quintara/hangul_repeat_filter.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

using clean_test::CHUNK_VARIABLE;
using clean_test::filtered;
using clean_test::strace_cannot_trace;

struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

struct Call {
    QStringList arguments;
    QByteArray input;          // written to a pipe on standard input
    QString input_file;        // or this file as standard input
    qsizetype chunk_bytes = 0; // 0: the default
};

Run clean(const Call& call)
{
    QProcess process;
    if (call.chunk_bytes > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(CHUNK_VARIABLE, QString::number(call.chunk_bytes));
        process.setProcessEnvironment(environment);
    }
    if (!call.input_file.isEmpty())
        process.setStandardInputFile(call.input_file);
    process.start(QStringLiteral(QUINTARA_CLEAN), call.arguments);
    if (!process.waitForStarted())
        return {-1, {}, "did not start"};
    if (call.input_file.isEmpty()) {
        process.write(call.input);
        process.closeWriteChannel();
    }
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

Run clean(const QStringList& arguments, const QByteArray& input = {})
{
    return clean(Call{arguments, input, {}, 0});
}

// UTF-8 text made to be cut: Hangul words from few syllables (so that they
// repeat, spaced and back to back), every kind of whitespace, cut points of
// one to four bytes (some next to the classes' edges), and one long stretch
// of Hangul and whitespace with no cut point.
QByteArray text_to_cut(std::uint32_t seed, int words)
{
    static const char* const syllables[] = {"하", "안", "녕", "네", "대", "박"};
    static const char* const whitespace[] = {
        " ",      "  ",     "\n",     "\r\n",   "\t",     "\x1C",   "\u0085", "\u00A0",
        "\u1680", "\u2000", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    static const char* const cut_points[] = {".",      ",",      "a",      "7",      "é",
                                             "ㅋ",     "😀",      "\u200B", "\uFEFF", "\uABFF",
                                             "\uD7B0", "\u2060", "\u180E"};
    std::mt19937 rng(seed);
    const auto pick = [&](const auto& list) {
        return list[rng() % (sizeof list / sizeof list[0])];
    };
    QByteArray text;
    for (int i = 0; i < words; ++i) {
        QByteArray word;
        for (int length = 1 + static_cast<int>(rng() % 3); length > 0; --length)
            word += pick(syllables);
        const int copies = rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 5) : 1;
        for (int copy = 0; copy < copies; ++copy) {
            text += word;
            if (rng() % 2 == 0)
                text += pick(whitespace);
        }
        if (rng() % 3 == 0)
            text += pick(cut_points);
        if (i == words / 2) {
            for (int j = 0; j < 3000; ++j)
                text += rng() % 4 == 0 ? pick(whitespace) : pick(syllables);
        }
    }
    return text;
}

// Starts quintara-clean with `arguments`, standard input and output on the
// descriptors given (-1: closed) and standard error into `err_path`; its
// process id, or -1. `environment` entries ("NAME=VALUE") are added to this
// process's.
pid_t spawn_clean(const QStringList& arguments, int in_fd, int out_fd, const QString& err_path,
                  const QList<QByteArray>& environment = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [from, to] : {std::pair{in_fd, 0}, std::pair{out_fd, 1}}) {
        if (from < 0)
            posix_spawn_file_actions_addclose(&actions, to);
        else
            posix_spawn_file_actions_adddup2(&actions, from, to);
    }
    const QByteArray err_file = err_path.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 2, err_file.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QByteArray program = QUINTARA_CLEAN;
    QList<QByteArray> strings;
    for (const QString& argument : arguments)
        strings.push_back(argument.toLocal8Bit());
    std::vector<char*> argv{program.data()};
    for (QByteArray& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    QList<QByteArray> environment_strings = environment;
    std::vector<char*> envp;
    for (QByteArray& entry : environment_strings)
        envp.push_back(entry.data());
    for (char** entry = environ; *entry != nullptr; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The exit status of `pid`, or -1 when a signal ended it.
int exit_status(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestQuintaraClean : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void standard_input_data();
    void standard_input();
    void several_files_in_order();
    void invalid_utf8_is_skipped_and_reported_data();
    void invalid_utf8_is_skipped_and_reported();
    void unreadable_input_is_reported_data();
    void unreadable_input_is_reported();
    void bad_usage_data();
    void bad_usage();
    void chunks_give_the_whole_text_result_data();
    void chunks_give_the_whole_text_result();
    void failed_write_of_standard_output_data();
    void failed_write_of_standard_output();
    void help();
    void large_input();
    void threads_give_the_same_bytes();
    void one_thread_starts_no_thread_data();
    void one_thread_starts_no_thread();
    void long_standard_input_is_spooled_data();
    void long_standard_input_is_spooled();
    void spool_failure_is_reported_data();
    void spool_failure_is_reported();
    void spool_leaves_nothing_behind_data();
    void spool_leaves_nothing_behind();
    void file_cut_short_while_written_data();
    void file_cut_short_while_written();
    void file_size_limit_on_standard_output_data();
    void file_size_limit_on_standard_output();
    void standard_input_at_a_position_data();
    void standard_input_at_a_position();
    void out_of_memory_is_reported_data();
    void out_of_memory_is_reported();
    void closed_or_full_standard_stream_data();
    void closed_or_full_standard_stream();
    void nonblocking_standard_input_data();
    void nonblocking_standard_input();

private:
    QString write_file(const QString& name, const QByteArray& bytes);
    QTemporaryDir dir_;
};

QString TestQuintaraClean::write_file(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestQuintaraClean::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void TestQuintaraClean::standard_input_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray example = "안녕 안녕 안녕 하세요. 정말정말 좋아요\n";
    const QByteArray example_2 = "안녕 하세요. 정말 좋아요\n";
    const QByteArray example_3 = "안녕 안녕 안녕 하세요. 정말 좋아요\n";
    QTest::newRow("no arguments") << QStringList() << example << example_2;
    QTest::newRow("dash") << QStringList{"-"} << example << example_2;
    QTest::newRow("--min-repeats 3") << QStringList{"--min-repeats", "3"} << example << example_3;
    QTest::newRow("--min-repeats 0002")
        << QStringList{"--min-repeats", "0002"} << example << example_2;
    QTest::newRow("--min-repeats=000000000003")
        << QStringList{"--min-repeats=000000000003"} << example << example_3;
    QTest::newRow("--min-repeats 2147483647 with leading zeros")
        << QStringList{"--min-repeats", "0002147483647"} << QByteArray("하 하 하하하")
        << QByteArray("하 하 하하하");
    QTest::newRow("--min-repeats=1")
        << QStringList{"--min-repeats=1", "-"} << QByteArray("네 네, 하하") << QByteArray("네, 하");
    QTest::newRow("empty input") << QStringList() << QByteArray() << QByteArray();
    QTest::newRow("--threads 1") << QStringList{"--threads", "1"} << example << example_2;
    QTest::newRow("--threads=0003") << QStringList{"--threads=0003"} << example << example_2;
    QTest::newRow("other scripts and CRLF pass through")
        << QStringList() << QByteArray("go go go\r\nÀ 😀 ㅋㅋㅋ\r\n")
        << QByteArray("go go go\r\nÀ 😀 ㅋㅋㅋ\r\n");
}

void TestQuintaraClean::standard_input()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    // From a pipe, and from a regular file, which is read as a file.
    const QString file = write_file("standard_input.txt", input);
    for (const Call& call : {Call{arguments, input, {}, 0}, Call{arguments, {}, file, 0}}) {
        const Run run = clean(call);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, output);
    }
}

void TestQuintaraClean::several_files_in_order()
{
    const QString first = write_file("first.txt", "하하하\n");
    const QString second = write_file("second.txt", "대박대박 대박대박 대박대박\n");
    const Run run = clean({first, "-", second, first}, "네 네 네\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("하\n네\n대박\n하\n"));
}

void TestQuintaraClean::invalid_utf8_is_skipped_and_reported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("chunk_bytes");
    QTest::newRow("stray byte") << QByteArray("안녕 \xFF 안녕") << qsizetype(7) << qsizetype(0);
    QTest::newRow("truncated at the end")
        << QByteArray("하하하\xED\x95") << qsizetype(9) << qsizetype(0);
    QTest::newRow("encoded surrogate first")
        << QByteArray("\xED\xA0\x80") << qsizetype(0) << qsizetype(0);
    // Valid text over many chunks, then a bad sequence: nothing of the file
    // is written although its first chunks were valid.
    const QByteArray valid = text_to_cut(1, 2000);
    const auto at = valid.size();
    // The code point boundary at or before byte 4094.
    qsizetype edge = 4094;
    while ((static_cast<unsigned char>(valid[edge]) & 0xC0) == 0x80)
        --edge;
    for (const qsizetype chunk : {qsizetype(4), qsizetype(7), qsizetype(4096), qsizetype(0)}) {
        const QByteArray size = "in chunks of " + QByteArray::number(chunk);
        QTest::newRow("overlong in a later chunk, " + size) << valid + "\xC1\xBF 하" << at << chunk;
        QTest::newRow("truncated at the end, " + size) << valid + "\xF0\x9F\x98" << at << chunk;
        QTest::newRow("surrogate near a page's edge, " + size)
            << valid.left(edge) + "\xED\xB0\x80" + valid << edge << chunk;
    }
}

void TestQuintaraClean::invalid_utf8_is_skipped_and_reported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, chunk_bytes);
    const QString good = write_file("good.txt", "네 네 네\n");
    const QString bad = write_file("bad.txt", bytes);
    const QByteArray where = "invalid UTF-8 at byte offset " + QByteArray::number(offset) + "\n";

    const Run run = clean(Call{{good, bad, good}, {}, {}, chunk_bytes});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray("네\n네\n"));
    QVERIFY2(run.err.contains(bad.toUtf8() + ": " + where), run.err.constData());

    const Run piped = clean(Call{{}, bytes, {}, chunk_bytes});
    QCOMPARE(piped.status, 1);
    QCOMPARE(piped.out, QByteArray());
    QVERIFY2(piped.err.contains("standard input: " + where), piped.err.constData());
}

void TestQuintaraClean::unreadable_input_is_reported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("missing file") << QStringLiteral("no-such-file.txt")
                                  << QByteArray(std::strerror(ENOENT));
    QTest::newRow("directory") << QStringLiteral(".") << QByteArray(std::strerror(EISDIR));
}

void TestQuintaraClean::unreadable_input_is_reported()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, reason);
    const QString good = write_file("present.txt", "하하하");
    const QString path = dir_.filePath(name);
    const Run run = clean({path, good});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray("하"));
    QVERIFY2(run.err.contains(path.toUtf8() + ": " + reason), run.err.constData());
}

void TestQuintaraClean::bad_usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("chunk_variable");
    QTest::addColumn<QByteArray>("named");
    QTest::newRow("not a number") << QStringList{"--min-repeats", "two"} << QByteArray()
                                  << QByteArray("'two'");
    QTest::newRow("zero") << QStringList{"--min-repeats", "0"} << QByteArray() << QByteArray("'0'");
    QTest::newRow("zeros") << QStringList{"--min-repeats", "0000"} << QByteArray()
                           << QByteArray("'0000'");
    QTest::newRow("negative") << QStringList{"--min-repeats=-3"} << QByteArray()
                              << QByteArray("'-3'");
    QTest::newRow("plus sign") << QStringList{"--min-repeats=+3"} << QByteArray()
                               << QByteArray("'+3'");
    QTest::newRow("one above the range")
        << QStringList{"--min-repeats", "2147483648"} << QByteArray() << QByteArray("'2147483648'");
    QTest::newRow("far above the range")
        << QStringList{"--min-repeats", "000099999999999999999999"} << QByteArray()
        << QByteArray("'000099999999999999999999'");
    QTest::newRow("trailing junk")
        << QStringList{"--min-repeats", "3x"} << QByteArray() << QByteArray("'3x'");
    QTest::newRow("leading space")
        << QStringList{"--min-repeats", " 3"} << QByteArray() << QByteArray("' 3'");
    QTest::newRow("empty") << QStringList{"--min-repeats="} << QByteArray() << QByteArray("''");
    QTest::newRow("missing value") << QStringList{"--min-repeats"} << QByteArray()
                                   << QByteArray("--min-repeats needs a value");
    QTest::newRow("unknown option")
        << QStringList{"--repeats", "3"} << QByteArray() << QByteArray("'--repeats'");
    QTest::newRow("no threads") << QStringList{"--threads", "0"} << QByteArray()
                                << QByteArray("--threads: '0'");
    QTest::newRow("too many threads")
        << QStringList{"--threads=1025"} << QByteArray() << QByteArray("--threads: '1025'");
    QTest::newRow("threads not a number")
        << QStringList{"--threads", "all"} << QByteArray() << QByteArray("--threads: 'all'");
    QTest::newRow("threads missing value")
        << QStringList{"--threads"} << QByteArray() << QByteArray("--threads needs a value");
    QTest::newRow("chunk size too small")
        << QStringList() << QByteArray("3") << QByteArray("QUINTARA_CLEAN_CHUNK_BYTES: '3'");
    QTest::newRow("chunk size not a number")
        << QStringList() << QByteArray("1k") << QByteArray("QUINTARA_CLEAN_CHUNK_BYTES: '1k'");
}

void TestQuintaraClean::bad_usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, chunk_variable);
    QFETCH(QByteArray, named);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!chunk_variable.isEmpty())
        environment.insert(CHUNK_VARIABLE, QString::fromUtf8(chunk_variable));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUINTARA_CLEAN), arguments);
    QVERIFY(process.waitForStarted());
    process.write("하하하");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains(named), err.constData());
}

void TestQuintaraClean::chunks_give_the_whole_text_result_data()
{
    QTest::addColumn<int>("min_repeats");
    QTest::newRow("min_repeats 1") << 1;
    QTest::newRow("min_repeats 2") << 2;
    QTest::newRow("min_repeats 3") << 3;
}

void TestQuintaraClean::chunks_give_the_whole_text_result()
{
    // A file cut at many places, as a named file, as a regular file on
    // standard input and through a pipe, gives the bytes of the filter on
    // the whole text. Chunks of 4 to 20 bytes cut it at nearly every cut
    // point; the long stretch without one makes the window grow; chunks
    // around a page put window edges at many other places.
    QFETCH(int, min_repeats);
    const QByteArray text = text_to_cut(static_cast<std::uint32_t>(min_repeats), 1500);
    const QByteArray expected = filtered(text, min_repeats);
    QVERIFY(expected.size() < text.size() * 9 / 10);
    const QString path = write_file("to_cut.txt", text);
    const QStringList arguments{"--min-repeats", QString::number(min_repeats)};
    std::vector<qsizetype> chunk_sizes;
    for (qsizetype chunk = 4; chunk <= 20; ++chunk)
        chunk_sizes.push_back(chunk);
    for (const qsizetype chunk : {64, 1000, 4095, 4096, 4097, 10000, 0})
        chunk_sizes.push_back(chunk);
    for (const qsizetype chunk : chunk_sizes) {
        const Call calls[] = {{arguments + QStringList{path}, {}, {}, chunk},
                              {arguments, {}, path, chunk},
                              {arguments, text, {}, chunk}};
        for (const Call& call : calls) {
            const Run run = clean(call);
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.status, 0);
            if (run.out != expected)
                QFAIL(qPrintable(QStringLiteral("chunks of %1 bytes, %2: results differ")
                                     .arg(chunk)
                                     .arg(call.input_file.isEmpty()
                                              ? (call.input.isEmpty() ? "file" : "pipe")
                                              : "standard input file")));
        }
    }
}

void TestQuintaraClean::failed_write_of_standard_output_data()
{
    QTest::addColumn<bool>("closed_pipe"); // else /dev/full
    QTest::addColumn<bool>("from_file");   // else standard input
    QTest::addColumn<QByteArray>("reason");
    const QByteArray no_space = std::strerror(ENOSPC);
    const QByteArray broken_pipe = std::strerror(EPIPE);
    QTest::newRow("full device, file") << false << true << no_space;
    QTest::newRow("full device, standard input") << false << false << no_space;
    QTest::newRow("closed pipe, file") << true << true << broken_pipe;
    QTest::newRow("closed pipe, standard input") << true << false << broken_pipe;
}

void TestQuintaraClean::failed_write_of_standard_output()
{
    // Status 3 and a message, not a silent death by SIGPIPE; the tool stops
    // at the failed write and does not go on to the next file.
    QFETCH(bool, closed_pipe);
    QFETCH(bool, from_file);
    QFETCH(QByteArray, reason);
    const QString input = write_file("to_write.txt", "안녕 안녕 안녕 하세요\n");
    const QString missing = dir_.filePath("never-reached.txt");
    const QString err_path = dir_.filePath("stderr.txt");

    int out_fd = -1;
    if (closed_pipe) {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        out_fd = ends[1];
    } else {
        if (!QFile::exists("/dev/full"))
            QSKIP("this system has no /dev/full");
        out_fd = ::open("/dev/full", O_WRONLY);
        QVERIFY(out_fd >= 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray input_path = input.toLocal8Bit();
    const QByteArray err_file = err_path.toLocal8Bit();
    // Standard input: nothing, or the text through a pipe.
    int in_ends[2];
    QCOMPARE(::pipe(in_ends), 0);
    if (!from_file) {
        const QByteArray text = "안녕 안녕 안녕 하세요\n";
        QCOMPARE(::write(in_ends[1], text.constData(), size_t(text.size())), ssize_t(text.size()));
    }
    ::close(in_ends[1]);
    posix_spawn_file_actions_adddup2(&actions, in_ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QByteArray program = QUINTARA_CLEAN;
    QByteArray missing_path = missing.toLocal8Bit();
    std::vector<char*> argv{program.data()};
    QByteArray dash = "-";
    argv.push_back(from_file ? const_cast<char*>(input_path.constData()) : dash.data());
    argv.push_back(missing_path.data());
    argv.push_back(nullptr);
    // SIGPIPE as a shell leaves it, not ignored as in this test process.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_fd);
    ::close(in_ends[0]);
    QCOMPARE(spawned, 0);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFEXITED(status), "ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 3);
    QFile err_file_read(err_path);
    QVERIFY(err_file_read.open(QIODevice::ReadOnly));
    const QByteArray err = err_file_read.readAll();
    QCOMPARE(err, "quintara-clean: cannot write standard output: " + reason + "\n");
}

void TestQuintaraClean::help()
{
    const Run run = clean({"--help"});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("--min-repeats"));
    QVERIFY(run.out.contains("--threads"));
    for (const char* status : {"  0  ", "  1  ", "  2  ", "  3  "})
        QVERIFY2(run.out.contains(status), status);
}

void TestQuintaraClean::large_input()
{
    // 300,000 copies of one syllable: the first pass keeps 100,000 and the
    // second halves them; one stretch longer than the default chunk.
    QByteArray input;
    for (int i = 0; i < 300000; ++i)
        input += "하";
    input += "\n";
    const Run run = clean({}, input);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.size(), qsizetype(50000 * 3 + 1));
    QVERIFY(run.out.startsWith("하하하"));
    const Run from_file = clean({write_file("large.txt", input)});
    QCOMPARE(from_file.status, 0);
    QCOMPARE(from_file.out, run.out);
}

void TestQuintaraClean::threads_give_the_same_bytes()
{
    // Enough Hangul to be shared out, in one window and in many.
    const QByteArray text = text_to_cut(21, 30000);
    const QByteArray expected = filtered(text, 2);
    const QString path = write_file("threads.txt", text);
    for (const char* threads : {"1", "2", "8"}) {
        for (const qsizetype chunk : {qsizetype(0), qsizetype(65536)}) {
            const Run run = clean(Call{{"--threads", threads, path}, {}, {}, chunk});
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.status, 0);
            QVERIFY2(run.out == expected, threads);
        }
    }
}

void TestQuintaraClean::one_thread_starts_no_thread_data()
{
    // Enough Hangul to be shared out: from a file in one window and in
    // many, and from a pipe that is spooled.
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<qsizetype>("chunk");
    QTest::newRow("file, one window") << false << qsizetype(0);
    QTest::newRow("file, windows of 64 KiB") << false << qsizetype(65536);
    QTest::newRow("pipe, spooled in windows of 64 KiB") << true << qsizetype(65536);
}

// Every thread of a Linux process is made by clone or clone3, and strace -f
// sees each such call: none with --threads 1, some with --threads 4 (which
// shows that the trace would see them).
void TestQuintaraClean::one_thread_starts_no_thread()
{
#ifndef __linux__
    QSKIP("threads are counted through strace, on Linux");
#else
    QFETCH(bool, pipe);
    QFETCH(qsizetype, chunk);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    const QByteArray text = text_to_cut(34, 30000);
    const QString path = write_file("one_thread.txt", text);
    const QString log_path = dir_.filePath("one_thread.trace");
    const QRegularExpression thread_made(QStringLiteral("^\\d+\\s+clone3?\\("),
                                         QRegularExpression::MultilineOption);
    for (const char* threads : {"1", "4"}) {
        QProcess traced;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (chunk > 0)
            environment.insert(CHUNK_VARIABLE, QString::number(chunk));
        // LeakSanitizer, in a sanitizer build, cannot run under ptrace.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        traced.setProcessEnvironment(environment);
        QStringList arguments = {"-f",
                                 "-qq",
                                 "-e",
                                 "trace=clone,clone3",
                                 "-o",
                                 log_path,
                                 QStringLiteral(QUINTARA_CLEAN),
                                 "--threads",
                                 threads};
        if (!pipe)
            arguments.push_back(path);
        traced.start(strace, arguments);
        QVERIFY(traced.waitForStarted());
        if (pipe)
            traced.write(text);
        traced.closeWriteChannel();
        QVERIFY(traced.waitForFinished(120000));
        const QByteArray errors = traced.readAllStandardError();
        if (strace_cannot_trace(errors))
            QSKIP(qPrintable("strace cannot trace here: " + QString::fromLocal8Bit(errors)));
        QCOMPARE(errors, QByteArray());
        QCOMPARE(traced.exitCode(), 0);
        QVERIFY(traced.readAllStandardOutput() == filtered(text, 2));
        const QString trace = QString::fromUtf8(read_file(log_path));
        QVERIFY2(thread_made.match(trace).hasMatch() == (threads[0] != '1'),
                 qPrintable(QStringLiteral("--threads %1:\n%2").arg(threads, trace)));
    }
#endif
}

void TestQuintaraClean::long_standard_input_is_spooled_data()
{
    // A pipe and a socket, read alike; windows of two sizes.
    // Standard output appended to, which the kernel will not copy the spool
    // into for the tool.
    QTest::addColumn<bool>("socket");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("appended");
    for (const bool socket : {false, true}) {
        for (const char* chunk : {"4096", "65537"}) {
            QTest::newRow(QByteArray(socket ? "socket" : "pipe") + ", chunks of " + chunk)
                << socket << QByteArray(chunk) << false;
        }
    }
    QTest::newRow("pipe, chunks of 65537, output appended") << false << QByteArray("65537") << true;
}

void TestQuintaraClean::long_standard_input_is_spooled()
{
    // Standard input longer than many windows gives the whole-text result,
    // and its spool leaves nothing in $TMPDIR.
    QFETCH(bool, socket);
    QFETCH(QByteArray, chunk);
    QFETCH(bool, appended);
    const QString spool_dir = dir_.filePath("spool");
    QVERIFY(QDir().mkpath(spool_dir));
    const QByteArray text = text_to_cut(5, 20000);
    const QByteArray expected = filtered(text, 2);
    int ends[2];
    if (socket)
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    else
        QCOMPARE(::pipe(ends), 0);
    const int reading = socket ? ends[1] : ends[0];
    const int writing = socket ? ends[0] : ends[1];
    // The tool must not hold the writing end, or its input never ends.
    QCOMPARE(::fcntl(writing, F_SETFD, FD_CLOEXEC), 0);
    const QByteArray before = appended ? "there before\n" : "";
    const QString out_path = write_file("spooled_out.txt", before);
    const QString err_path = dir_.filePath("spooled_err.txt");
    const int out_fd =
        ::open(out_path.toLocal8Bit().constData(), O_WRONLY | (appended ? O_APPEND : O_TRUNC));
    QVERIFY(out_fd >= 0);
    const pid_t pid = spawn_clean(
        {}, reading, out_fd, err_path,
        {CHUNK_VARIABLE + QByteArray("=") + chunk, "TMPDIR=" + spool_dir.toLocal8Bit()});
    ::close(reading);
    ::close(out_fd);
    QVERIFY(pid > 0);
    // The tool reads all of its input before it writes anything.
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t written =
            ::write(writing, text.constData() + done, size_t(text.size() - done));
        QVERIFY(written > 0);
        done += written;
    }
    ::close(writing);
    QCOMPARE(exit_status(pid), 0);
    QCOMPARE(read_file(err_path), QByteArray());
    QVERIFY(read_file(out_path) == before + expected);
    QCOMPARE(QDir(spool_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestQuintaraClean::spool_failure_is_reported_data()
{
    // Under a file-size limit the spool fails as on a full disk, partway;
    // and on a file system of 16 KiB (a tmpfs mounted for the tool alone,
    // where the tests may mount one), it fills up partway.
    QTest::addColumn<QString>("tmpdir"); // relative to the test's directory
    QTest::addColumn<int>("size_limit_blocks");
    QTest::addColumn<bool>("full_file_system");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("no such directory")
        << "missing" << 0 << false << QByteArray(std::strerror(ENOENT));
    QTest::newRow("not a directory")
        << "plain-file" << 0 << false << QByteArray(std::strerror(ENOTDIR));
    QTest::newRow("spool over the file-size limit")
        << "spool-limit" << 16 << false << QByteArray(std::strerror(EFBIG));
    QTest::newRow("full file system")
        << "spool-full" << 0 << true << QByteArray(std::strerror(ENOSPC));
}

void TestQuintaraClean::spool_failure_is_reported()
{
    QFETCH(QString, tmpdir);
    QFETCH(int, size_limit_blocks);
    QFETCH(bool, full_file_system);
    QFETCH(QByteArray, reason);
    write_file("plain-file", "x");
    QVERIFY(QDir().mkpath(dir_.filePath("spool-limit")));
    QVERIFY(QDir().mkpath(dir_.filePath("spool-full")));
    const QString directory = dir_.filePath(tmpdir);
    const QByteArray text = text_to_cut(9, 20000);
    QVERIFY(text.size() > 64 * 1024);
    QVERIFY(filtered(text, 2).size() > 64 * 1024);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(CHUNK_VARIABLE, "4096");
    environment.insert("TMPDIR", directory);
    process.setProcessEnvironment(environment);
    QString script =
        size_limit_blocks > 0 ? QStringLiteral("ulimit -f %1; ").arg(size_limit_blocks) : "";
    QStringList wrapper;
    if (full_file_system) {
        // In a mount namespace of its own, so that the mount ends with the
        // tool and is seen by nothing else.
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (::geteuid() != 0 || unshare.isEmpty())
            QSKIP("mounting a small file system needs root and unshare (util-linux)");
        wrapper = {unshare, "--mount", "--propagation", "private", "--"};
        QProcess probe;
        probe.start(unshare, {"--mount", "--propagation", "private", "--", "mount", "-t", "tmpfs",
                              "-o", "size=16k", "tmpfs", directory});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            QSKIP("a tmpfs cannot be mounted here");
        script += "mount -t tmpfs -o size=16k tmpfs \"$TMPDIR\" || exit 99; ";
    }
    const QStringList command =
        QStringList{"/bin/sh", "-c", script + "exec \"$0\"", QStringLiteral(QUINTARA_CLEAN)};
    process.start((wrapper + command).first(), (wrapper + command).mid(1));
    QVERIFY(process.waitForStarted());
    process.write(text);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(),
             "quintara-clean: standard input: cannot spool to a temporary file in " +
                 directory.toLocal8Bit() + ": " + reason + "\n");
}

void TestQuintaraClean::spool_leaves_nothing_behind_data()
{
    // The spool's files have no name from the start where the file system
    // offers that; where it does not (refused here through strace), they
    // lose it as soon as they are made. Either way nothing is left in
    // $TMPDIR, when the tool ends and when it is killed partway.
    QTest::addColumn<bool>("unnamed_refused");
    QTest::addColumn<bool>("killed");
    QTest::newRow("unnamed files, killed partway") << false << true;
    QTest::newRow("unnamed files refused, to the end") << true << false;
}

void TestQuintaraClean::spool_leaves_nothing_behind()
{
    QFETCH(bool, unnamed_refused);
    QFETCH(bool, killed);
    const QString spool_dir = dir_.filePath(killed ? "spool-killed" : "spool-named");
    QVERIFY(QDir().mkpath(spool_dir));
    const QByteArray chunk = "4096";
    QByteArray text;
    while (text.size() < 4 * 1024 * 1024)
        text += text_to_cut(17, 20000);
    const auto leftovers = [&] {
        return QDir(spool_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    if (unnamed_refused) {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        // -P: only the calls on the directory itself, which is what an
        // unnamed file is opened on; the named files are opened in it.
        const QString log_path = dir_.filePath("spool_named.trace");
        QProcess traced;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(CHUNK_VARIABLE, chunk);
        environment.insert("TMPDIR", spool_dir);
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        traced.setProcessEnvironment(environment);
        traced.start(strace,
                     {"-f", "-qq", "-o", log_path, "-P", spool_dir, "-e", "trace=openat", "-e",
                      "inject=openat:error=EOPNOTSUPP", QStringLiteral(QUINTARA_CLEAN)});
        QVERIFY(traced.waitForStarted());
        traced.write(text);
        traced.closeWriteChannel();
        QVERIFY(traced.waitForFinished(120000));
        const QByteArray errors = traced.readAllStandardError();
        if (strace_cannot_trace(errors))
            QSKIP(qPrintable("strace cannot trace here: " + QString::fromLocal8Bit(errors)));
        QCOMPARE(errors, QByteArray());
        QCOMPARE(traced.exitCode(), 0);
        QVERIFY(traced.readAllStandardOutput() == filtered(text, 2));
        QVERIFY2(read_file(log_path).contains("(INJECTED)"), "no unnamed file was asked for");
        QCOMPARE(leftovers(), QStringList());
        return;
    }
    int in[2];
    QCOMPARE(::pipe(in), 0);
    QCOMPARE(::fcntl(in[1], F_SETFD, FD_CLOEXEC), 0);
    const int out_fd = ::open("/dev/null", O_WRONLY);
    QVERIFY(out_fd >= 0);
    const pid_t pid = spawn_clean(
        {}, in[0], out_fd, dir_.filePath("spool_killed_err.txt"),
        {CHUNK_VARIABLE + QByteArray("=") + chunk, "TMPDIR=" + spool_dir.toLocal8Bit()});
    ::close(in[0]);
    ::close(out_fd);
    QVERIFY(pid > 0);
    // Once 4 MiB are taken, more than a pipe holds, the tool has read
    // several windows and is spooling; it is killed before the input ends.
    ::signal(SIGPIPE, SIG_IGN);
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t written = ::write(in[1], text.constData() + done, size_t(text.size() - done));
        QVERIFY(written > 0);
        done += written;
    }
    QCOMPARE(::kill(pid, SIGKILL), 0);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    ::close(in[1]);
    QVERIFY2(WIFSIGNALED(status), "the tool ended before it was killed");
    QCOMPARE(leftovers(), QStringList());
}

void TestQuintaraClean::file_cut_short_while_written_data()
{
    // The tool blocks writing into a pipe that is not read while the file
    // is cut: inside its last page (the page reads as zeros past the new
    // end), to half (pages past the new end cannot be read), to nothing.
    QTest::addColumn<qsizetype>("cut_by"); // bytes cut off; -1: all
    QTest::addColumn<bool>("standard_input");
    QTest::addColumn<qsizetype>("chunk_bytes");
    for (const qsizetype chunk : {qsizetype(0), qsizetype(65536)}) {
        for (const bool standard_input : {false, true}) {
            const QByteArray how = QByteArray(standard_input ? "standard input" : "named file") +
                                   ", chunks of " + QByteArray::number(chunk);
            QTest::newRow("inside the last page, " + how)
                << qsizetype(100) << standard_input << chunk;
            QTest::newRow("to half, " + how)
                << qsizetype(2 * 1024 * 1024) << standard_input << chunk;
            QTest::newRow("to nothing, " + how) << qsizetype(-1) << standard_input << chunk;
        }
    }
}

void TestQuintaraClean::file_cut_short_while_written()
{
    QFETCH(qsizetype, cut_by);
    QFETCH(bool, standard_input);
    QFETCH(qsizetype, chunk_bytes);
    // 4 MiB of Latin text, which the filter passes through quickly: far more
    // than a pipe holds.
    QByteArray text;
    while (text.size() < 4 * 1024 * 1024)
        text += "go go go, the text that will be cut short\n";
    const QString path = write_file("cut_short.txt", text);
    const QString err_path = dir_.filePath("cut_short_stderr.txt");
    const int in_fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    QVERIFY(in_fd >= 0);
    int out[2];
    QCOMPARE(::pipe(out), 0);
    QCOMPARE(::fcntl(out[0], F_SETFD, FD_CLOEXEC), 0);
    const QStringList arguments = standard_input ? QStringList() : QStringList{path};
    QList<QByteArray> environment;
    if (chunk_bytes > 0)
        environment.push_back(CHUNK_VARIABLE + QByteArray("=") + QByteArray::number(chunk_bytes));
    const pid_t pid = spawn_clean(arguments, in_fd, out[1], err_path, environment);
    ::close(out[1]);
    ::close(in_fd);
    QVERIFY(pid > 0);
    // Once output arrives the tool is writing, and it blocks once the pipe
    // is full, with most of the file still to write.
    char first[4096];
    QVERIFY(::read(out[0], first, sizeof first) > 0);
    const qsizetype new_size = cut_by < 0 ? 0 : text.size() - cut_by;
    QCOMPARE(::truncate(path.toLocal8Bit().constData(), off_t(new_size)), 0);
    for (char drain[65536]; ::read(out[0], drain, sizeof drain) > 0;) {
    }
    ::close(out[0]);
    QCOMPARE(exit_status(pid), 1);
    const QByteArray shown = standard_input ? QByteArray("standard input") : path.toLocal8Bit();
    QCOMPARE(read_file(err_path),
             "quintara-clean: " + shown + ": the file became shorter while it was read\n");
}

void TestQuintaraClean::file_size_limit_on_standard_output_data()
{
    QTest::addColumn<bool>("from_file"); // else a pipe on standard input
    QTest::newRow("file") << true;
    QTest::newRow("standard input") << false;
}

void TestQuintaraClean::file_size_limit_on_standard_output()
{
    // A limit of 16 blocks (8 or 16 KiB, as the shell counts) against 100 KB
    // of output: the write fails with EFBIG, reported, status 3.
    QFETCH(bool, from_file);
    QByteArray text;
    while (text.size() < 100000)
        text += "네 네 네 그래요\n";
    const QString input = write_file("limited_input.txt", text);
    const QString output = dir_.filePath("limited_output.txt");
    QStringList arguments{"-c", "ulimit -f 16; exec \"$0\" \"$@\" > \"$OUT\"",
                          QStringLiteral(QUINTARA_CLEAN)};
    if (from_file)
        arguments << input;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OUT", output);
    process.setProcessEnvironment(environment);
    process.start("/bin/sh", arguments);
    QVERIFY(process.waitForStarted());
    if (!from_file)
        process.write(text);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(process.readAllStandardError(), "quintara-clean: cannot write standard output: " +
                                                 QByteArray(std::strerror(EFBIG)) + "\n");
    const QByteArray written = read_file(output);
    QVERIFY(written.size() <= 16 * 1024);
    QVERIFY(filtered(text, 2).startsWith(written));
}

void TestQuintaraClean::standard_input_at_a_position_data()
{
    // Standard input opened at a position past bytes that are not UTF-8:
    // only what follows is read, and a bad sequence's offset counts from
    // that position.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qsizetype>("offset"); // of the bad sequence in body; -1: none
    QTest::addColumn<qsizetype>("chunk_bytes");
    const QByteArray valid = text_to_cut(3, 1500);
    for (const qsizetype chunk : {qsizetype(0), qsizetype(7), qsizetype(4096)}) {
        const QByteArray size = ", chunks of " + QByteArray::number(chunk);
        QTest::newRow("valid" + size) << valid << qsizetype(-1) << chunk;
        QTest::newRow("bad sequence late" + size) << valid + "\xC0\x80" << valid.size() << chunk;
        QTest::newRow("bad sequence first" + size) << "\x80" + valid << qsizetype(0) << chunk;
    }
}

void TestQuintaraClean::standard_input_at_a_position()
{
    QFETCH(QByteArray, body);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, chunk_bytes);
    const QByteArray before = "\xFF\xFE 하하하 \xC0";
    const QString path = write_file("positioned.txt", before + body);
    const QString err_path = dir_.filePath("positioned_stderr.txt");
    const QString out_path = dir_.filePath("positioned_out.txt");
    const int in_fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    QVERIFY(in_fd >= 0);
    QCOMPARE(::lseek(in_fd, off_t(before.size()), SEEK_SET), off_t(before.size()));
    const int out_fd =
        ::open(out_path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(out_fd >= 0);
    QList<QByteArray> environment;
    if (chunk_bytes > 0)
        environment.push_back(CHUNK_VARIABLE + QByteArray("=") + QByteArray::number(chunk_bytes));
    const pid_t pid = spawn_clean({}, in_fd, out_fd, err_path, environment);
    ::close(out_fd);
    QVERIFY(pid > 0);
    const int status = exit_status(pid);
    // The descriptor is shared: a filtered input leaves it at the end, an
    // invalid one where it stood.
    const off_t position = ::lseek(in_fd, 0, SEEK_CUR);
    ::close(in_fd);
    if (offset < 0) {
        QCOMPARE(read_file(err_path), QByteArray());
        QCOMPARE(status, 0);
        QVERIFY(read_file(out_path) == filtered(body, 2));
        QCOMPARE(position, off_t(before.size() + body.size()));
    } else {
        QCOMPARE(status, 1);
        QCOMPARE(read_file(out_path), QByteArray());
        QCOMPARE(position, off_t(before.size()));
        QCOMPARE(read_file(err_path),
                 "quintara-clean: standard input: invalid UTF-8 at byte offset " +
                     QByteArray::number(offset) + "\n");
    }
}

void TestQuintaraClean::out_of_memory_is_reported_data()
{
    // Under a limit on the process's memory (ulimit -v): a window's buffer
    // of 1 GiB for a pipe, and the filter's buffers for a stretch of a
    // million syllables, which take far more than 8 MiB. Memory may run
    // out on any thread; the tool says so for the input under way, status
    // 1, and stops there, after what it wrote of the inputs before.
    QTest::addColumn<bool>("stretch_file"); // else a pipe on standard input
    QTest::addColumn<int>("memory_limit_kib");
    QTest::addColumn<qsizetype>("chunk_bytes");
    QTest::newRow("pipe, a window larger than the limit")
        << false << 262144 << qsizetype(1) * 1024 * 1024 * 1024;
    QTest::newRow("file, one long stretch") << true << 8192 << qsizetype(0);
}

void TestQuintaraClean::out_of_memory_is_reported()
{
    QFETCH(bool, stretch_file);
    QFETCH(int, memory_limit_kib);
    QFETCH(qsizetype, chunk_bytes);
    const QString good = write_file("memory_good.txt", "네 네 네\n");
    const QString stretch =
        stretch_file ? write_file("memory_stretch.txt", clean_test::random_stretch(1000000)) : "-";
    const auto run_limited = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (chunk_bytes > 0)
            environment.insert(CHUNK_VARIABLE, QString::number(chunk_bytes));
        process.setProcessEnvironment(environment);
        process.start(
            "/bin/sh",
            QStringList{"-c",
                        QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(memory_limit_kib),
                        QStringLiteral(QUINTARA_CLEAN)} +
                arguments);
        process.waitForStarted();
        process.write("하하하 하하하 하하하\n");
        process.closeWriteChannel();
        process.waitForFinished(120000);
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput(), process.readAllStandardError()};
    };
    if (run_limited({"--version"}).status != 0)
        QSKIP("the tool does not start under the memory limit (a sanitizer build)");
    const Run run = run_limited({good, stretch, good});
    QCOMPARE(run.err, "quintara-clean: " +
                          (stretch_file ? stretch.toLocal8Bit() : QByteArray("standard input")) +
                          ": not enough memory to filter it\n");
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray("네\n"));
}

void TestQuintaraClean::closed_or_full_standard_stream_data()
{
    // Standard input or output closed when the tool starts fails as a
    // closed descriptor does, whatever the tool opens first: a file named
    // before "-" is not read again as standard input, and the spool of a
    // long standard input does not take standard output's place. --help
    // and --version that cannot be written say so, as the filtered text
    // does.
    QTest::addColumn<QStringList>("arguments"); // %F: a file of Hangul
    QTest::addColumn<QString>("stream");        // "closed input", "closed output", "full output"
    QTest::addColumn<bool>("long_input");       // a pipe of many windows on standard input
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // after "quintara-clean: "
    const QByteArray closed_output =
        "cannot write standard output: " + QByteArray(std::strerror(EBADF));
    QTest::newRow("input closed, a file then standard input")
        << QStringList{"%F", "-", "%F"} << "closed input" << false << 1
        << "standard input: " + QByteArray(std::strerror(EBADF));
    QTest::newRow("output closed, a file")
        << QStringList{"%F"} << "closed output" << false << 3 << closed_output;
    QTest::newRow("output closed, standard input spooled")
        << QStringList() << "closed output" << true << 3 << closed_output;
    QTest::newRow("output closed, --version")
        << QStringList{"--version"} << "closed output" << false << 3 << closed_output;
    QTest::newRow("output full, --help")
        << QStringList{"--help"} << "full output" << false << 3
        << "cannot write standard output: " + QByteArray(std::strerror(ENOSPC));
}

void TestQuintaraClean::closed_or_full_standard_stream()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, stream);
    QFETCH(bool, long_input);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    if (stream == "full output" && !QFile::exists("/dev/full"))
        QSKIP("this system has no /dev/full");
    const QString file = write_file("closed_stream.txt", "하하하\n");
    arguments.replaceInStrings("%F", file);
    const QString out_path = dir_.filePath("closed_stream_out.txt");
    const QString err_path = dir_.filePath("closed_stream_err.txt");
    const QString spool_dir = dir_.filePath("closed_stream_spool");
    QVERIFY(QDir().mkpath(spool_dir));
    const QByteArray text = long_input ? text_to_cut(11, 20000) : QByteArray("네 네 네\n");
    int in[2];
    QCOMPARE(::pipe(in), 0);
    QCOMPARE(::fcntl(in[1], F_SETFD, FD_CLOEXEC), 0);
    int out_fd = -1;
    if (stream == "full output")
        out_fd = ::open("/dev/full", O_WRONLY);
    else if (stream != "closed output")
        out_fd = ::open(out_path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(out_fd >= 0 || stream == "closed output");
    const pid_t pid =
        spawn_clean(arguments, stream == "closed input" ? -1 : in[0], out_fd, err_path,
                    {CHUNK_VARIABLE + QByteArray("=65536"), "TMPDIR=" + spool_dir.toLocal8Bit()});
    ::close(in[0]);
    if (out_fd >= 0)
        ::close(out_fd);
    QVERIFY(pid > 0);
    // The tool may end before it reads all of this.
    ::signal(SIGPIPE, SIG_IGN);
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t written = ::write(in[1], text.constData() + done, size_t(text.size() - done));
        if (written <= 0)
            break;
        done += written;
    }
    ::close(in[1]);
    QCOMPARE(exit_status(pid), status);
    QCOMPARE(read_file(err_path), "quintara-clean: " + message + "\n");
    if (stream == "closed input")
        QCOMPARE(read_file(out_path), QByteArray("하\n하\n"));
    QCOMPARE(QDir(spool_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestQuintaraClean::nonblocking_standard_input_data()
{
    // A pipe left non-blocking by whatever started the tool, written a
    // little at a time: read as a blocking one, in one window and spooled.
    QTest::addColumn<qsizetype>("chunk_bytes");
    QTest::newRow("one window") << qsizetype(0);
    QTest::newRow("spooled in windows of 4096") << qsizetype(4096);
}

void TestQuintaraClean::nonblocking_standard_input()
{
    QFETCH(qsizetype, chunk_bytes);
    const QByteArray text = text_to_cut(13, 3000);
    const QString out_path = dir_.filePath("nonblocking_out.txt");
    const QString err_path = dir_.filePath("nonblocking_err.txt");
    int in[2];
    QCOMPARE(::pipe(in), 0);
    QCOMPARE(::fcntl(in[1], F_SETFD, FD_CLOEXEC), 0);
    QCOMPARE(::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK), 0);
    const int out_fd =
        ::open(out_path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(out_fd >= 0);
    QList<QByteArray> environment;
    if (chunk_bytes > 0)
        environment.push_back(CHUNK_VARIABLE + QByteArray("=") + QByteArray::number(chunk_bytes));
    const pid_t pid = spawn_clean({}, in[0], out_fd, err_path, environment);
    ::close(in[0]);
    ::close(out_fd);
    QVERIFY(pid > 0);
    // Pauses between the pieces, so that the tool finds the pipe empty.
    ::signal(SIGPIPE, SIG_IGN);
    const qsizetype piece = text.size() / 4 + 1;
    for (qsizetype done = 0; done < text.size();) {
        QTest::qSleep(50);
        const ssize_t written =
            ::write(in[1], text.constData() + done, size_t(std::min(piece, text.size() - done)));
        if (written <= 0)
            break;
        done += written;
    }
    ::close(in[1]);
    QCOMPARE(exit_status(pid), 0);
    QCOMPARE(read_file(err_path), QByteArray());
    QVERIFY(read_file(out_path) == filtered(text, 2));
}

QTEST_APPLESS_MAIN(TestQuintaraClean)
#include "tst_quintara_clean.moc"
