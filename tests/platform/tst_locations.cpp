// Bundle layout, Frameworks and resources directories, loader search path,
// home directory, data root and the application-data directory, through
// their pure forms, so that no test depends on what the process started with.
#include "platform/home_directory.h"
#include "platform/locations.h"
#include "platform/platform_error.h"
#include "platform/system.h"
#include "scoped_environment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quintara;

using Value = std::optional<QByteArray>;
// Registered so that the data tables can hold this type as a column. An empty optional stands for
// a variable that is not set, and Value("") for one that is set to nothing; several rows depend on
// that difference.
Q_DECLARE_METATYPE(Value)

class TestLocations : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the slot ending in _data fills the table, then the slot without
    // the suffix runs once for each row. Rename both together, or the test loses its rows.
    void bundle_layout_from_executable_path_data();
    void bundle_layout_from_executable_path();
    void test_binary_runs_in_development_mode();
    void packaged_resource_path_data();
    void packaged_resource_path();
    void development_resource_path_follows_working_directory();
    void prepend_library_dir_data();
    void prepend_library_dir();
    void extend_library_path_data();
    void extend_library_path();
    void home_dir_data();
    void home_dir();
    void user_data_root_data();
    void user_data_root();
    void ensure_app_support_dir_creates_parents_and_keeps_contents();
    void ensure_app_support_dir_fails_on_a_file();
    void ensure_app_support_dir_names_the_link_in_the_way_data();
    void ensure_app_support_dir_names_the_link_in_the_way();
};

// A layout counts as packaged only when the executable sits directly in a MacOS directory that is
// itself directly in Contents. The rows break one condition at a time; each then expects an empty
// base directory and an empty frameworks directory.
void TestLocations::bundle_layout_from_executable_path_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QString>("base_dir");
    QTest::addColumn<QString>("frameworks");

    // The base directory is the path without the file name, and Frameworks is its sibling:
    // .../Contents/MacOS/Quintara gives .../Contents/MacOS and .../Contents/Frameworks. The
    // bundle's name differs from the executable's here, so a match between the two is not
    // required.
    QTest::newRow("bundle") << "/Applications/Example.app/Contents/MacOS/Quintara" << true
                            << "/Applications/Example.app/Contents/MacOS"
                            << "/Applications/Example.app/Contents/Frameworks";
    QTest::newRow("build tree bundle")
        << "/b/Quintara.app/Contents/MacOS/Quintara" << true << "/b/Quintara.app/Contents/MacOS"
        << "/b/Quintara.app/Contents/Frameworks";
    QTest::newRow("plain directory") << "/usr/bin/quintara" << false << ""
                                     << "";
    QTest::newRow("MacOS without Contents") << "/x/MacOS/Quintara" << false << ""
                                            << "";
    QTest::newRow("Contents without MacOS") << "/x/Contents/bin/Quintara" << false << ""
                                            << "";
    QTest::newRow("names are case-sensitive") << "/x/contents/macos/Quintara" << false << ""
                                              << "";
    // An executable path that could not be found out is treated as development mode, not as an
    // error.
    QTest::newRow("unknown executable") << "" << false << ""
                                        << "";
}

void TestLocations::bundle_layout_from_executable_path()
{
    QFETCH(QString, executable);
    QFETCH(bool, packaged);
    QFETCH(QString, base_dir);
    QFETCH(QString, frameworks);

    const BundleLayout layout = bundle_layout_for(executable);
    QCOMPARE(layout.packaged, packaged);
    QCOMPARE(layout.base_dir, base_dir);
    QCOMPARE(frameworks_dir(layout), frameworks);
}

// Unlike the table above, this asks about the running process, so it holds only while the test
// binary is built outside a Contents/MacOS directory.
void TestLocations::test_binary_runs_in_development_mode()
{
    QVERIFY(!bundle_layout().packaged);
    QVERIFY(bundle_layout().base_dir.isEmpty());
}

