// What a symbolic link at a path names, for messages that say why no
// directory could be made or opened there.
#pragma once

#include <QByteArray>

namespace quintara {

enum class LinkTarget {
    none,          // no symbolic link stands at the path
    nothing,       // a link that names nothing (its stat failed: `error`)
    not_directory, // a link to something that is not a directory
    directory,     // a link to a directory
};

struct LinkAtPath {
    LinkTarget target;
    int error; // errno of the failed stat, for LinkTarget::nothing
};

// What stands at `native_path`, as far as a symbolic link goes.
LinkAtPath symbolic_link_at(const QByteArray& native_path);

} // namespace quintara
