// The few operating-system facilities start-up needs, one implementation per
// platform: the user's preferred languages, the executable's real path, the
// per-user data root and the dynamic loader's search-path variable.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quintara {

#ifdef __APPLE__
inline constexpr char LIBRARY_PATH_VARIABLE[] = "DYLD_LIBRARY_PATH";
#else
inline constexpr char LIBRARY_PATH_VARIABLE[] = "LD_LIBRARY_PATH";
#endif

// The user's preferred user-interface languages, most preferred first, or
// nothing when the preference is absent or empty.
std::optional<QStringList> preferred_languages();

// The running executable's absolute path with symbolic links resolved, or an
// empty string when it cannot be found. Works before QApplication exists.
QString executable_path();

// The directory under which per-user application data lives.
QString user_data_root();

} // namespace quintara
