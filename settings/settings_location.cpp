// The user's settings file in the application-data directory.
#include "settings/settings_location.h"

#include "platform/locations.h"
#include "settings/settings_file.h"

namespace quintara {

QString settings_file_path()
{
    return app_support_dir() + u'/' + QLatin1StringView(SETTINGS_FILE_NAME);
}

Settings load_settings()
{
    return load_settings(settings_file_path());
}

void save_settings(const Settings& settings)
{
    save_settings(settings_file_path(), settings);
}

} // namespace quintara
