// Where the main window's close writes: the settings file in the
// application-data directory that this copy holds, after making sure that it
// still holds the directory the path names now.
#pragma once

#include "app/instance_guard.h"
#include "platform/file_replace.h"

#include <QString>
#include <optional>

namespace quintara {

// The settings file as a name in the directory `guard` holds, once
// hold_current_data_dir() has made sure that this is the directory that
// `data_dir` names now (taking the new one's lock where the directory was
// replaced and the new one is free). The close reads and writes relative to
// that open directory, so the check and the write are about one directory,
// whatever happens at the path in between. Throws StartupError saying what
// happened to the directory (deleted or moved away while Quintara ran) and
// what stands at the path now, when this copy holds nothing there: another
// copy holds it, or nothing that can be locked is there.
FileInDirectory held_settings_file(std::optional<InstanceGuard>& guard, const QString& data_dir);

} // namespace quintara
