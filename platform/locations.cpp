// Bundle layout, loader search path, application-data and resources
// directories.
#include "platform/locations.h"

#include "platform/platform_error.h"
#include "platform/printable_path.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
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
        return {true, exe_dir};
    return {};
}

const BundleLayout& bundle_layout()
{
    static const BundleLayout layout = bundle_layout_for(executable_path());
    return layout;
}

void prepend_library_dir(const char* variable_name, const QString& frameworks_dir)
{
    QByteArray value = QFile::encodeName(frameworks_dir);
    const QByteArray old_value = qgetenv(variable_name);
    if (!old_value.isEmpty())
        value += ':' + old_value;
    qputenv(variable_name, value);
}

void extend_library_path()
{
    const BundleLayout& layout = bundle_layout();
    if (layout.packaged)
        prepend_library_dir(LIBRARY_PATH_VARIABLE, layout.base_dir + QStringLiteral("/Frameworks"));
}

const QString& app_support_dir()
{
    static const QString dir = user_data_root() + u'/' + QLatin1StringView(APP_IDENTIFIER);
    return dir;
}

void ensure_app_support_dir()
{
    const QString& dir = app_support_dir();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), error);
    if (error) {
        throw PlatformError("cannot create the application-data directory " +
                            printable_path_utf8(dir) + ": " + error.message());
    }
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
