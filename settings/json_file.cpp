// Reading JSON files whole, and writing them through a file beside the old one.
#include "settings/json_file.h"

#include "platform/printable_path.h"
#include "settings/file_sync.h"
#include "settings/json_text.h"
#include "settings/save_leftovers.h"
#include "settings/settings_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quintara {

namespace {

SettingsError read_failure(const QString& path, const std::string& cause)
{
    return SettingsError("cannot read " + printable_path_utf8(path) + ": " + cause);
}

std::string file_type_name(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

std::string too_large(std::int64_t size)
{
    return "the file is larger than " + std::to_string(MAX_JSON_FILE_BYTES / (1024 * 1024)) +
           " MiB (" + std::to_string(size) + " bytes), too large for a settings file";
}

} // namespace

bool json_file_exists(const QString& path)
{
    return QFileInfo::exists(path);
}

Json read_json_file(const QString& path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer, on the GUI thread, for good. O_NOCTTY: a terminal opened here
    // must not become the process's controlling terminal. What is not a
    // regular file is then refused before a byte is read.
    const FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        throw read_failure(path, errno_text(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw read_failure(path, errno_text(errno));
    if (!S_ISREG(status.st_mode))
        throw read_failure(path,
                           "it is " + file_type_name(status.st_mode) + ", not a regular file");
    if (status.st_size > MAX_JSON_FILE_BYTES)
        throw read_failure(path, too_large(status.st_size));

    // The file may grow while it is read; the limit holds for what is read.
    std::string bytes;
    bytes.reserve(std::size_t(status.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw read_failure(path, errno_text(errno));
        if (count == 0)
            break;
        if (std::int64_t(bytes.size()) + count > MAX_JSON_FILE_BYTES)
            throw read_failure(path, too_large(std::int64_t(bytes.size()) + count));
        bytes.append(chunk, std::size_t(count));
    }
    try {
        return parse_json_text(bytes);
    } catch (const SettingsError& error) {
        throw SettingsError(printable_path_utf8(path) + ": " + error.what());
    }
}

void write_json_file(const QString& path, const Json& value)
{
    const auto failure = [&path](const std::string& cause) {
        return SettingsError("cannot write " + printable_path_utf8(path) + ": " + cause);
    };
    std::string text;
    try {
        text = format_json_text(value);
    } catch (const SettingsError& error) {
        throw failure(error.what());
    }
    // QSaveFile writes to a temporary file in the target's directory (a
    // symbolic link is followed to its target first) and, on commit, renames
    // it over the target; its direct-write fallback stays off, so it never
    // writes into the target itself. It is opened unbuffered: with a write
    // buffer, a failure while flushing it at commit goes unseen and a
    // truncated file replaces the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw failure(file.errorString().toStdString());
    // A short write (a file-size limit reached part-way, a full disk) reports
    // no cause; the next attempt fails with it (EFBIG, ENOSPC).
    const qint64 size = qint64(text.size());
    for (qint64 written = 0; written < size;) {
        const qint64 count = file.write(text.data() + written, size - written);
        if (count <= 0) {
            const std::string cause = file.errorString().toStdString();
            file.cancelWriting();
            throw failure(cause);
        }
        written += count;
    }
    // QSaveFile syncs before the rename but ignores a failure to do so, and on
    // macOS its fsync does not reach the disk.
    if (const int error = sync_to_storage(file.handle()); error != 0) {
        file.cancelWriting();
        throw failure(errno_text(error));
    }
    if (!file.commit())
        throw failure(file.errorString().toStdString());

    // The rename is an entry in the directory of the file that was replaced;
    // until that directory is synced, a power cut can bring back the old name
    // or none. The new text is in place by now, so a failure here says so.
    QString written_path = QFileInfo(path).canonicalFilePath();
    if (written_path.isEmpty())
        written_path = path;
    if (const int error = sync_directory(QFileInfo(written_path).absolutePath()); error != 0) {
        throw failure("the new contents are in place, but their directory could not be synced (" +
                      errno_text(error) + ")");
    }
    remove_save_leftovers(written_path);
}

} // namespace quintara
