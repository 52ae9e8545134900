#pragma once
// Unrecoverable faults: `fault()` for a broken invariant, plus the handlers
// that leave the same evidence when the process dies of an uncaught
// exception or a fatal signal. Also the names threads show in that evidence.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vostrel {

struct FaultInfo {
    std::int64_t time_ms = 0;  // Unix milliseconds
    std::string thread;        // current_thread_name() of the faulting thread
    std::string description;   // where and what, e.g. "engine/orders.cpp:41:9: ticket missing"
    std::string stack;         // the faulting thread's call stack, one frame per line
};

using FaultHook = std::function<void(const FaultInfo&)>;

// Puts a hook in front of the chain: it receives each fault and the hook it
// wrapped, which it is expected to call. The chain starts with a hook that
// prints the fault to standard error.
void install_fault_hook(std::function<void(const FaultInfo&, const FaultHook& wrapped)> hook);

// Thrown by fault() after the hooks ran; a task supervisor that catches it
// treats it as the task's unrecoverable fault. what() is the description.
class Fault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the fault hooks for `message` at `where`, then throws Fault.
[[noreturn]] void fault(std::string_view message,
                        std::source_location where = std::source_location::current());

// The text of "last-panic.txt": time, version, thread, description, an empty
// line, then the call stack ending in a line end.
std::string fault_report(const FaultInfo& info, std::string_view version);

// An exception that escapes to std::terminate runs the fault hooks (unless it
// is a Fault, whose hooks already ran) before the process aborts.
void install_terminate_handler();

// On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, writes the fault report to
// `report_path` (replacing it whole), tells standard error, then lets the
// signal's default action end the process. The handler only uses
// async-signal-safe calls on what this call prepared. The first report path
// given stays for the life of the process.
void install_fatal_signal_handler(const std::filesystem::path& report_path, std::string_view version);

// Names the calling thread for fault reports (and for the system's own tools,
// which see at most its first 15 bytes).
void set_thread_name(std::string_view name);

// The name given to this thread, else "main" for the main thread and
// "unnamed" for any other.
std::string current_thread_name();

}  // namespace vostrel