void TestLocations::packaged_resource_path_data()
{
    QTest::addColumn<QString>("relative_path");
    QTest::addColumn<QString>("expected");

    const QString resources = QStringLiteral("/Applications/Example.app/Contents/Resources/");
    QTest::newRow("catalogue") << "quintara_ja.qm" << resources + "quintara_ja.qm";
    // The relative path is appended as text, so "sub/.." survives in the result and callers must
    // not expect a canonical path.
    QTest::newRow("relative path is not normalised")
        << "sub/../quintara.qm" << resources + "sub/../quintara.qm";
    QTest::newRow("absolute path unchanged") << "/etc/quintara_ja.qm"
                                             << "/etc/quintara_ja.qm";
}

void TestLocations::packaged_resource_path()
{
    QFETCH(QString, relative_path);
    QFETCH(QString, expected);

    // The layout is filled in by hand and only strings are compared, so no such bundle has to
    // exist. Resources is expected beside MacOS, not below it.
    const BundleLayout layout{true, QStringLiteral("/Applications/Example.app/Contents/MacOS")};
    QCOMPARE(resource_path_in(layout, relative_path), expected);
}

// The working directory belongs to the whole process, so the original is noted first and put back
// at the end for the tests that run later.
void TestLocations::development_resource_path_follows_working_directory()
{
    const QString original = QDir::currentPath();
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());

    QVERIFY(QDir::setCurrent(first.path()));
    // The expected path starts from QDir::currentPath() and not from first.path(), because the
    // temporary directory may be reached through a symbolic link, as on macOS, and the system then
    // reports the resolved path.
    QCOMPARE(resource_path(QStringLiteral("quintara_ja.qm")),
             QDir::currentPath() + "/Contents/Resources/quintara_ja.qm");

    // Asking for the same file again after a second change of directory shows that the development
    // path is worked out at each call; a result remembered from the first call would fail here.
    QVERIFY(QDir::setCurrent(second.path()));
    QCOMPARE(resource_path(QStringLiteral("quintara_ja.qm")),
             QDir::currentPath() + "/Contents/Resources/quintara_ja.qm");
    QCOMPARE(resource_path(QStringLiteral("/abs/x.qm")), QStringLiteral("/abs/x.qm"));
    QVERIFY(QDir::setCurrent(original));
}

void TestLocations::prepend_library_dir_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<Value>("old_value");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray frameworks = "/A.app/Contents/Frameworks";
    // The variable's name is a parameter of the function under test, so the same rows run for both
    // loaders' variables on either platform.
    for (const QByteArray& variable :
         {QByteArray("DYLD_LIBRARY_PATH"), QByteArray("LD_LIBRARY_PATH")}) {
        const QByteArray tag = variable + ": ";
        QTest::newRow(tag + "unset") << variable << Value() << frameworks;
        QTest::newRow(tag + "two directories") << variable << Value("/opt/lib:/usr/local/lib")
                                               << frameworks + ":/opt/lib:/usr/local/lib";
        // An empty element would make the loader search the working directory.
        QTest::newRow(tag + "set but empty") << variable << Value("") << frameworks;
        // Duplicates are not removed: a directory that already stands first is put in front again
        // and then appears twice.
        QTest::newRow(tag + "already first") << variable << Value(frameworks + ":/opt/lib")
                                             << frameworks + ":" + frameworks + ":/opt/lib";
        // Only one colon is added and the old value is neither split nor tidied: "::/x:" becomes
        // the directory, then ":", then "::/x:", which makes three colons in a row.
        QTest::newRow(tag + "old value kept exactly")
            << variable << Value("::/x:") << frameworks + ":::/x:";
    }
}

