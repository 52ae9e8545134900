#pragma once
// The process-wide readiness signal: false at start, set once the start-up
// has registered the application state, never reset. The bridge server waits
// on it before it binds its listener.

#include <stop_token>

namespace vostrel::tasks {

// Sets the signal and wakes every waiter. Calling it again changes nothing.
void mark_ready();

// Returns true once the signal is set; false only when `stop` is requested
// first (the program is quitting), since the wait has no time limit.
bool wait_until_ready(std::stop_token stop);

}  // namespace vostrel::tasks
