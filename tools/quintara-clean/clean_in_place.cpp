// The in-place replacement of clean_in_place.h.
//
// Every step names the directory by a descriptor opened once (fstatat,
// openat, renameat, unlinkat, the sync of that descriptor), so that a
// directory renamed or replaced at its path while the file is filtered
// cannot move the new file elsewhere: it lands in the directory that the old
// file was read from.
#include "clean_in_place.h"

#include "clean_signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quintara::clean {

namespace {

// The temporary file's name is "." + the file's name + this mark + random
// letters and digits: a form that no other program gives names.
constexpr char TEMPORARY_MARK[] = ".quintara-clean-";
constexpr std::size_t RANDOM_LENGTH = 8;
constexpr char RANDOM_CHARACTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The longest name most file systems take; a longer file name is shortened
// in the temporary file's name.
constexpr std::size_t MAX_NAME_BYTES = 255;
// As many links as the kernel follows in one path lookup.
constexpr int MAX_LINKS = 40;
constexpr int NAME_ATTEMPTS = 100;

// The replacement under way, for the signal handlers: its directory and the
// temporary file's name, valid while pending_set is 1.
volatile std::sig_atomic_t pending_set = 0;
int pending_directory = -1;
char pending_name[MAX_NAME_BYTES + 1];

void set_pending(int directory, const std::string& name)
{
    pending_set = 0;
    pending_directory = directory;
    std::memcpy(pending_name, name.c_str(), name.size() + 1);
    pending_set = 1;
}

// Bits for a temporary file's name. The names need to differ, not to be
// secret: O_EXCL settles a collision. The clock, the process id and a
// counter, mixed by the splitmix64 finaliser, serve.
std::uint64_t name_bits()
{
    static std::uint64_t counter = 0;
    std::uint64_t x =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15u);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

std::string temporary_name_for(const std::string& file_name)
{
    const std::size_t room = MAX_NAME_BYTES - 1 - (sizeof TEMPORARY_MARK - 1) - RANDOM_LENGTH;
    // A name cut short is cut before a UTF-8 sequence, not inside one: some
    // file systems (those of macOS) take only names that are valid UTF-8.
    std::size_t kept = std::min(file_name.size(), room);
    const auto continues = [&](std::size_t i) {
        return (static_cast<unsigned char>(file_name[i]) & 0xC0) == 0x80;
    };
    for (int back = 0; back < 3 && kept > 0 && kept < file_name.size() && continues(kept); ++back)
        --kept;
    std::string name(1, '.');
    name.append(file_name, 0, kept);
    name.append(TEMPORARY_MARK);
    constexpr std::uint64_t alphabet = sizeof RANDOM_CHARACTERS - 1;
    std::uint64_t bits = name_bits();
    for (std::size_t i = 0; i < RANDOM_LENGTH; ++i, bits /= alphabet)
        name += RANDOM_CHARACTERS[bits % alphabet];
    return name;
}

// The target of the symbolic link `name` in `directory`; false with errno
// set when it cannot be read.
bool read_link_at(int directory, const std::string& name, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Where `path` leads from the directory at `base`, for messages.
std::string joined_path(const std::string& base, const std::string& path)
{
    if (path.starts_with('/') || base == ".")
        return path;
    return base.ends_with('/') ? base + path : base + "/" + path;
}

// When the file of `status` was last modified.
struct timespec modification_time(const struct stat& status)
{
#ifdef __APPLE__
    return status.st_mtimespec;
#else
    return status.st_mtim;
#endif
}

// Writes what the system holds of `fd` through to the storage device. On
// macOS fsync only hands the data to the drive, whose cache may lose it on
// power loss, and F_FULLFSYNC asks for it to be written; a file system that
// does not support that gets fsync, the best there is. 0 or the error number.
int sync_to_storage(int fd)
{
#ifdef __APPLE__
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

InPlaceFile::InPlaceFile(std::string name)
    : name_(std::move(name))
{
}

InPlaceFile::~InPlaceFile()
{
    abandon();
    if (input_ >= 0)
        ::close(input_);
    if (directory_ >= 0)
        ::close(directory_);
}

bool InPlaceFile::fail(EditStep step, int error_number)
{
    set_failure(step, error_number);
    return false;
}

void InPlaceFile::set_failure(EditStep step, int error_number)
{
    step_ = step;
    error_ = error_number;
}

bool InPlaceFile::open()
{
    // No file has the empty name; taken apart below, it would stand for
    // the current directory.
    if (name_.empty())
        return fail(EditStep::open_input, ENOENT);
    // The directory part and the last name; "dir/" stands for "dir/.".
    const std::size_t slash = name_.rfind('/');
    directory_path_ = slash == std::string::npos ? "." : slash == 0 ? "/" : name_.substr(0, slash);
    file_name_ = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    if (file_name_.empty())
        file_name_.assign(1, '.');
    directory_ = ::open(directory_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_ < 0)
        return fail(EditStep::open_input, errno);

    struct stat status {};
    for (int links = 0;; ++links) {
        if (::fstatat(directory_, file_name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(EditStep::open_input, errno);
        if (!S_ISLNK(status.st_mode))
            break;
        if (links == MAX_LINKS)
            return fail(EditStep::open_input, ELOOP);
        std::string target;
        if (!read_link_at(directory_, file_name_, target))
            return fail(EditStep::open_input, errno);
        const std::size_t target_slash = target.rfind('/');
        if (target_slash == std::string::npos) {
            file_name_ = target;
            continue;
        }
        const std::string target_directory =
            target_slash == 0 ? std::string("/") : target.substr(0, target_slash);
        const int next =
            ::openat(directory_, target_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return fail(EditStep::open_input, errno);
        ::close(directory_);
        directory_ = next;
        directory_path_ = joined_path(directory_path_, target_directory);
        file_name_ = target.substr(target_slash + 1);
        if (file_name_.empty())
            file_name_.assign(1, '.');
    }
    // Nothing but a regular file is opened: opening a FIFO would wait for a
    // writer, and opening a device may act on it.
    if (S_ISDIR(status.st_mode))
        return fail(EditStep::open_input, EISDIR);
    if (!S_ISREG(status.st_mode))
        return fail(EditStep::not_regular, 0);
    // O_NONBLOCK and the second look: what stands at the name may have been
    // replaced by something else since.
    input_ =
        ::openat(directory_, file_name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (input_ < 0)
        return fail(EditStep::open_input, errno);
    struct stat opened {};
    if (::fstat(input_, &opened) != 0)
        return fail(EditStep::open_input, errno);
    if (!S_ISREG(opened.st_mode))
        return fail(EditStep::not_regular, 0);
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) & ~O_NONBLOCK);
    size_ = opened.st_size;
    modified_ = modification_time(opened);
    owner_ = opened.st_uid;
    group_ = opened.st_gid;
    mode_ = opened.st_mode & 07777;
    return true;
}

bool InPlaceFile::create_temporary()
{
    {
        // No signal that ends the tool comes between the file's making and
        // the record of its name, which its handler removes.
        const EndingSignalsHeld held;
        for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
            temporary_name_ = temporary_name_for(file_name_);
            // The owner's alone until it has the file's mode.
            temporary_ = ::openat(directory_, temporary_name_.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (temporary_ >= 0)
                break;
            if (errno != EEXIST && errno != EINTR) {
                const int error = errno;
                temporary_name_.clear();
                return fail(EditStep::create_temporary, error);
            }
        }
        if (temporary_ < 0) {
            temporary_name_.clear();
            return fail(EditStep::create_temporary, EEXIST);
        }
        set_pending(directory_, temporary_name_);
    }
    // The owner and group first: a change of owner clears the set-user-ID
    // and set-group-ID bits, which the mode then sets again. Only a
    // privileged process may give a file away; anyone may keep a group they
    // belong to.
    if (::fchown(temporary_, owner_, group_) != 0)
        (void)::fchown(temporary_, static_cast<uid_t>(-1), group_);
    if (::fchmod(temporary_, mode_) != 0) {
        const int error = errno;
        abandon();
        return fail(EditStep::create_temporary, error);
    }
    return true;
}

bool InPlaceFile::commit()
{
    struct stat now {};
    if (::fstat(input_, &now) == 0) {
        const struct timespec modified = modification_time(now);
        if (now.st_size != size_ || modified.tv_sec != modified_.tv_sec ||
            modified.tv_nsec != modified_.tv_nsec) {
            abandon();
            return fail(EditStep::changed, 0);
        }
    }
    if (const int error = sync_to_storage(temporary_); error != 0) {
        abandon();
        return fail(EditStep::sync, error);
    }
    // Some file systems (NFS) report a failed write only when the file
    // closes. After EINTR the descriptor is closed all the same.
    const int closed = ::close(std::exchange(temporary_, -1));
    if (closed != 0 && errno != EINTR) {
        const int error = errno;
        abandon();
        return fail(EditStep::sync, error);
    }
    if (::renameat(directory_, temporary_name_.c_str(), directory_, file_name_.c_str()) != 0) {
        const int error = errno;
        abandon();
        return fail(EditStep::rename, error);
    }
    pending_set = 0;
    temporary_name_.clear();
    // The rename is an entry in the directory: until the directory is
    // synced a power cut can bring the old file back. A file system that
    // cannot sync a directory (EINVAL) makes its entries as durable as it can.
    if (const int error = sync_to_storage(directory_); error != 0 && error != EINVAL)
        return fail(EditStep::sync_directory, error);
    return true;
}

void InPlaceFile::abandon()
{
    if (temporary_ >= 0)
        ::close(std::exchange(temporary_, -1));
    if (!temporary_name_.empty()) {
        ::unlinkat(directory_, temporary_name_.c_str(), 0);
        pending_set = 0;
        temporary_name_.clear();
    }
}

void remove_pending_temporary_file()
{
    if (pending_set != 0) {
        ::unlinkat(pending_directory, pending_name, 0);
        pending_set = 0;
    }
}

} // namespace quintara::clean
