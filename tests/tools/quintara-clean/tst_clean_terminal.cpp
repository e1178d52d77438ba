// What quintara-clean shows its user besides the text: --version, and the
// shared libraries it starts with (on Linux: never simdjson's, and the C
// library alone where the build links the C++ runtime in); the
// --progress line on a pseudo-terminal (well formed, drawn again in place no
// more often than its interval allows, erased before a message, ended with
// a newline, its count reaching the total) and nothing of it when standard
// error is a file or a pipe; and its manual page, which renders without a warning and
// names every option and exit status that --help does, and no other option.
#include "clean_test_texts.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <file_helpers.h>
#include <quintara/hangul_repeat_filter.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using clean_test::CHUNK_VARIABLE;
using clean_test::filtered;
using clean_test::transcript;

// The least time between two drawings of the progress line.
constexpr double REDRAW_SECONDS = 0.25;

struct TerminalRun {
    int status = -1;
    QByteArray terminal; // what standard error wrote on the pseudo-terminal
    double seconds = 0;
};

// Runs quintara-clean with standard error on a new pseudo-terminal, standard
// input from `in_fd` and standard output into `out_path`.
TerminalRun run_on_terminal(const QStringList& arguments, const QList<QByteArray>& environment,
                            int in_fd, const QString& out_path)
{
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return run;
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    const int out_fd = ::open(QFile::encodeName(out_path).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, terminal, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    QByteArray program = QUINTARA_CLEAN;
    QList<QByteArray> strings;
    for (const QString& argument : arguments)
        strings.push_back(QFile::encodeName(argument));
    std::vector<char*> argv{program.data()};
    for (QByteArray& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    QList<QByteArray> entries = environment;
    std::vector<char*> envp;
    for (QByteArray& entry : entries)
        envp.push_back(entry.data());
    for (char** entry = environ; *entry != nullptr; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(terminal);
    ::close(out_fd);
    if (spawned == 0) {
        // Read until the tool's end of the terminal closes (EIO).
        char block[4096];
        for (ssize_t got; (got = ::read(master, block, sizeof block)) > 0;)
            run.terminal.append(block, got);
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(master);
    return run;
}

// The lines a terminal shows for `bytes`: each carriage return starts the
// line over, and what is written overwrites what stood there.
QList<QByteArray> visible_lines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    QByteArray copy = bytes;
    copy.replace("\r\n", "\n");
    for (const QByteArray& line : copy.split('\n')) {
        QByteArray shown;
        for (const QByteArray& segment : line.split('\r')) {
            if (shown.size() < segment.size())
                shown.resize(segment.size());
            std::copy(segment.begin(), segment.end(), shown.begin());
        }
        while (!shown.isEmpty() && shown.endsWith(' '))
            shown.chop(1);
        lines.push_back(shown);
    }
    return lines;
}

const QRegularExpression& progress_pattern()
{
    static const QRegularExpression pattern(
        R"(^quintara-clean: (\d+(?:\.\d)? (?:B|KiB|MiB|GiB|TiB))(?: of (\d+(?:\.\d)? )"
        R"((?:B|KiB|MiB|GiB|TiB)) \((\d{1,3})%\))?, \d+(?:\.\d)? (?:B|KiB|MiB|GiB|TiB)/s)"
        R"((, \d+(?::\d\d){1,2} left|, done in \d+(?::\d\d){1,2})? *$)");
    return pattern;
}

// The page rendered as plain text, wide enough that no option is broken.
QString rendered_manual()
{
    QProcess groff;
    groff.start("groff",
                {"-man", "-Tutf8", "-P-cbou", "-rLL=300n", "-rHY=0", QUINTARA_CLEAN_MANUAL});
    if (!groff.waitForFinished(30000))
        return {};
    QString text = QString::fromUtf8(groff.readAllStandardOutput());
    // A minus sign or a hyphen, as some devices draw "\-" and "-".
    text.replace(QChar(0x2212), u'-').replace(QChar(0x2010), u'-');
    return text;
}

QString help_text()
{
    QProcess tool;
    tool.start(QStringLiteral(QUINTARA_CLEAN), {"--help"});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The text of section `name` of a rendered page, up to the next section.
QString section(const QString& page, const QString& name)
{
    const qsizetype start =
        page.indexOf(QRegularExpression("^" + name + "$", QRegularExpression::MultilineOption));
    if (start < 0)
        return {};
    const QRegularExpressionMatch next =
        QRegularExpression("^[A-Z][A-Z ]+$", QRegularExpression::MultilineOption)
            .match(page, start + name.size() + 1);
    return page.mid(start, next.hasMatch() ? next.capturedStart() - start : -1);
}

bool have_groff()
{
    return !QStandardPaths::findExecutable("groff").isEmpty();
}

} // namespace

class TestCleanTerminal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void version();
    void shared_libraries();
    void progress_on_a_terminal_data();
    void progress_on_a_terminal();
    void no_progress_off_a_terminal_data();
    void no_progress_off_a_terminal();
    void manual_renders_without_warnings();
    void manual_names_every_option_and_status();

private:
    QTemporaryDir dir_;
};

void TestCleanTerminal::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void TestCleanTerminal::version()
{
    // Standard input stays open: a tool that read it would never end.
    QProcess tool;
    tool.start(QStringLiteral(QUINTARA_CLEAN), {"--version"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardOutput(), QByteArray("quintara-clean " QUINTARA_VERSION "\n"));
    QCOMPARE(tool.readAllStandardError(), QByteArray());
}

void TestCleanTerminal::shared_libraries()
{
#if !defined(__linux__)
    QSKIP("ldd lists the shared libraries on Linux only");
#else
    // What the dynamic loader would load before main: each library it costs
    // a start is paid by every small run.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(QUINTARA_CLEAN)});
    QVERIFY(ldd.waitForFinished(30000));
    QCOMPARE(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY2(libraries.contains(QStringLiteral("libc.so")), qPrintable(libraries));
    QVERIFY2(!libraries.contains(QStringLiteral("libsimdjson")), qPrintable(libraries));
#if QUINTARA_CLEAN_STATIC_RUNTIME
    // The C library alone, besides the loader and the kernel's vDSO.
    for (const QString& line : libraries.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString library = line.trimmed().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(library.startsWith(QStringLiteral("libc.so")) ||
                     library.startsWith(QStringLiteral("linux-vdso")) ||
                     library.contains(QStringLiteral("ld-linux")),
                 qPrintable(libraries));
    }
#endif
#endif
}

void TestCleanTerminal::progress_on_a_terminal_data()
{
    // Small windows make a run long enough for the line to be drawn again.
    QTest::addColumn<QString>("how"); // files, in place, pipe, bad file
    QTest::addColumn<qsizetype>("chunk_bytes");
    QTest::newRow("files, windows of 64 bytes") << "files" << qsizetype(64);
    QTest::newRow("files, one window") << "files" << qsizetype(0);
    QTest::newRow("in place, windows of 64 bytes") << "in place" << qsizetype(64);
    QTest::newRow("pipe: no total") << "pipe" << qsizetype(0);
    QTest::newRow("a bad file between, windows of 64 bytes") << "bad file" << qsizetype(64);
}

void TestCleanTerminal::progress_on_a_terminal()
{
    QFETCH(QString, how);
    QFETCH(qsizetype, chunk_bytes);
    const QByteArray text = transcript(how == "pipe" ? 3000 : 100000);
    const QString first = dir_.filePath("first.txt");
    const QString second = dir_.filePath("second.txt");
    const QString bad = dir_.filePath("bad.txt");
    write_bytes(first, text);
    write_bytes(second, "하하하\n");
    write_bytes(bad, "\xFF");
    QStringList arguments{"--progress"};
    if (how == "in place")
        arguments << "--in-place";
    if (how == "bad file")
        arguments << first << bad << second;
    else if (how != "pipe")
        arguments << first << second;
    QList<QByteArray> environment;
    if (chunk_bytes > 0)
        environment.push_back(CHUNK_VARIABLE + QByteArray("=") + QByteArray::number(chunk_bytes));
    int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (how == "pipe") {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QVERIFY(text.size() < 60000);
        QCOMPARE(::write(ends[1], text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(ends[1]);
        ::close(in_fd);
        in_fd = ends[0];
    }
    const QString out_path = dir_.filePath("out.txt");

    const TerminalRun run = run_on_terminal(arguments, environment, in_fd, out_path);
    ::close(in_fd);
    if (run.status == -1 && run.terminal.isEmpty())
        QSKIP("no pseudo-terminal to be had");
    QCOMPARE(run.status, how == "bad file" ? 1 : 0);
    if (how == "in place")
        QVERIFY(read_bytes(first) == filtered(text));
    else if (how == "pipe")
        QVERIFY(read_bytes(out_path) == filtered(text));
    else
        QVERIFY(read_bytes(out_path) == filtered(text) + "하\n");

    // The line is ended, and the terminal shows the messages and the final
    // line only: every drawing was overwritten in place.
    QVERIFY2(run.terminal.endsWith("\r\n"), run.terminal.right(200).constData());
    QList<QByteArray> shown = visible_lines(run.terminal);
    QCOMPARE(shown.takeLast(), QByteArray());
    if (how == "bad file")
        QCOMPARE(shown.takeFirst(),
                 "quintara-clean: " + QFile::encodeName(bad) + ": invalid UTF-8 at byte offset 0");
    QCOMPARE(shown.size(), 1);
    const QRegularExpressionMatch final = progress_pattern().match(QString::fromUtf8(shown[0]));
    QVERIFY2(final.hasMatch(), shown[0].constData());
    QVERIFY(final.captured(4).startsWith(", done in "));
    if (how == "pipe") {
        QVERIFY(!final.hasCaptured(2));
    } else {
        QCOMPARE(final.captured(3).toInt(), how == "bad file" ? 99 : 100);
        if (how != "bad file")
            QCOMPARE(final.captured(1), final.captured(2));
    }

    // Each drawing is a whole line of the same form, one an interval at most.
    int drawings = 0;
    QByteArray terminal = run.terminal;
    terminal.replace("\r\n", "\r");
    for (const QByteArray& segment : terminal.split('\r')) {
        if (segment.trimmed().isEmpty() || segment.contains(": invalid UTF-8"))
            continue;
        const QRegularExpressionMatch match = progress_pattern().match(QString::fromUtf8(segment));
        QVERIFY2(match.hasMatch(), segment.constData());
        ++drawings;
    }
    QVERIFY2(drawings - 1 <= run.seconds / REDRAW_SECONDS + 1,
             qPrintable(QStringLiteral("%1 drawings in %2 s").arg(drawings).arg(run.seconds)));
}

void TestCleanTerminal::no_progress_off_a_terminal_data()
{
    QTest::addColumn<bool>("to_file"); // else a pipe
    QTest::newRow("standard error a file") << true;
    QTest::newRow("standard error a pipe") << false;
}

void TestCleanTerminal::no_progress_off_a_terminal()
{
    QFETCH(bool, to_file);
    const QByteArray text = transcript(20000);
    const QString input = dir_.filePath("quiet.txt");
    write_bytes(input, text);
    const QString err_path = dir_.filePath("quiet_err.txt");
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(CHUNK_VARIABLE, "64");
    tool.setProcessEnvironment(environment);
    if (to_file)
        tool.setStandardErrorFile(err_path);
    tool.start(QStringLiteral(QUINTARA_CLEAN), {"--progress", input});
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(tool.readAllStandardOutput() == filtered(text));
    QCOMPARE(to_file ? read_bytes(err_path) : tool.readAllStandardError(), QByteArray());
}

void TestCleanTerminal::manual_renders_without_warnings()
{
    if (!have_groff())
        QSKIP("groff is not installed");
    QProcess groff;
    groff.start("groff", {"-man", "-Tutf8", "-ww", "-z", QUINTARA_CLEAN_MANUAL});
    QVERIFY(groff.waitForFinished(30000));
    QCOMPARE(groff.exitCode(), 0);
    QCOMPARE(groff.readAllStandardError(), QByteArray());
}

void TestCleanTerminal::manual_names_every_option_and_status()
{
    if (!have_groff())
        QSKIP("groff is not installed");
    const QString page = rendered_manual();
    const QString help = help_text();
    QVERIFY(!page.isEmpty());
    QVERIFY(!help.isEmpty());

    // The options of --help, as "-x, --long" or "--long" at a line's start.
    QSet<QString> help_options;
    const QRegularExpression option_line(R"(^  (?:(-\w), |    )(--[\w-]+))",
                                         QRegularExpression::MultilineOption);
    for (auto it = option_line.globalMatch(help); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        help_options.insert(match.captured(2));
        if (match.hasCaptured(1))
            QVERIFY2(page.contains(match.captured(1) + ", " + match.captured(2)),
                     qPrintable(match.captured(1) + ", " + match.captured(2)));
    }
    QVERIFY(help_options.contains("--in-place"));
    QSet<QString> page_options;
    const QRegularExpression long_option(R"((?<![\w-])--[a-z][\w-]*)");
    for (auto it = long_option.globalMatch(page); it.hasNext();)
        page_options.insert(it.next().captured(0));
    QCOMPARE(page_options, help_options);

    // The exit statuses, each one tagged in the page's EXIT STATUS section.
    QSet<QString> help_statuses;
    const QRegularExpression status_line(R"(^  (\d)  )", QRegularExpression::MultilineOption);
    for (auto it = status_line.globalMatch(help); it.hasNext();)
        help_statuses.insert(it.next().captured(1));
    QSet<QString> page_statuses;
    const QRegularExpression tag(R"(^ +(\d)(?: |$))", QRegularExpression::MultilineOption);
    for (auto it = tag.globalMatch(section(page, "EXIT STATUS")); it.hasNext();)
        page_statuses.insert(it.next().captured(1));
    QCOMPARE(page_statuses, help_statuses);

    // The version in the page's footer is the tool's.
    QVERIFY(page.contains("Quintara " QUINTARA_VERSION));
}

QTEST_APPLESS_MAIN(TestCleanTerminal)
#include "tst_clean_terminal.moc"
