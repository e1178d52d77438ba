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

void ensure_app_support_dir_at(const QString& dir)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(dir).toStdString()),
                                        error);
    if (error) {
        throw PlatformError("cannot create the application-data directory " +
                            printable_path_utf8(dir) + ": " + error.message());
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
