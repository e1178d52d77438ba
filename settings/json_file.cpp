// Reading JSON files whole, and writing them through a file beside the old one.
#include "settings/json_file.h"

#include "settings/json_text.h"
#include "settings/settings_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quintara {

bool json_file_exists(const QString& path)
{
    return QFileInfo::exists(path);
}

Settings read_json_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError("cannot read " + path.toStdString() + ": " +
                            file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsError("cannot read " + path.toStdString() + ": " +
                            file.errorString().toStdString());
    return parse_json_text(std::string_view(bytes.constData(), std::size_t(bytes.size())), path);
}

void write_json_file(const QString& path, const Settings& value)
{
    const std::string text = format_json_text(value, path);
    const auto failure = [&path](const QString& cause) {
        return SettingsError("cannot write " + path.toStdString() + ": " + cause.toStdString());
    };
    // QSaveFile writes to a temporary file in the target's directory and, on
    // commit, renames it over the target; its direct-write fallback stays off,
    // so it never writes into the target itself. It is opened unbuffered:
    // with a write buffer, a failure while flushing it at commit goes unseen
    // and a truncated file replaces the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw failure(file.errorString());
    // A short write reports no cause; the next attempt fails with it.
    const qint64 size = qint64(text.size());
    for (qint64 written = 0; written < size;) {
        const qint64 count = file.write(text.data() + written, size - written);
        if (count <= 0) {
            const QString cause = file.errorString();
            file.cancelWriting();
            throw failure(cause);
        }
        written += count;
    }
    // QSaveFile syncs before the rename but ignores a failure to do so.
    if (::fsync(file.handle()) != 0) {
        const QString cause = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        throw failure(cause);
    }
    if (!file.commit())
        throw failure(file.errorString());
}

} // namespace quintara
