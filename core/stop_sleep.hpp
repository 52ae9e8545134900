#pragma once
// Sleeping that a stop request cuts short at once, so tasks quit promptly.

#include <chrono>
#include <stop_token>

namespace vostrel {

// True after the full wait; false as soon as `stop` is requested (also when
// it already was).
bool sleep_until(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
bool sleep_for(std::stop_token stop, std::chrono::steady_clock::duration duration);

}  // namespace vostrel
