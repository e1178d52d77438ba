// Bundle layout, loader search path, data root and resources directory.
#include "platform/locations.h"
#include "platform/system.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quintara;

// Checks how executable paths, the working directory and environment variables turn into the
// application's paths. Functions that take a layout or an executable path are tested with made-up
// bundles, since the test binary itself runs in development mode. Slots ending in _data supply the
// rows for the slot of the same name. Tests that change the working directory or a variable put it
// back at their end, because the whole process shares them. The last test depends on main() having
// fixed app_support_dir() before any test ran.
class TestLocations : public QObject {
    Q_OBJECT

private slots:
    void bundle_layout_from_executable_path_data();
    void bundle_layout_from_executable_path();
    void test_binary_runs_in_development_mode();
    void packaged_resource_path_data();
    void packaged_resource_path();
    void development_resource_path_follows_working_directory();
    void prepend_library_dir_data();
    void prepend_library_dir();
    void extend_library_path_leaves_development_environment_alone();
    void user_data_root_data();
    void user_data_root();
    void ensure_app_support_dir_creates_parents_and_keeps_contents();
};

void TestLocations::bundle_layout_from_executable_path_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QString>("base_dir");

    // In a bundle, base_dir is the directory holding the executable, not the top of the bundle.
    QTest::newRow("bundle") << "/Applications/Example.app/Contents/MacOS/Quintara" << true
                            << "/Applications/Example.app/Contents/MacOS";
    QTest::newRow("build tree bundle")
        << "/b/Quintara.app/Contents/MacOS/Quintara" << true << "/b/Quintara.app/Contents/MacOS";
    QTest::newRow("plain directory") << "/usr/bin/quintara" << false << "";
    // Both parent names are needed: MacOS alone, or Contents without MacOS directly above the
    // executable, counts as development mode with an empty base_dir.
    QTest::newRow("MacOS without Contents") << "/x/MacOS/Quintara" << false << "";
    QTest::newRow("Contents without MacOS") << "/x/Contents/bin/Quintara" << false << "";
    QTest::newRow("names are case-sensitive") << "/x/contents/macos/Quintara" << false << "";
    QTest::newRow("unknown executable") << "" << false << "";
}

void TestLocations::bundle_layout_from_executable_path()
{
    QFETCH(QString, executable);
    QFETCH(bool, packaged);
    QFETCH(QString, base_dir);

    const BundleLayout layout = bundle_layout_for(executable);
    QCOMPARE(layout.packaged, packaged);
    QCOMPARE(layout.base_dir, base_dir);
}

void TestLocations::test_binary_runs_in_development_mode()
{
    // Called without a path, bundle_layout() describes the running process. The development-mode
    // tests of resource_path() and extend_library_path() below rest on this result.
    QVERIFY(!bundle_layout().packaged);
    QVERIFY(bundle_layout().base_dir.isEmpty());
}

void TestLocations::packaged_resource_path_data()
{
    QTest::addColumn<QString>("relative_path");
    QTest::addColumn<QString>("expected");

    // Resources sits beside MacOS, so a base_dir ending in Contents/MacOS leads to
    // Contents/Resources.
    const QString resources = QStringLiteral("/Applications/Example.app/Contents/Resources/");
    QTest::newRow("catalogue") << "quintara_ja.qm" << resources + "quintara_ja.qm";
    QTest::newRow("relative path is not normalised")
        << "sub/../quintara.qm" << resources + "sub/../quintara.qm";
    QTest::newRow("absolute path unchanged") << "/etc/quintara_ja.qm"
                                             << "/etc/quintara_ja.qm";
}

void TestLocations::packaged_resource_path()
{
    QFETCH(QString, relative_path);
    QFETCH(QString, expected);

    // Building the layout by hand reaches the packaged branch without running from a bundle.
    const BundleLayout layout{true, QStringLiteral("/Applications/Example.app/Contents/MacOS")};
    QCOMPARE(resource_path_in(layout, relative_path), expected);
}

void TestLocations::development_resource_path_follows_working_directory()
{
    const QString original = QDir::currentPath();
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());

    QVERIFY(QDir::setCurrent(first.path()));
    // Read back instead of using first.path(), since the system may report the directory with
    // symbolic links resolved.
    const QString first_dir = QDir::currentPath();
    QCOMPARE(resource_path(QStringLiteral("quintara_ja.qm")),
             first_dir + "/Contents/Resources/quintara_ja.qm");

    // A second directory shows that the path is worked out on each call; a result cached from the
    // first call would still name the first directory.
    QVERIFY(QDir::setCurrent(second.path()));
    QCOMPARE(resource_path(QStringLiteral("quintara_ja.qm")),
             QDir::currentPath() + "/Contents/Resources/quintara_ja.qm");
    QCOMPARE(resource_path(QStringLiteral("/abs/x.qm")), QStringLiteral("/abs/x.qm"));
    // Leaves the second directory before the QTemporaryDir destructors remove both.
    QVERIFY(QDir::setCurrent(original));
}

