// Where Quintara finds its own files and keeps the user's: packaged or
// development mode, the loader's library search path, the application-data
// directory and the resources directory.
//
// Each location has a pure form that takes what it is worked out from, for
// tests and for callers that know better, and a thin argument-free form for
// this process that works its value out once.
#pragma once

#include <QString>

namespace quintara {

// The application identifier; it names the application-data directory.
inline constexpr char APP_IDENTIFIER[] = "org.quintara.Quintara";

// How the running executable is laid out. Packaged mode holds when the
// executable's own directory is named "MacOS" and its parent "Contents";
// the executable's directory is then the bundle base directory.
struct BundleLayout {
    bool packaged = false;
    QString base_dir; // empty in development mode
};

// Pure: the layout implied by an executable's real path.
BundleLayout bundle_layout_for(const QString& executable_path);

// The layout of this process, worked out once from the executable's real
// path. Throws PlatformError naming the path when, in packaged mode, that path
// is not valid UTF-8.
const BundleLayout& bundle_layout();

// Pure: the bundle's Frameworks directory, a sibling of the bundle base
// directory (Contents/Frameworks), normalised. Empty in development mode.
QString frameworks_dir(const BundleLayout& layout);

// Puts `dir` in front of the search path held in the environment variable
// `variable_name`. An empty old value is replaced rather than kept, because
// an empty element makes the loader search the current directory.
void prepend_library_dir(const char* variable_name, const QString& dir);

// In packaged mode, puts frameworks_dir() in front of the platform loader's
// search path (LIBRARY_PATH_VARIABLE); does nothing in development mode.
void extend_library_path_for(const BundleLayout& layout);

// extend_library_path_for() with this process's layout.
void extend_library_path();

// Pure: the application-data directory under the per-user data root.
QString app_support_dir_in(const QString& user_data_root);

// This process's application-data directory, worked out once at the first
// call from the environment (see user_data_root()). Throws PlatformError when
// it cannot be worked out.
const QString& app_support_dir();

// Creates `dir` with any missing parents; an existing directory, or a
// symbolic link to one, is left as it is. Throws PlatformError, naming the
// path and the cause (and, where a symbolic link at the path or at a
// directory above it names nothing or no directory, that link), when it
// cannot be made.
void ensure_app_support_dir_at(const QString& dir);

// ensure_app_support_dir_at() of app_support_dir().
void ensure_app_support_dir();

// Pure: the full path of `relative_path` in the resources directory of
// `layout`: the bundle's Contents/Resources, or Contents/Resources under the
// current working directory in development mode. An absolute `relative_path`
// comes back unchanged. Looks at no file.
QString resource_path_in(const BundleLayout& layout, const QString& relative_path);

// resource_path_in() for this process's layout.
QString resource_path(const QString& relative_path);

} // namespace quintara
