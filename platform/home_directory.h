// The user's home directory, taken from HOME or, where HOME is unusable, from
// the user database, and paths from the environment decoded exactly or not
// at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace quintara {

// An environment variable's bytes, or nothing when it is unset.
using EnvironmentValue = std::optional<QByteArray>;

// The variable `name` of this process's environment.
EnvironmentValue environment_value(const char* name);

// `bytes` as a path, normalised (no trailing or doubled separators), when
// decoding them from the local 8-bit encoding (UTF-8 wherever Qt 6 runs) and
// encoding the text again gives the same bytes back. Throws PlatformError
// saying that `what` (the variable, or where the bytes come from) is not
// valid UTF-8 when it would not, because a path that changed on the way would
// name some other directory.
QString clean_exact_path(const QByteArray& bytes, const std::string& what);

// Pure: the home directory given HOME's value. HOME counts when it is set to
// an absolute path; when it is unset, empty or relative, `account_home` is
// asked for the home directory that the user database records, which must be
// absolute. The result is normalised (no trailing or doubled separators).
// Throws PlatformError naming HOME, or the user database, when no absolute
// path results or the bytes cannot be kept exactly.
QString home_dir_from(const EnvironmentValue& home,
                      const std::function<EnvironmentValue()>& account_home);

// The home directory that the user database records for the real user id
// (getpwuid_r), or nothing when there is no entry.
EnvironmentValue account_home_dir();

// home_dir_from() with this process's HOME and user database.
QString home_dir();

} // namespace quintara
