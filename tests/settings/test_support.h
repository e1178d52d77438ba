// Helpers the settings tests share: a home directory of their own, whole-file
// reads and writes, directory listings and catching SettingsError.
#pragma once

#include "settings/settings_error.h"
#include "settings/settings_object.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(quintara::Settings)

// Points HOME and XDG_DATA_HOME into `root`, so that app_support_dir(), worked
// out once at its first call, lies inside it. Must run before that call.
inline void isolate_home(const QString& root)
{
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
}

// A test main that isolates the home directory before the application object
// and every settings call exist.
#define SETTINGS_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QTemporaryDir root;                                                                        \
        if (!root.isValid())                                                                       \
            return 1;                                                                              \
        isolate_home(root.path());                                                                 \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

inline QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray fixture(const char* name)
{
    return read_bytes(QStringLiteral(SETTINGS_FIXTURE_DIR "/") + QLatin1StringView(name));
}

// Every entry in `dir`, hidden ones included, so that a leftover temporary
// file shows.
inline QStringList entries_of(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The message of the SettingsError that `operation` throws; empty when it
// returns normally.
template <class Operation> QString settings_error_of(Operation&& operation)
{
    try {
        operation();
    } catch (const quintara::SettingsError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// Fails the current test unless `message` (evaluated once) is non-empty and
// holds each of `parts`.
#define VERIFY_SETTINGS_ERROR(message, parts)                                                      \
    do {                                                                                           \
        const QString settings_message = (message);                                                \
        QVERIFY2(!settings_message.isEmpty(), "no SettingsError was thrown");                      \
        for (const QString& part : (parts))                                                        \
            QVERIFY2(                                                                              \
                settings_message.contains(part),                                                   \
                qPrintable(QStringLiteral("\"%1\" lacks \"%2\"").arg(settings_message, part)));    \
    } while (false)
