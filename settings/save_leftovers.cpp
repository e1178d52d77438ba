// Finding and removing leftover temporary files of interrupted saves.
//
// QSaveFile writes to a temporary file beside its target and renames it over
// the target at commit. Where the kernel offers O_TMPFILE the temporary file
// has no name until commit, where it is linked under a generated name and
// renamed; without O_TMPFILE (vfat, FUSE, NFS) it has that name from the
// start. A process killed between the link and the rename leaves the named
// file behind, and nothing else would ever remove it.
//
// Qt 6 builds the name from the template "<target>.XXXXXX" (when the target's
// name holds no run of six X's of its own) and replaces the six X's with
// letters drawn from A-Z and a-z. Only names of exactly that form are taken
// for leftovers.
#include "settings/save_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace quintara {

namespace {

constexpr qsizetype PLACEHOLDER_LENGTH = 6;

bool is_ascii_letter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool is_leftover_name(const QString& name, const QString& file_name)
{
    if (name.size() != file_name.size() + 1 + PLACEHOLDER_LENGTH || !name.startsWith(file_name) ||
        name[file_name.size()] != u'.')
        return false;
    const QStringView placeholder = QStringView(name).last(PLACEHOLDER_LENGTH);
    return std::all_of(placeholder.begin(), placeholder.end(), is_ascii_letter);
}

// A regular file itself, not a symbolic link to one.
bool is_regular_file(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

void remove_save_leftovers(const QString& written_file)
{
    const QFileInfo info(written_file);
    const QString file_name = info.fileName();
    // A name with six X's of its own would give Qt another template; its
    // temporary names are then not ours to guess.
    if (file_name.contains(QStringLiteral("XXXXXX")))
        return;
    const QDir dir = info.absoluteDir();
    // Listed without a name filter: the file's name may hold wildcard characters.
    const QStringList candidates =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : candidates) {
        const QString path = dir.filePath(name);
        if (is_leftover_name(name, file_name) && is_regular_file(path))
            QFile::remove(path);
    }
}

} // namespace quintara