void TestLocations::prepend_library_dir()
{
    QFETCH(QByteArray, variable);
    QFETCH(Value, old_value);
    QFETCH(QByteArray, expected);

    ScopedEnvironment environment;
    // The variable is also unset explicitly, since the test process may have inherited a value
    // that would spoil the unset rows.
    if (old_value)
        environment.set(variable.constData(), *old_value);
    else
        environment.unset(variable.constData());

    // The qualification is needed: inside this member function the plain name finds the test slot
    // of the same name, which hides the namespace's function.
    quintara::prepend_library_dir(variable.constData(),
                                  QStringLiteral("/A.app/Contents/Frameworks"));
    // qgetenv gives an empty array both for an unset and for an empty variable. That is enough
    // here, as every row expects a non-empty value.
    QCOMPARE(qgetenv(variable.constData()), expected);
}

void TestLocations::extend_library_path_data()
{
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<Value>("old_value");
    QTest::addColumn<Value>("expected");

    const QByteArray frameworks = "/Applications/Example.app/Contents/Frameworks";
    QTest::newRow("packaged, unset") << true << Value() << Value(frameworks);
    QTest::newRow("packaged, set") << true << Value("/opt/lib") << Value(frameworks + ":/opt/lib");
    // In development mode the variable must come out exactly as it went in: unset stays unset, and
    // set but empty stays set.
    QTest::newRow("development, unset") << false << Value() << Value();
    QTest::newRow("development, set") << false << Value("/opt/lib") << Value("/opt/lib");
    QTest::newRow("development, empty") << false << Value("") << Value("");
}

void TestLocations::extend_library_path()
{
    QFETCH(bool, packaged);
    QFETCH(Value, old_value);
    QFETCH(Value, expected);

    ScopedEnvironment environment;
    if (old_value)
        environment.set(LIBRARY_PATH_VARIABLE, *old_value);
    else
        environment.unset(LIBRARY_PATH_VARIABLE);

    // A default-constructed layout serves as the development case.
    const BundleLayout layout =
        packaged ? bundle_layout_for(QStringLiteral("/Applications/Example.app/Contents/MacOS/Q"))
                 : BundleLayout{};
    extend_library_path_for(layout);
    // The value is compared as an optional, since qgetenv could not tell a variable left unset
    // from one set to an empty string.
    QCOMPARE(environment_value(LIBRARY_PATH_VARIABLE), expected);
}

void TestLocations::home_dir_data()
{
    QTest::addColumn<Value>("home");
    QTest::addColumn<Value>("account_home");
    QTest::addColumn<QString>("expected");     // empty when it must fail
    QTest::addColumn<QString>("message_part"); // what the failure must name
    QTest::addColumn<bool>("account_asked");

    // The two homes differ on purpose, so the result shows which source was used. An absolute HOME
    // wins and the account is not looked up at all.
    QTest::newRow("HOME absolute") << Value("/home/ann") << Value("/home/other") << "/home/ann"
                                   << "" << false;
    QTest::newRow("HOME normalised") << Value("/home//ann/") << Value() << "/home/ann"
                                     << "" << false;
    // Kept exactly, in whichever Unicode normalisation form it comes.
    QTest::newRow("HOME beyond ASCII, composed")
        << Value("/home/andr\xc3\xa9") << Value() << QString::fromUtf8("/home/andr\xc3\xa9") << ""
        << false;
    QTest::newRow("HOME beyond ASCII, decomposed")
        << Value("/home/andre\xcc\x81") << Value() << QString::fromUtf8("/home/andre\xcc\x81") << ""
        << false;
    QTest::newRow("HOME unset") << Value() << Value("/var/ann") << "/var/ann"
                                << "" << true;
    QTest::newRow("HOME empty") << Value("") << Value("/var/ann") << "/var/ann"
                                << "" << true;
    // Unset, empty and relative values of HOME all fall back to the account's home directory.
    QTest::newRow("HOME relative") << Value("ann") << Value("/var/ann") << "/var/ann"
                                   << "" << true;
    // Invalid UTF-8 is the exception to the fallback: it fails at once, even though a usable
    // account home is on offer, and the account is not asked.
    QTest::newRow("HOME not UTF-8") << Value("/home/\xff\xfe") << Value("/var/ann") << ""
                                    << "HOME is not valid UTF-8" << false;
    QTest::newRow("HOME unset, no account") << Value() << Value() << ""
                                            << "HOME is unset" << true;
    // When both sources fail, the message gives the state of HOME first and then what is wrong
    // with the user database's entry.
    QTest::newRow("HOME empty, relative account home")
        << Value("") << Value("nowhere") << ""
        << "HOME is empty and the user database records no absolute home directory" << true;
    QTest::newRow("HOME relative, account home not UTF-8")
        << Value("x") << Value("/var/\xff") << ""
        << "HOME is relative and the home directory in the user database is not valid UTF-8"
        << true;
}

