// Home directory from HOME or from the user database, and exact decoding of
// paths from the environment.
#include "platform/home_directory.h"

#include "platform/platform_error.h"
#include "platform/printable_path.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace quintara {

EnvironmentValue environment_value(const char* name)
{
    // qgetenv alone returns an empty array both for an unset and for an empty variable;
    // home_dir_from() words its message differently for the two.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

QString clean_exact_path(const QByteArray& bytes, const std::string& what)
{
    // Not QFile::decodeName/encodeName: on Apple systems they change the
    // Unicode normalisation form on the way, which would count every path
    // with an accented letter as changed.
    const QString path = QString::fromLocal8Bit(bytes);
    // Bytes that are not UTF-8 decode to U+FFFD, so a lone byte FF comes back as EF BF BD and
    // fails the comparison.
    if (path.toLocal8Bit() != bytes) {
        throw PlatformError(what + " is not valid UTF-8, so it cannot be used as a path: " +
                            printable_path_utf8(QFile::decodeName(bytes)));
    }
    return QDir::cleanPath(path);
}

QString home_dir_from(const EnvironmentValue& home,
                      const std::function<EnvironmentValue()>& account_home)
{
    // An empty value fails startsWith too, so it takes the same fallback as an unset or relative
    // one; account_home is not called when HOME is absolute.
    if (home && home->startsWith('/'))
        return clean_exact_path(*home, "HOME");

    const char* why = !home             ? "HOME is unset"
                      : home->isEmpty() ? "HOME is empty"
                                        : "HOME is relative";
    const EnvironmentValue recorded = account_home();
    if (!recorded || !recorded->startsWith('/')) {
        throw PlatformError(
            std::string(why) + " and the user database records no absolute home directory" +
            (recorded ? " (it records " + printable_path_utf8(QFile::decodeName(*recorded)) + ')'
                      : std::string()));
    }
    return clean_exact_path(*recorded,
                            std::string(why) + " and the home directory in the user database");
}

EnvironmentValue account_home_dir()
{
    long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 for no fixed limit; the size is then only a first guess, doubled on
    // ERANGE, from 4096 to 8192 and so on.
    std::vector<char> buffer(size_hint > 0 ? size_t(size_hint) : 4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == EINTR)
            continue;
        // A user without an entry gives error 0 with found left null, so both are tested.
        if (error != 0 || !found || !found->pw_dir)
            return std::nullopt;
        // pw_dir points into buffer, which is freed on return, so the bytes are copied.
        return QByteArray(found->pw_dir);
    }
}

QString home_dir()
{
    return home_dir_from(environment_value("HOME"), account_home_dir);
}

} // namespace quintara
