// Test fixture: a fresh temporary root holding an empty data directory, and
// the path of setting.json in it, made anew for each test function by the
// suites that read and write the settings file.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Replaces `root` with a new temporary directory and makes `dir` in it,
// named `name`; `path` is setting.json there. False when the file system
// would not have it.
inline bool make_data_directory(std::unique_ptr<QTemporaryDir>& root, QString& dir, QString& path,
                                const QString& name = QStringLiteral("data"))
{
    root = std::make_unique<QTemporaryDir>();
    if (!root->isValid())
        return false;
    dir = root->filePath(name);
    path = dir + QStringLiteral("/setting.json");
    return QDir().mkpath(dir);
}
