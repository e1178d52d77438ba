// Bundle layout, loader search path, application-data and resources
// directories.
#include "platform/locations.h"

#include "platform/platform_error.h"
#include "platform/printable_path.h"
#include "platform/symbolic_link.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace quintara {

BundleLayout bundle_layout_for(const QString& executable_path)
{
    if (executable_path.isEmpty())
        return {};
    const QString exe_dir = QFileInfo(executable_path).absolutePath();
    const QString contents_dir = QFileInfo(exe_dir).absolutePath();
    if (QFileInfo(exe_dir).fileName() == u"MacOS" &&
        QFileInfo(contents_dir).fileName() == u"Contents")
        return {.packaged = true, .base_dir = exe_dir};
    return {};
}

namespace {

BundleLayout bundle_layout_of_this_executable()
{
    const QByteArray path = executable_path();
    const BundleLayout layout = bundle_layout_for(QFile::decodeName(path));
    // A bundle found under a path that does not decode exactly would have
    // its catalogues looked up under another path, one that may name some
    // other directory.
    if (layout.packaged)
        (void)clean_exact_path(path, "the path of Quintara's bundle");
    return layout;
}

} // namespace

const BundleLayout& bundle_layout()
{
    static const BundleLayout layout = bundle_layout_of_this_executable();
    return layout;
}

QString frameworks_dir(const BundleLayout& layout)
{
    if (!layout.packaged)
        return {};
    return QDir::cleanPath(layout.base_dir + QStringLiteral("/../Frameworks"));
}

void prepend_library_dir(const char* variable_name, const QString& dir)
{
    QByteArray value = QFile::encodeName(dir);
    const QByteArray old_value = qgetenv(variable_name);
    if (!old_value.isEmpty())
        value += ':' + old_value;
    qputenv(variable_name, value);
}

void extend_library_path_for(const BundleLayout& layout)
{
    if (layout.packaged)
        prepend_library_dir(LIBRARY_PATH_VARIABLE, frameworks_dir(layout));
}

void extend_library_path()
{
    extend_library_path_for(bundle_layout());
}

QString app_support_dir_in(const QString& user_data_root)
{
    return user_data_root + u'/' + QLatin1StringView(APP_IDENTIFIER);
}

const QString& app_support_dir()
{
    static const QString dir = app_support_dir_in(user_data_root());
    return dir;
}

namespace {

// What the symbolic link that stops `dir` from being made names, at `dir`
// itself or at a directory above it: nothing, or something that is not a
// directory. Empty when no such link stands on the way, as the system's
// cause then says enough.
std::string symbolic_link_note(const QString& dir)
{
    for (QString path = dir; path.size() > 1; path = QFileInfo(path).path()) {
        const std::string which = path == dir ? "it" : printable_path_utf8(path);
        switch (symbolic_link_at(QFile::encodeName(path)).target) {
        case LinkTarget::nothing:
            return " (" + which + " is a symbolic link to nothing)";
        case LinkTarget::not_directory:
            return " (" + which + " is a symbolic link to something that is not a directory)";
        default:
            break;
        }
    }
    return {};
}

} // namespace

void ensure_app_support_dir_at(const QString& dir)
{
    const QByteArray native_path = QFile::encodeName(dir);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(native_path.toStdString()), error);
    if (error) {
        throw PlatformError("cannot create the application-data directory " +
                            printable_path_utf8(dir) + ": " + error.message() +
                            symbolic_link_note(dir));
    }
}

void ensure_app_support_dir()
{
    ensure_app_support_dir_at(app_support_dir());
}

QString resource_path_in(const BundleLayout& layout, const QString& relative_path)
{
    if (QDir::isAbsolutePath(relative_path))
        return relative_path;
    const QString resources_dir =
        layout.packaged
            ? QDir::cleanPath(layout.base_dir + QStringLiteral("/../Resources"))
            : QDir::cleanPath(QDir::currentPath() + QStringLiteral("/Contents/Resources"));
    return resources_dir + u'/' + relative_path;
}

QString resource_path(const QString& relative_path)
{
    return resource_path_in(bundle_layout(), relative_path);
}

} // namespace quintara
