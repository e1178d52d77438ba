// quintara-clean as a real process: standard input and "-", several files in
// order, invalid UTF-8 and missing files (named on standard error, nothing of
// them on standard output, status 1, the other files still written), the
// --min-repeats option and its bad values, --help, and a large input.
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one run of the program left behind. status is its exit code, or -1 when it did not start or
// did not exit normally, so a crash can't match the 0, 1 or 2 the tests expect.
struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end with `input` on its standard input. QUINTARA_CLEAN must be a string
// literal defined by the build, since QStringLiteral takes nothing else.
Run clean(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(QUINTARA_CLEAN), arguments);
    if (!process.waitForStarted())
        return {-1, {}, "did not start"};
    process.write(input);
    // Gives the child its end of input once the buffered bytes are written; a program that reads
    // to the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    // The wait also moves the data: it feeds the buffered input and collects both output channels,
    // so inputs larger than a pipe holds get through.
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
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
    void missing_file_is_reported();
    void bad_min_repeats_data();
    void bad_min_repeats();
    void help();
    void large_input();

private:
    QString write_file(const QString& name, const QByteArray& bytes);
    // Shared by all the tests and removed with the test object. Writing a name again replaces that
    // file, so data rows can reuse names.
    QTemporaryDir dir_;
};

QString TestQuintaraClean::write_file(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    // qFatal rather than QVERIFY, which returns without a value and so can't be used in a function
    // that returns a path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestQuintaraClean::initTestCase()
{
    // A failure here makes Qt Test skip the other tests, which need the directory for their files.
    QVERIFY(dir_.isValid());
}

void TestQuintaraClean::standard_input_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray example = "안녕 안녕 안녕 하세요. 정말정말 좋아요\n";
    QTest::newRow("no arguments") << QStringList() << example
                                  << QByteArray("안녕 하세요. 정말 좋아요\n");
    QTest::newRow("dash") << QStringList{"-"} << example
                          << QByteArray("안녕 하세요. 정말 좋아요\n");
    // At 3 the three spaced copies stay, while the unspaced 정말정말 still becomes 정말.
    QTest::newRow("--min-repeats 3") << QStringList{"--min-repeats", "3"} << example
                                     << QByteArray("안녕 안녕 안녕 하세요. 정말 좋아요\n");
    QTest::newRow("--min-repeats=1")
        << QStringList{"--min-repeats=1", "-"} << QByteArray("네 네, 하하") << QByteArray("네, 하");
    QTest::newRow("empty input") << QStringList() << QByteArray() << QByteArray();
    QTest::newRow("other scripts and CRLF pass through")
        << QStringList() << QByteArray("go go go\r\nÀ 😀 ㅋㅋㅋ\r\n")
        << QByteArray("go go go\r\nÀ 😀 ㅋㅋㅋ\r\n");
}

void TestQuintaraClean::standard_input()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const Run run = clean(arguments, input);
    // Compared first, so that a failing run shows what the program complained of rather than just
    // a wrong status.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, output);
}

void TestQuintaraClean::several_files_in_order()
{
    const QString first = write_file("first.txt", "하하하\n");
    const QString second = write_file("second.txt", "대박대박 대박대박 대박대박\n");
    // The first file is named twice and must be written twice, with standard input in the place
    // where "-" stands.
    const Run run = clean({first, "-", second, first}, "네 네 네\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("하\n네\n대박\n하\n"));
}

void TestQuintaraClean::invalid_utf8_is_skipped_and_reported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("offset");
    // Offsets count bytes: two syllables of 3 bytes and a space put the stray byte at 7.
    QTest::newRow("stray byte") << QByteArray("안녕 \xFF 안녕") << QByteArray("7");
    // The offset is where the cut sequence begins, 9, not where the input ends, 11.
    QTest::newRow("truncated at the end") << QByteArray("하하하\xED\x95") << QByteArray("9");
    // These bytes have the shape of a three-byte sequence but encode U+D800, which UTF-8 does not
    // allow.
    QTest::newRow("encoded surrogate first") << QByteArray("\xED\xA0\x80") << QByteArray("0");
}

void TestQuintaraClean::invalid_utf8_is_skipped_and_reported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, offset);
    const QString good = write_file("good.txt", "네 네 네\n");
    const QString bad = write_file("bad.txt", bytes);
    const Run run = clean({good, bad, good});
    QCOMPARE(run.status, 1);
    // Nothing of the bad file appears, not even the valid text before its bad byte.
    QCOMPARE(run.out, QByteArray("네\n네\n"));
    QVERIFY2(run.err.contains(bad.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains("byte offset " + offset), run.err.constData());

    const Run piped = clean({}, bytes);
    QCOMPARE(piped.status, 1);
    QCOMPARE(piped.out, QByteArray());
    QVERIFY2(piped.err.contains("standard input"), piped.err.constData());
    QVERIFY2(piped.err.contains("byte offset " + offset), piped.err.constData());
}

void TestQuintaraClean::missing_file_is_reported()
{
    const QString good = write_file("present.txt", "하하하");
    const QString missing = dir_.filePath("no-such-file.txt");
    const Run run = clean({missing, good});
    QCOMPARE(run.status, 1);
    // No newline is added to a file that ends without one.
    QCOMPARE(run.out, QByteArray("하"));
    QVERIFY2(run.err.contains(missing.toUtf8()), run.err.constData());
}

void TestQuintaraClean::bad_min_repeats_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("not a number") << QStringList{"--min-repeats", "two"};
    QTest::newRow("zero") << QStringList{"--min-repeats", "0"};
    QTest::newRow("negative") << QStringList{"--min-repeats=-3"};
    // One more than the largest 32-bit int.
    QTest::newRow("too large") << QStringList{"--min-repeats", "2147483648"};
    QTest::newRow("trailing junk") << QStringList{"--min-repeats", "3x"};
    QTest::newRow("empty") << QStringList{"--min-repeats="};
    QTest::newRow("missing value") << QStringList{"--min-repeats"};
    QTest::newRow("unknown option") << QStringList{"--repeats", "3"};
}

void TestQuintaraClean::bad_min_repeats()
{
    QFETCH(QStringList, arguments);
    const Run run = clean(arguments, "하하하");
    // Status 2 sets a bad command line apart from the 1 for input that can't be read or decoded.
    QCOMPARE(run.status, 2);
    // The input would give 하 if it were filtered, so empty output shows that nothing was.
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!run.err.isEmpty());
}

void TestQuintaraClean::help()
{
    const Run run = clean({"--help"});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("--min-repeats"));
}

void TestQuintaraClean::large_input()
{
    // 300,000 copies of one syllable: the first pass keeps 100,000 and the
    // second halves them.
    QByteArray input;
    for (int i = 0; i < 300000; ++i)
        input += "하";
    input += "\n";
    const Run run = clean({}, input);
    QCOMPARE(run.status, 0);
    // 50,000 syllables of 3 bytes and the newline: 150,001 bytes.
    QCOMPARE(run.out.size(), qsizetype(50000 * 3 + 1));
    QVERIFY(run.out.startsWith("하하하"));
}

// No application object is made: the blocking waits in clean() need no event loop.
QTEST_APPLESS_MAIN(TestQuintaraClean)
#include "tst_quintara_clean.moc"
