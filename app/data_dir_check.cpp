// The settings file in the application-data directory this copy holds.
#include "app/data_dir_check.h"

#include "app/startup_error.h"
#include "platform/printable_path.h"
#include "settings/settings_location.h"

#include <exception>
#include <string>

namespace quintara {

FileInDirectory held_settings_file(std::optional<InstanceGuard>& guard, const QString& data_dir)
{
    // Asked only when the close saves nothing: hold_current_data_dir()
    // gives the guard up only for a directory it then holds.
    const auto what_happened = [&] {
        return "the application-data directory " + printable_path_utf8(data_dir) +
               (guard && guard->deleted() ? " was deleted while Quintara ran"
                                          : " was moved away while Quintara ran");
    };
    bool held;
    try {
        held = hold_current_data_dir(guard, data_dir);
    } catch (const std::exception& error) {
        throw StartupError(what_happened() +
                           ", and nothing that can be locked is there now: " + error.what());
    }
    if (!held)
        throw StartupError(what_happened() + ", and another copy holds the one there now");
    return FileInDirectory{.dir_fd = guard->dir_fd(),
                           .dir_path = data_dir,
                           .name = QString::fromLatin1(SETTINGS_FILE_NAME)};
}

} // namespace quintara
