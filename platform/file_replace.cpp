// Durable whole-file replacement relative to an open directory.
//
// Every step names the directory by its descriptor (openat, renameat,
// unlinkat, fsync of that descriptor), so that a directory renamed or
// replaced at its path while a file is written cannot redirect the write:
// whatever the caller checked about the directory holds for every step.
//
// The new file is made under a name of its own form, so that the clean-up
// after a replacement can tell its own leftovers (from a process killed
// between creating the file and renaming it) from files a user made, and
// removes only those.
#include "platform/file_replace.h"

#include "platform/file_sync.h"
#include "platform/platform_error.h"
#include "platform/printable_path.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/param.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quintara {

namespace {

constexpr char LEFTOVER_MARK[] = ".quintara-save-";
constexpr size_t LEFTOVER_RANDOM_LENGTH = 8;
constexpr char RANDOM_CHARACTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// As many links as the kernel follows in one path lookup, so that a chain
// the reader could not follow (and took for no file) is never written
// through: 40 on Linux, MAXSYMLINKS (32) on macOS.
#ifdef __APPLE__
constexpr int MAX_LINKS = MAXSYMLINKS;
#else
constexpr int MAX_LINKS = 40;
#endif
constexpr int NAME_ATTEMPTS = 100;

bool is_random_character(char c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Bits for a new file's name. The names need to differ, not to be secret:
// O_EXCL settles any collision, and the directory is the user's own. So a
// mix of the clock, the process id and a counter serves, where seeding a
// random generator (RDRAND, slow in virtual machines) would cost more than
// the rest of the write.
std::uint64_t name_bits()
{
    static std::uint64_t counter = 0;
    std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (std::uint64_t(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15u);
    // The splitmix64 finaliser: every input bit reaches every output bit.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

QByteArray new_file_name(const QByteArray& target)
{
    QByteArray name = '.' + target + LEFTOVER_MARK;
    constexpr std::uint64_t alphabet = sizeof RANDOM_CHARACTERS - 1;
    std::uint64_t bits = name_bits();
    for (size_t i = 0; i < LEFTOVER_RANDOM_LENGTH; ++i, bits /= alphabet)
        name += RANDOM_CHARACTERS[bits % alphabet];
    return name;
}

// The target of the symbolic link `name` in `dir_fd`; false (errno EINVAL or
// ENOENT) when it is no link or nothing is there.
bool read_link_at(int dir_fd, const QByteArray& name, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlinkat(dir_fd, name.constData(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (size_t(length) < buffer.size()) {
            target.assign(buffer.data(), size_t(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The directory and name that `file` stands for once symbolic links at its
// name are followed.
struct Target {
    FileDescriptor owned_dir; // set when the target lies in another directory
    int dir_fd;
    QByteArray name;
};

class Replacement {
public:
    explicit Replacement(const FileInDirectory& file)
        : file_(file)
    {
    }

    void run(std::string_view contents);

private:
    [[noreturn]] void fail(const std::string& cause) const
    {
        throw PlatformError("cannot write " + printable_path_utf8(file_.path()) + ": " + cause);
    }
    [[noreturn]] void fail_errno(int error) const { fail(errno_text(error)); }
    [[noreturn]] void fail_and_remove(const Target& target, int error) const
    {
        remove_new_file(target);
        fail_errno(error);
    }

    Target resolve() const;
    FileDescriptor create_new_file(const Target& target, mode_t mode);
    void remove_new_file(const Target& target) const;
    void remove_leftovers(const Target& target) const;

    const FileInDirectory& file_;
    QByteArray new_name_;
};

Target Replacement::resolve() const
{
    Target target{.owned_dir = FileDescriptor(),
                  .dir_fd = file_.dir_fd,
                  .name = QFile::encodeName(file_.name)};
    for (int links = 0;; ++links) {
        std::string link;
        if (!read_link_at(target.dir_fd, target.name, link)) {
            if (errno == EINVAL || errno == ENOENT)
                return target;
            fail_errno(errno);
        }
        if (links == MAX_LINKS)
            fail_errno(ELOOP);
        const size_t slash = link.rfind('/');
        if (slash == std::string::npos) {
            target.name = QByteArray::fromStdString(link);
            continue;
        }
        const std::string dir = slash == 0 ? std::string("/") : link.substr(0, slash);
        FileDescriptor next(
            ::openat(target.dir_fd, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!next.valid()) {
            const int error = errno;
            fail("cannot open the directory of the symbolic link's target " +
                 printable_path_utf8(QFile::decodeName(QByteArray::fromStdString(link))) + " (" +
                 errno_text(error) + ")");
        }
        target.owned_dir = std::move(next);
        target.dir_fd = target.owned_dir.get();
        target.name = QByteArray::fromStdString(link.substr(slash + 1));
    }
}

FileDescriptor Replacement::create_new_file(const Target& target, mode_t mode)
{
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        new_name_ = new_file_name(target.name);
        FileDescriptor fd(::openat(target.dir_fd, new_name_.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid())
            return fd;
        if (errno != EEXIST && errno != EINTR)
            fail_errno(errno);
    }
    fail_errno(EEXIST);
}

void Replacement::remove_new_file(const Target& target) const
{
    ::unlinkat(target.dir_fd, new_name_.constData(), 0);
}

void Replacement::remove_leftovers(const Target& target) const
{
    // A descriptor of its own: reading the entries moves its offset, which a
    // duplicate of the caller's descriptor would share.
    FileDescriptor listing(::openat(target.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return;
    DIR* entries = ::fdopendir(listing.get());
    if (entries == nullptr)
        return;
    listing.release();
    const std::string_view file_name(target.name.constData(), size_t(target.name.size()));
    while (const dirent* entry = ::readdir(entries)) {
        if (!is_replacement_leftover(entry->d_name, file_name))
            continue;
        // Only a regular file itself, not a symbolic link to one.
        struct stat status {};
        if (::fstatat(target.dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(target.dir_fd, entry->d_name, 0);
    }
    ::closedir(entries);
}

void Replacement::run(std::string_view contents)
{
    const Target target = resolve();

    struct stat existing {};
    const bool exists = ::fstatat(target.dir_fd, target.name.constData(), &existing, 0) == 0;
    if (!exists && errno != ENOENT)
        fail_errno(errno);
    if (exists && ::faccessat(target.dir_fd, target.name.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        fail("the existing file may not be written (" + errno_text(errno) + ")");

    // Until it takes the old file's permissions, the new file is the owner's alone.
    FileDescriptor fd = create_new_file(target, exists ? 0600 : 0666);
    if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
        fail_and_remove(target, errno);

    // A short write (a file-size limit reached part-way, a full disk) reports
    // no cause; the next attempt fails with it (EFBIG, ENOSPC).
    const char* next = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail_and_remove(target, errno);
        }
        next += written;
        left -= size_t(written);
    }
    if (const int error = sync_to_storage(fd.get()); error != 0)
        fail_and_remove(target, error);
    // Some file systems (NFS) report a failed write only when the file closes.
    if (::close(fd.release()) != 0 && errno != EINTR)
        fail_and_remove(target, errno);

    if (::renameat(target.dir_fd, new_name_.constData(), target.dir_fd, target.name.constData()) !=
        0)
        fail_and_remove(target, errno);

    // The rename is an entry in the directory; until the directory is synced,
    // a power cut can bring back the old name or none. The new text is in
    // place by now, so a failure here says so.
    if (const int error = sync_directory(target.dir_fd); error != 0)
        fail("the new contents are in place, but their directory could not be synced (" +
             errno_text(error) + ")");
    remove_leftovers(target);
}

} // namespace

void replace_file(const FileInDirectory& file, std::string_view contents)
{
    Replacement(file).run(contents);
}

bool is_replacement_leftover(std::string_view entry, std::string_view file_name)
{
    const std::string_view mark(LEFTOVER_MARK);
    const size_t prefix = 1 + file_name.size() + mark.size();
    if (entry.size() != prefix + LEFTOVER_RANDOM_LENGTH || entry[0] != '.' ||
        entry.substr(1, file_name.size()) != file_name ||
        entry.substr(1 + file_name.size(), mark.size()) != mark)
        return false;
    for (const char c : entry.substr(prefix))
        if (!is_random_character(c))
            return false;
    return true;
}

} // namespace quintara
