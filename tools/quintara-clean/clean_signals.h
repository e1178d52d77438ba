// The signals that end quintara-clean (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// whose handlers remove an in-place edit's temporary file first
// (clean_in_place.h), and a scope that holds them off. The pool's workers
// are started with them held off, so that they reach the main thread only;
// the main thread holds them off while it makes a temporary file and records
// its name for the handlers, so that none can end the tool between the two
// and leave the file behind.
#pragma once

#include <csignal>
#include <pthread.h>

namespace quintara::clean {

inline constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds off the ending signals on the calling thread (and on the threads it
// starts meanwhile) until it goes out of scope; one that comes meanwhile is
// taken then.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal_number : ENDING_SIGNALS)
            sigaddset(&ending, signal_number);
        pthread_sigmask(SIG_BLOCK, &ending, &previous_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

} // namespace quintara::clean
