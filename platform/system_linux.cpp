// Linux implementation of the platform layer: LANGUAGE for the preferred
// languages, /proc/self/exe for the executable and the XDG data directory.
#include "platform/system.h"

#include <climits>
#include <unistd.h>

namespace quintara {

std::optional<QStringList> preferred_languages()
{
    const QString value = qEnvironmentVariable("LANGUAGE");
    const QStringList languages = value.split(u':', Qt::SkipEmptyParts);
    if (languages.isEmpty())
        return std::nullopt;
    return languages;
}

QByteArray executable_path()
{
    // The kernel gives the executable's path with every symbolic link
    // already resolved, in one call, where resolving it again would look
    // at each of its directories in turn.
    char resolved[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof resolved);
    if (length <= 0 || size_t(length) == sizeof resolved)
        return {};
    return QByteArray(resolved, qsizetype(length));
}

QString user_data_root_for(const UserDataInputs& inputs)
{
    if (inputs.xdg_data_home && inputs.xdg_data_home->startsWith('/'))
        return clean_exact_path(*inputs.xdg_data_home, "XDG_DATA_HOME");
    return inputs.home() + QStringLiteral("/.local/share");
}

QString user_data_root()
{
    return user_data_root_for({environment_value("XDG_DATA_HOME"), home_dir});
}

} // namespace quintara
