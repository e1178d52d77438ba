// Reading JSON files whole, and writing them through a file beside the old one.
#include "settings/json_file.h"

#include "platform/file_sync.h"
#include "platform/platform_error.h"
#include "platform/printable_path.h"
#include "settings/json_text.h"
#include "settings/settings_error.h"

#include <QFile>
#include <QFileInfo>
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

// "16 MiB", the limit on what a settings file may hold.
std::string size_limit()
{
    return std::to_string(MAX_JSON_FILE_BYTES / (1024 * 1024)) + " MiB";
}

std::string too_large(std::int64_t size)
{
    return "the file is larger than " + size_limit() + " (" + std::to_string(size) +
           " bytes), too large for a settings file";
}

SettingsError write_failure(const QString& path, const std::string& cause)
{
    return SettingsError("cannot write " + printable_path_utf8(path) + ": " + cause);
}

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer,
// on the GUI thread, for good. O_NOCTTY: a terminal opened here must not
// become the process's controlling terminal.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Reads the open file `fd` whole; what is not a regular file is refused
// before a byte is read.
Json read_open_json_file(const FileDescriptor& fd, const QString& path)
{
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

} // namespace

bool json_file_exists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool json_file_exists(const FileInDirectory& file)
{
    struct stat status {};
    return ::fstatat(file.dir_fd, QFile::encodeName(file.name).constData(), &status, 0) == 0;
}

Json read_json_file(const QString& path)
{
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), READ_FLAGS));
    return read_open_json_file(fd, path);
}

Json read_json_file(const FileInDirectory& file)
{
    const FileDescriptor fd(
        ::openat(file.dir_fd, QFile::encodeName(file.name).constData(), READ_FLAGS));
    return read_open_json_file(fd, file.path());
}

void write_json_file(const FileInDirectory& file, const Json& value)
{
    const QString path = file.path();
    std::string text;
    try {
        text = format_json_text(value);
    } catch (const SettingsError& error) {
        throw write_failure(path, error.what());
    }
    // What could not be read back must not replace a file that can.
    if (std::int64_t(text.size()) > MAX_JSON_FILE_BYTES)
        throw write_failure(path, "its text would be " + std::to_string(text.size()) +
                                      " bytes, larger than the " + size_limit() + " (" +
                                      std::to_string(MAX_JSON_FILE_BYTES) +
                                      " bytes) that a settings file may hold to be read back");
    try {
        replace_file(file, text);
    } catch (const PlatformError& error) {
        throw SettingsError(error.what());
    }
}

void write_json_file(const QString& path, const Json& value)
{
    // Split as written, so that the file's path in messages is the one given.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString dir = slash < 0 ? QString() : path.left(slash + 1);
    const FileDescriptor dir_fd(::open(dir.isEmpty() ? "." : QFile::encodeName(dir).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd.valid()) {
        const int error = errno;
        throw write_failure(path, errno_text(error));
    }
    write_json_file(
        FileInDirectory{.dir_fd = dir_fd.get(), .dir_path = dir, .name = path.mid(slash + 1)},
        value);
}

} // namespace quintara
