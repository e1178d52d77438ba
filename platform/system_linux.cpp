// Linux implementation of the platform layer: LANGUAGE for the preferred
// languages, /proc/self/exe for the executable and the XDG data directory.
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>

namespace quintara {

std::optional<QStringList> preferred_languages()
{
    const QString value = qEnvironmentVariable("LANGUAGE");
    const QStringList languages = value.split(u':', Qt::SkipEmptyParts);
    if (languages.isEmpty())
        return std::nullopt;
    return languages;
}

QString executable_path()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString user_data_root()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace quintara
