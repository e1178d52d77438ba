// Tests of writes that fail: part-way under a file-size limit (in a child
// process), into a missing directory and where a regular file stands in for
// the directory. Each must leave the previous file byte-identical, leave no
// temporary file behind and reach the caller as a failure.
#include "platform/locations.h"
#include "settings/json_text.h"
#include "settings/settings_file.h"
#include "test_support.h"

#include <QObject>
#include <QProcess>

using namespace quintara;

namespace {

QByteArray formatted(const Settings& value)
{
    return QByteArray::fromStdString(format_json_text(value, QStringLiteral("test value")));
}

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
    void initTestCase();
    void init();

    void write_under_file_size_limit_data();
    void write_under_file_size_limit();
    void missing_directory_fails_and_creates_nothing();
    void regular_file_in_place_of_directory_fails_and_stays();

private:
    QString dir_;
    QString path_;
};

void TestSettingsWriteFaults::initTestCase()
{
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!data_home.isEmpty());
    QVERIFY2(app_support_dir().startsWith(data_home + u'/'), qPrintable(app_support_dir()));
    dir_ = app_support_dir();
    path_ = settings_file_path();
}

void TestSettingsWriteFaults::init()
{
    QFile::remove(dir_);
    QDir(dir_).removeRecursively();
    QVERIFY(QDir().mkpath(dir_));
}

void TestSettingsWriteFaults::write_under_file_size_limit_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("old_file");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("fits");

    // Qt buffers 16 KiB before it writes; the larger texts reach the disk in
    // several writes, the first of which succeeds before the limit strikes.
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
    QStringList arguments{QString::number(limit), operation};
    if (operation == u"settings") {
        const Settings settings = padded_defaults(padding);
        new_file = formatted(settings);
        arguments << QString::fromStdString(settings.dump());
    } else {
        Settings settings = parse_json_text(old_file.toStdString(), QStringLiteral("fixture"));
        settings["padding"] = std::string(std::size_t(padding), 'x');
        new_file = formatted(settings);
        arguments << path_ << QString::fromStdString(settings["padding"].dump())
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

    VERIFY_SETTINGS_ERROR(settings_error_of([] { save_settings(get_default_settings()); }),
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
    QCOMPARE(formatted(load_settings()), formatted(get_default_settings()));
    VERIFY_SETTINGS_ERROR(settings_error_of([] { save_settings(get_default_settings()); }),
                          QStringList({"cannot write", path_}));
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_setting_item(path_, {"k"}, 1); }),
                          QStringList({"cannot write", path_}));
    QVERIFY(QFileInfo(dir_).isFile());
    QCOMPARE(read_bytes(dir_), blocker);
    QCOMPARE(entries_of(QFileInfo(dir_).absolutePath()), QStringList({APP_IDENTIFIER}));
}

SETTINGS_TEST_MAIN(TestSettingsWriteFaults)
#include "tst_settings_write_faults.moc"
