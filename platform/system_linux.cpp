// Linux implementation of the platform layer: LANGUAGE for the preferred
// languages, /proc/self/exe for the executable and the XDG data directory.
#include "platform/platform_error.h"
#include "platform/printable_path.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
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

QString user_data_root_for(const UserDataInputs& inputs)
{
    if (inputs.xdg_data_home && inputs.xdg_data_home->startsWith('/')) {
        const std::optional<QString> path = exact_path(*inputs.xdg_data_home);
        if (!path) {
            throw PlatformError(
                "XDG_DATA_HOME is not valid UTF-8, so it cannot be used as a path: " +
                printable_path_utf8(QFile::decodeName(*inputs.xdg_data_home)));
        }
        return QDir::cleanPath(*path);
    }
    return inputs.home() + QStringLiteral("/.local/share");
}

QString user_data_root()
{
    return user_data_root_for({environment_value("XDG_DATA_HOME"), home_dir});
}

} // namespace quintara