void TestLocations::home_dir()
{
    QFETCH(Value, home);
    QFETCH(Value, account_home);
    QFETCH(QString, expected);
    QFETCH(QString, message_part);
    QFETCH(bool, account_asked);

    bool asked = false;
    // The account lookup is passed as a callable, so the test can record whether it ran as well as
    // choose its answer.
    const auto account = [&] {
        asked = true;
        return account_home;
    };
    try {
        const QString result = home_dir_from(home, account);
        // An empty expectation means that the call had to throw. Checking this before the
        // comparison puts the unexpected path into the failure text.
        QVERIFY2(!expected.isEmpty(), qPrintable("no failure, but " + result));
        QCOMPARE(result, expected);
    } catch (const PlatformError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(expected.isEmpty(), qPrintable(message));
        QVERIFY2(message.contains(message_part), qPrintable(message));
        QVERIFY2(!message.contains(u'\n'), qPrintable(message));
    }
    // Checked after the try block so that it covers the rows that return a path and those that
    // throw.
    QCOMPARE(asked, account_asked);
}

void TestLocations::user_data_root_data()
{
    QTest::addColumn<Value>("xdg_data_home");
    QTest::addColumn<QString>("expected"); // empty when it must fail
    QTest::addColumn<bool>("home_asked");

#ifdef __APPLE__
    // On Apple platforms XDG_DATA_HOME has no effect, even when it holds an absolute path.
    QTest::newRow("Application Support")
        << Value("/data/user") << "/home/ann/Library/Application Support" << true;
#else
    QTest::newRow("unset") << Value() << "/home/ann/.local/share" << true;
    QTest::newRow("empty") << Value("") << "/home/ann/.local/share" << true;
    // A relative value is ignored like an unset one, and the default below the home directory is
    // used.
    QTest::newRow("relative") << Value("relative/data") << "/home/ann/.local/share" << true;
    QTest::newRow("absolute") << Value("/data/user") << "/data/user" << false;
    QTest::newRow("absolute, trailing separator") << Value("/data/user/") << "/data/user" << false;
    // The byte C3 opens a two-byte sequence that "(" cannot complete, so the value is invalid
    // UTF-8. It must fail without falling back to the home directory.
    QTest::newRow("not UTF-8") << Value("/data/\xc3(") << "" << false;
#endif
}

void TestLocations::user_data_root()
{
    QFETCH(Value, xdg_data_home);
    QFETCH(QString, expected);
    QFETCH(bool, home_asked);

    bool asked = false;
    const UserDataInputs inputs{xdg_data_home, [&] {
                                    asked = true;
                                    return QStringLiteral("/home/ann");
                                }};
    try {
        QCOMPARE(user_data_root_for(inputs), expected);
        QCOMPARE(app_support_dir_in(user_data_root_for(inputs)),
                 expected + "/org.quintara.Quintara");
    } catch (const PlatformError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(expected.isEmpty(), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("XDG_DATA_HOME is not valid UTF-8")),
                 qPrintable(message));
    }
    QCOMPARE(asked, home_asked);
}

