// The start-up sequence: prepare the process, take the single-instance
// guard, create the application, install the catalogues and run the main
// window until it closes.
#pragma once

namespace quintara {

// Attempts at the instance guard, and seconds of waiting after each failed one.
inline constexpr int RETRY = 5;
inline constexpr int WAIT_SEC = 3;

// Runs Quintara and returns the process's exit status: 0 once the main
// window has closed, 1 when another copy kept the guard through every
// attempt, 2 (with one line on standard error) when start-up failed.
int run_quintara(int& argc, char** argv);

} // namespace quintara
