// The few operating-system facilities start-up needs, one implementation per
// platform: the user's preferred languages, the executable's real path, the
// per-user data root and the dynamic loader's search-path variable.
#pragma once

#include "platform/home_directory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quintara {

// The environment variable that holds the dynamic loader's search path.
#ifdef __APPLE__
inline constexpr char LIBRARY_PATH_VARIABLE[] = "DYLD_LIBRARY_PATH";
#else
inline constexpr char LIBRARY_PATH_VARIABLE[] = "LD_LIBRARY_PATH";
#endif

// The user's preferred user-interface languages, most preferred first, or
// nothing when the preference is absent or empty.
std::optional<QStringList> preferred_languages();

// The running executable's absolute path with symbolic links resolved, as
// the file system holds its bytes, or nothing (empty) when it cannot be
// found. Works before QApplication exists.
QByteArray executable_path();

// What the per-user data root is worked out from.
struct UserDataInputs {
    EnvironmentValue xdg_data_home; // XDG_DATA_HOME; looked at on Linux only
    std::function<QString()> home;  // the home directory, asked only when needed
};

// Pure: the directory under which per-user application data lives.
// macOS: home/Library/Application Support. Linux: XDG_DATA_HOME when it is an
// absolute path, else home/.local/share (a relative or empty XDG_DATA_HOME is
// ignored, as the XDG base-directory rules say). Throws PlatformError naming
// the variable when a path from the environment cannot be kept exactly.
QString user_data_root_for(const UserDataInputs& inputs);

// user_data_root_for() with this process's environment and user database.
QString user_data_root();

} // namespace quintara