void TestLocations::ensure_app_support_dir_creates_parents_and_keeps_contents()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Three levels are absent: "missing", "parents" and the application's own directory, so one
    // call has to create them all.
    const QString dir = app_support_dir_in(home.path() + "/missing/parents");

    ensure_app_support_dir_at(dir);
    QVERIFY(QFileInfo(dir).isDir());

    QFile kept(dir + "/setting.json");
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("{}");
    kept.close();
    // The second call finds the directory in place and must succeed without touching the file
    // inside.
    ensure_app_support_dir_at(dir);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{}"));
}

void TestLocations::ensure_app_support_dir_fails_on_a_file()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile blocker(home.filePath("data"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent "data" is a regular file, so the directory cannot be created below it.
    const QString dir = app_support_dir_in(home.filePath("data"));
    try {
        ensure_app_support_dir_at(dir);
        QFAIL("no failure reported");
    } catch (const PlatformError& error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(dir), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Not a directory")), qPrintable(message));
    }
}

void TestLocations::ensure_app_support_dir_names_the_link_in_the_way_data()
{
    QTest::addColumn<QString>("link");   // under the home: "data" above the directory, or the
                                         // directory itself
    QTest::addColumn<QString>("target"); // "nothing" or "file"
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("note"); // @ stands for the link's path

    // With the link at data, the message must name the full directory, then "File exists", then
    // the path of data in the note, because the directory's own path does not show which component
    // is the link.
    QTest::newRow("symbolic link to nothing above the directory")
        << "data"
        << "nothing"
        << "File exists"
        << "(@ is a symbolic link to nothing)";
    QTest::newRow("symbolic link to a file above the directory")
        << "data"
        << "file"
        << "Not a directory"
        << "(@ is a symbolic link to something that is not a directory)";
    // Here the link is the directory itself, which the message has already named, so the note says
    // "it" instead of repeating the path.
    QTest::newRow("symbolic link to nothing at the directory")
        << "data/org.quintara.Quintara"
        << "nothing"
        << "File exists"
        << "(it is a symbolic link to nothing)";
    QTest::newRow("symbolic link to a file at the directory")
        << "data/org.quintara.Quintara"
        << "file"
        << "Not a directory"
        << "(it is a symbolic link to something that is not a directory)";
}

// Where a symbolic link that names nothing, or no directory, stands in the
// way, the message says which one, as the system's cause alone ("File
// exists") names no path.
void TestLocations::ensure_app_support_dir_names_the_link_in_the_way()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, cause);
    QFETCH(QString, note);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString link_path = home.filePath(link);
    // For "data" the parent is the temporary home, which exists. For "data/org.quintara.Quintara"
    // this makes data a real directory, so that only the last component is a link.
    QVERIFY(QDir().mkpath(QFileInfo(link_path).absolutePath()));
    const QString target_path = home.filePath(QStringLiteral("target"));
    // In the "nothing" rows the target is never created, and the link made below is left dangling.
    if (target == u"file") {
        QFile file(target_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The existing file's path comes first and the new link's second.
    QVERIFY(QFile::link(target_path, link_path));
    const QString dir = app_support_dir_in(home.filePath("data"));
    try {
        ensure_app_support_dir_at(dir);
        QFAIL("no failure reported");
    } catch (const PlatformError& error) {
        const QString message = QString::fromUtf8(error.what());
        // replace() changes the string it is called on, so it works on a copy of the note. Only
        // the start of the message is fixed; further text may follow.
        QVERIFY2(message.startsWith("cannot create the application-data directory " + dir + ": " +
                                    cause + ' ' + QString(note).replace(u'@', link_path)),
                 qPrintable(message));
    }
    // The failed call must not have acted through the link: a missing target is still missing, and
    // the file is still there.
    QCOMPARE(QFileInfo::exists(target_path), target == u"file");
}

// The tests need an event loop at most and no display. As the class is declared in this source
// file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestLocations)
#include "tst_locations.moc"