void TestLocations::prepend_library_dir_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("was_set");
    QTest::addColumn<QByteArray>("old_value");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray frameworks = "/A.app/Contents/MacOS/Frameworks";
    // The variable name is a parameter of the function, so both loaders' variables can be tested
    // on one platform.
    for (const QByteArray& variable :
         {QByteArray("DYLD_LIBRARY_PATH"), QByteArray("LD_LIBRARY_PATH")}) {
        // Puts the variable in the row name, so that the two passes of the loop give distinct
        // names.
        const QByteArray tag = variable + ": ";
        QTest::newRow(tag + "unset") << variable << false << QByteArray() << frameworks;
        QTest::newRow(tag + "two directories")
            << variable << true << QByteArray("/opt/lib:/usr/local/lib")
            << frameworks + ":/opt/lib:/usr/local/lib";
        // An empty element would make the loader search the working directory.
        QTest::newRow(tag + "set but empty") << variable << true << QByteArray() << frameworks;
        // Duplicates are not removed: a directory that is already first is put in front once more.
        QTest::newRow(tag + "already first") << variable << true << frameworks + ":/opt/lib"
                                             << frameworks + ":" + frameworks + ":/opt/lib";
        // One colon joins the new directory to the old value ::/x: and gives three in a row; empty
        // elements already in the value stay.
        QTest::newRow(tag + "old value kept exactly")
            << variable << true << QByteArray("::/x:") << frameworks + ":::/x:";
    }
}

void TestLocations::prepend_library_dir()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, was_set);
    QFETCH(QByteArray, old_value);
    QFETCH(QByteArray, expected);

    const QByteArray saved = qgetenv(variable.constData());
    // qgetenv() returns an empty array for an unset variable and for an empty one, so whether it
    // was set is kept separately for the restore below.
    const bool saved_set = qEnvironmentVariableIsSet(variable.constData());
    if (was_set)
        qputenv(variable.constData(), old_value);
    else
        qunsetenv(variable.constData());

    ::prepend_library_dir(variable.constData(), QStringLiteral("/A.app/Contents/MacOS/Frameworks"));
    QCOMPARE(qgetenv(variable.constData()), expected);

    if (saved_set)
        qputenv(variable.constData(), saved);
    else
        qunsetenv(variable.constData());
}

void TestLocations::extend_library_path_leaves_development_environment_alone()
{
    const QByteArray saved = qgetenv(LIBRARY_PATH_VARIABLE);
    const bool saved_set = qEnvironmentVariableIsSet(LIBRARY_PATH_VARIABLE);

    // Starting from unset shows that development mode does not even create the variable; the
    // second half shows that an existing value is left as it was.
    qunsetenv(LIBRARY_PATH_VARIABLE);
    extend_library_path();
    QVERIFY(!qEnvironmentVariableIsSet(LIBRARY_PATH_VARIABLE));

    qputenv(LIBRARY_PATH_VARIABLE, "/opt/lib");
    extend_library_path();
    QCOMPARE(qgetenv(LIBRARY_PATH_VARIABLE), QByteArray("/opt/lib"));

    if (saved_set)
        qputenv(LIBRARY_PATH_VARIABLE, saved);
    else
        qunsetenv(LIBRARY_PATH_VARIABLE);
}

void TestLocations::user_data_root_data()
{
    QTest::addColumn<bool>("xdg_set");
    QTest::addColumn<QString>("xdg_value");
    QTest::addColumn<QString>("expected");

    // HOME is the temporary directory that main() sets, so the fallback is computed from it at run
    // time.
    const QString home_default = qEnvironmentVariable("HOME") + "/.local/share";
    QTest::newRow("unset") << false << "" << home_default;
    QTest::newRow("empty") << true << "" << home_default;
    // A relative value is ignored as if the variable were unset; it is not resolved against the
    // working directory.
    QTest::newRow("relative") << true << "relative/data" << home_default;
    QTest::newRow("absolute") << true << "/data/user"
                              << "/data/user";
    QTest::newRow("absolute, trailing separator") << true << "/data/user/"
                                                  << "/data/user";
}

void TestLocations::user_data_root()
{
    QFETCH(bool, xdg_set);
    QFETCH(QString, xdg_value);
    QFETCH(QString, expected);

    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    if (xdg_set)
        qputenv("XDG_DATA_HOME", xdg_value.toUtf8());
    else
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(::user_data_root(), expected);
    // No separate check for an unset variable is needed, because main() sets XDG_DATA_HOME before
    // the tests start.
    qputenv("XDG_DATA_HOME", saved);
}

void TestLocations::ensure_app_support_dir_creates_parents_and_keeps_contents()
{
    // XDG_DATA_HOME points at a directory that does not exist yet (set by
    // main before app_support_dir() is first worked out).
    const QString dir = app_support_dir();
    // Two missing levels, missing and parents, lie above the application's own directory, so
    // creating only the last one would fail.
    QVERIFY(dir.endsWith(QStringLiteral("/missing/parents/org.quintara.Quintara")));
    QVERIFY(!QFileInfo::exists(dir));

    ensure_app_support_dir();
    QVERIFY(QFileInfo(dir).isDir());

    QFile kept(dir + "/setting.json");
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("{}");
    kept.close();
    // The second call meets an existing directory that holds a file, and must neither fail nor
    // empty it.
    ensure_app_support_dir();
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{}"));
}

int main(int argc, char** argv)
{
    // Declared first in main() so that it outlives the tests; its destructor removes everything
    // they created below it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // Must precede the app_support_dir() call below, which keeps its first result;
    // user_data_root() reads the variable anew on each call.
    qputenv("XDG_DATA_HOME", (home.path() + "/missing/parents").toUtf8());
    (void)app_support_dir(); // fixed from here on, as in the application
    TestLocations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locations.moc"
