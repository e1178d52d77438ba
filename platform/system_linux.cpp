// Linux implementation of the platform layer: LANGUAGE for the preferred
// languages, /proc/self/exe for the executable and the XDG data directory.
#include "platform/system.h"

#include <climits>
#include <cstdlib>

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
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved) == nullptr)
        return {};
    return QByteArray(resolved);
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
