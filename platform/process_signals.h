// Signals that end the process, handled so that it ends well: a file-size
// limit or a closed pipe makes the write fail instead of killing the process,
// and SIGTERM, SIGINT and SIGHUP are turned into an event on the event loop.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace quintara {

// Installs handlers for SIGXFSZ and SIGPIPE that do nothing, so that a write
// beyond the file-size limit fails with EFBIG, and a write to a pipe nobody
// reads (standard error of a program whose reader is gone) with EPIPE,
// instead of ending the process; whoever wrote reports it or, for a
// diagnostic, it is lost. Handlers rather than SIG_IGN, because an ignored
// signal stays ignored in programs this process starts, while a handler is
// reset to the default at exec.
void survive_failed_writes();

// While it exists, SIGTERM, SIGINT and SIGHUP call `on_signal` from the event
// loop (a self-pipe written by the signal handler, read by a QSocketNotifier)
// instead of ending the process. `on_signal` runs once, for the first signal;
// a second signal after that ends the process at once with that signal's
// default effect, so a close that hangs can still be interrupted. A signal
// that was ignored when this object was made (nohup, a background job) stays
// ignored. The pipe's ends are close-on-exec and non-blocking. Needs the
// application object; one at a time per process. Dropping it puts the
// previous dispositions back.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal_number)> on_signal);
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals();

private:
    void on_readable();

    std::function<void(int)> on_signal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool delivered_ = false;
};

} // namespace quintara
