// Language choice and the installation of the toolkit's and the
// application's catalogues, against a fixture resources directory.
#include "app/language.h"
#include "platform/system.h"
#include "scoped_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace quintara;

using LanguageList = std::optional<QStringList>;
// Makes the optional list usable as a column in the data tables, where a row can tell an absent
// list from one that is present but empty.
Q_DECLARE_METATYPE(LanguageList)

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void preferred_languages_from_environment_data();
    void preferred_languages_from_environment();
    void choose_locale_and_code_data();
    void choose_locale_and_code();
    void install_translations_data();
    void install_translations();

private:
    // Lives as long as the test object, so the tree outlasts the test functions; its destructor
    // runs after cleanupTestCase() has moved the working directory out of it.
    QTemporaryDir fixture_dir_;
    QString original_dir_;
};

void TestLanguage::initTestCase()
{
    // A development-mode tree: Contents/Resources under the working directory
    // holding a Japanese catalogue and nothing else.
    QVERIFY(fixture_dir_.isValid());
    QVERIFY(QDir(fixture_dir_.path()).mkpath(QStringLiteral("Contents/Resources")));
    // QFile::copy() does not create missing parent directories, so the mkpath() above has to come
    // first.
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_CATALOGUE),
                        fixture_dir_.path() + "/Contents/Resources/quintara_ja.qm"));
    // Read before setCurrent(), otherwise cleanupTestCase() would return to the fixture directory.
    original_dir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(fixture_dir_.path()));
}

void TestLanguage::cleanupTestCase()
{
    QDir::setCurrent(original_dir_);
}

void TestLanguage::preferred_languages_from_environment_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<LanguageList>("expected");

    QTest::newRow("unset") << false << QByteArray() << LanguageList();
    // Splitting an empty value would give a list holding one empty string; the expected result is
    // no list at all, the same as for an unset variable.
    QTest::newRow("empty") << true << QByteArray() << LanguageList();
    QTest::newRow("one") << true << QByteArray("ja") << LanguageList(QStringList{"ja"});
    // The value is split at colons with the order kept, and ja_JP stays as written, underscore
    // included.
    QTest::newRow("ordered list") << true << QByteArray("ja_JP:en_US:de")
                                  << LanguageList(QStringList{"ja_JP", "en_US", "de"});
}

void TestLanguage::preferred_languages_from_environment()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(LanguageList, expected);

    ScopedEnvironment environment;
    if (set)
        environment.set("LANGUAGE", value);
    else
        environment.unset("LANGUAGE");
    QCOMPARE(preferred_languages(), expected);
}

void TestLanguage::choose_locale_and_code_data()
{
    QTest::addColumn<LanguageList>("languages");
    QTest::addColumn<QString>("locale_name");
    QTest::addColumn<QString>("code");

    // The test runs with LC_ALL=ja_JP.UTF-8, so the system locale is ja_JP.
    QTest::newRow("absent") << LanguageList() << "ja_JP"
                            << "ja";
    // A list that is present but empty falls back to the system locale just as an absent one does.
    QTest::newRow("empty list") << LanguageList(QStringList()) << "ja_JP"
                                << "ja";
    QTest::newRow("ja-JP") << LanguageList(QStringList{"ja-JP", "en-US"}) << "ja_JP"
                           << "ja";
    QTest::newRow("en-GB") << LanguageList(QStringList{"en-GB"}) << "en_GB"
                           << "en";
    QTest::newRow("first entry only") << LanguageList(QStringList{"ko-KR", "ja-JP"}) << "ko_KR"
                                      << "ko";
    // A language without a territory gets its default one, so de becomes de_DE.
    QTest::newRow("language alone") << LanguageList(QStringList{"de"}) << "de_DE"
                                    << "de";
    // QLocale::name() leaves the script out, so zh-Hans-CN reads zh_CN here; the test function
    // checks the script separately for this row.
    QTest::newRow("zh-Hans-CN") << LanguageList(QStringList{"zh-Hans-CN"}) << "zh_CN"
                                << "zh";
}

void TestLanguage::choose_locale_and_code()
{
    QFETCH(LanguageList, languages);
    QFETCH(QString, locale_name);
    QFETCH(QString, code);

    const QLocale locale = choose_locale(languages);
    QCOMPARE(locale.name(), locale_name);
    QCOMPARE(lang_code(locale), code);
    if (languages && !languages->isEmpty() && languages->first() == u"zh-Hans-CN")
        QCOMPARE(locale.script(), QLocale::SimplifiedHanScript);
}

void TestLanguage::install_translations_data()
{
    QTest::addColumn<QByteArray>("language_variable");
    // Expected return value, which concerns the application's catalogue alone: the ko:ja row
    // expects false although the toolkit's Korean text is installed.
    QTest::addColumn<bool>("app_installed");
    QTest::addColumn<QString>("toolkit_cancel");
    QTest::addColumn<QString>("fixture_hello");

    QTest::newRow("ja") << QByteArray("ja") << true << "キャンセル"
                        << "こんにちは";
    QTest::newRow("ja-JP") << QByteArray("ja-JP") << true << "キャンセル"
                           << "こんにちは";
    // Later entries are never tried, even when they have a catalogue.
    QTest::newRow("first entry without catalogue") << QByteArray("ko:ja") << false << "취소"
                                                   << "Hello";
    // With no matching translation, translate() returns the source text, hence the English words
    // in both columns.
    QTest::newRow("no catalogue at all") << QByteArray("en-US") << false << "Cancel"
                                         << "Hello";
    // An empty LANGUAGE makes preferred_languages() return no list, so choose_locale() uses the
    // system locale, ja_JP in this run.
    QTest::newRow("no preference: system locale") << QByteArray() << true << "キャンセル"
                                                  << "こんにちは";
}

void TestLanguage::install_translations()
{
    QFETCH(QByteArray, language_variable);
    QFETCH(bool, app_installed);
    QFETCH(QString, toolkit_cancel);
    QFETCH(QString, fixture_hello);

    // The lambda ends the life of the environment object before anything is installed, so only the
    // finished locale carries the preference into the calls below.
    const QLocale locale = [&] {
        ScopedEnvironment environment;
        environment.set("LANGUAGE", language_variable);
        return choose_locale(preferred_languages());
    }();
    {
        // Both translators belong to this inner block so that they are destroyed before the last
        // comparison of the function.
        QTranslator translator;
        QTranslator translator_app;
        // The leading :: is required, because inside the class the plain name finds the test slot
        // and hides the function under test.
        QCOMPARE(::install_translations(locale, translator, translator_app), app_installed);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), toolkit_cancel);
        QCOMPARE(QCoreApplication::translate("Fixture", "Hello"), fixture_hello);
    }
    // Destroying the translators uninstalls them.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// The generated main() creates the application object first; Qt cannot install a translator
// without one.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
