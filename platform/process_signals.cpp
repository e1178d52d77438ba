// SIGXFSZ and SIGPIPE survived, and SIGTERM, SIGINT and SIGHUP through a self-pipe.
//
// The handler may only do what is async-signal-safe: it writes one byte (the
// signal number) to the pipe and returns, or, for any signal after the first,
// puts the default disposition back and raises the signal again. The three
// signals block one another while a handler runs, so two signals arriving
// together are handled one after the other.
#include "platform/process_signals.h"

#include "platform/platform_error.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quintara {

namespace {

constexpr std::array<int, 3> TERMINATION_SIGNALS{SIGTERM, SIGINT, SIGHUP};

int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t signal_seen = 0;
struct sigaction previous_actions[TERMINATION_SIGNALS.size()];
bool handled[TERMINATION_SIGNALS.size()];

extern "C" void ignore_write_signal(int) {}

extern "C" void on_termination_signal(int signal_number)
{
    if (signal_seen) {
        // Blocked until this handler returns, then delivered with its default effect.
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
        return;
    }
    signal_seen = 1;
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    ssize_t written;
    do {
        written = ::write(signal_pipe[1], &byte, 1);
    } while (written < 0 && errno == EINTR);
    errno = saved_errno;
}

[[noreturn]] void throw_errno(const char* what)
{
    throw PlatformError(std::string(what) + ": " + std::strerror(errno));
}

// Makes the self-pipe with both ends close-on-exec and non-blocking.
void make_signal_pipe()
{
#ifdef __linux__
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw_errno("cannot create the signal pipe");
#else
    // No pipe2 here. No thread of this process starts programs, so no
    // program can inherit the ends before their flags are set.
    if (::pipe(signal_pipe) != 0)
        throw_errno("cannot create the signal pipe");
    for (const int fd : signal_pipe) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
            const int error = errno;
            ::close(signal_pipe[0]);
            ::close(signal_pipe[1]);
            errno = error;
            throw_errno("cannot set up the signal pipe");
        }
    }
#endif
}

} // namespace

void survive_failed_writes()
{
    struct sigaction action {};
    action.sa_handler = ignore_write_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
    ::sigaction(SIGPIPE, &action, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal))
{
    make_signal_pipe();
    signal_seen = 0;

    notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { on_readable(); });

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : TERMINATION_SIGNALS)
        sigaddset(&action.sa_mask, signal_number);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < TERMINATION_SIGNALS.size(); ++i) {
        ::sigaction(TERMINATION_SIGNALS[i], nullptr, &previous_actions[i]);
        handled[i] = previous_actions[i].sa_handler != SIG_IGN;
        if (handled[i])
            ::sigaction(TERMINATION_SIGNALS[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    for (size_t i = 0; i < TERMINATION_SIGNALS.size(); ++i) {
        if (handled[i])
            ::sigaction(TERMINATION_SIGNALS[i], &previous_actions[i], nullptr);
    }
    notifier_.reset();
    for (int& fd : signal_pipe) {
        ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::on_readable()
{
    unsigned char byte = 0;
    int first = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1) {
        if (first == 0)
            first = byte;
    }
    if (first == 0 || delivered_)
        return;
    delivered_ = true;
    notifier_->setEnabled(false);
    on_signal_(first);
}

} // namespace quintara
