#include "core/fault.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <span>
#include <utility>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>
#include <fmt/format.h>

#include "core/clock.hpp"

namespace vostrel {
namespace {

// ---- Thread names ----------------------------------------------------------

constexpr std::size_t kThreadNameBytes = 64;
constexpr std::size_t kSystemThreadNameBytes = 15;  // the kernel's limit, without the terminator

// Plain bytes with constant initialisation, so the fatal-signal handler can read them.
thread_local std::array<char, kThreadNameBytes> t_thread_name{};
thread_local std::size_t t_thread_name_length = 0;

// The longest prefix of at most `max_bytes` that does not split a UTF-8 character.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    std::size_t length = max_bytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

// Async-signal-safe.
std::string_view thread_name_view() {
    if (t_thread_name_length > 0) return {t_thread_name.data(), t_thread_name_length};
    return ::gettid() == ::getpid() ? "main" : "unnamed";
}

// ---- The hook chain --------------------------------------------------------

void print_to_standard_error(const FaultInfo& info) {
    fmt::print(stderr, "thread '{}' hit an unrecoverable fault: {}\n", info.thread, info.description);
    std::fflush(stderr);
}

// One of the program's few process-wide cells: faults happen on any thread.
struct HookChain {
    std::mutex mutex;
    FaultHook hook = print_to_standard_error;
};

HookChain& hook_chain() {
    static HookChain chain;
    return chain;
}

void run_fault_hooks(const FaultInfo& info) {
    FaultHook hook;
    {
        std::lock_guard lock(hook_chain().mutex);
        hook = hook_chain().hook;
    }
    try {
        hook(info);
    } catch (...) {
        // A hook that fails must not turn the fault into a different one.
    }
}

// Source paths relative to the repository: this file's own path shows the root.
std::string_view source_path(std::string_view file) {
    constexpr std::string_view self = __FILE__;
    constexpr std::string_view self_in_repository = "core/fault.cpp";
    if (self.ends_with(self_in_repository)) {
        const auto root = self.substr(0, self.size() - self_in_repository.size());
        if (!root.empty() && file.starts_with(root)) file.remove_prefix(root.size());
    }
    return file;
}

FaultInfo capture_fault(std::string description, const boost::stacktrace::stacktrace& stack) {
    return FaultInfo{
        .time_ms = time::now_ms(),
        .thread = current_thread_name(),
        .description = std::move(description),
        .stack = boost::stacktrace::to_string(stack),
    };
}

// ---- Terminate handler -----------------------------------------------------

[[noreturn]] void on_terminate() noexcept {
    std::string description = "terminate called without an active exception";
    bool already_reported = false;
    if (const auto current = std::current_exception()) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        const std::string type_name = type != nullptr ? boost::core::demangle(type->name()) : "unknown";
        try {
            std::rethrow_exception(current);
        } catch (const Fault&) {
            already_reported = true;
        } catch (const std::exception& error) {
            description = fmt::format("terminate called after an uncaught {}: {}", type_name, error.what());
        } catch (...) {
            description = fmt::format("terminate called after an uncaught {}", type_name);
        }
    }
    if (!already_reported) run_fault_hooks(capture_fault(std::move(description), boost::stacktrace::stacktrace()));
    // The report is written; the fatal-signal handler must not replace it.
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// ---- Fatal-signal handler --------------------------------------------------

// What the handler needs, prepared beforehand because it may not allocate.
// A process-wide cell by necessity: a signal handler reaches nothing else.
struct SignalReportTarget {
    std::array<char, PATH_MAX> path{};
    std::array<char, PATH_MAX> temp_path{};
    std::array<char, 128> version{};
    std::atomic<bool> ready{false};
};
constinit SignalReportTarget g_signal_report;
constinit std::atomic_flag g_signal_reporting;

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::string_view signal_text(int signal_number) {
    switch (signal_number) {
        case SIGSEGV: return "fatal signal SIGSEGV (invalid memory access)";
        case SIGBUS: return "fatal signal SIGBUS (bus error)";
        case SIGFPE: return "fatal signal SIGFPE (arithmetic fault)";
        case SIGILL: return "fatal signal SIGILL (illegal instruction)";
        case SIGABRT: return "fatal signal SIGABRT (aborted)";
        default: return "fatal signal";
    }
}

bool copy_terminated(std::string_view text, std::span<char> out) {
    if (text.size() >= out.size()) return false;
    std::copy(text.begin(), text.end(), out.begin());
    out[text.size()] = '\0';
    return true;
}

// A fixed buffer that only uses async-signal-safe operations.
class SignalSafeText {
public:
    void append(std::string_view text) {
        const std::size_t room = bytes_.size() - size_;
        const std::size_t count = text.size() < room ? text.size() : room;
        for (std::size_t i = 0; i < count; ++i) bytes_[size_ + i] = text[i];
        size_ += count;
    }
    void append_number(std::uint64_t value, unsigned base = 10) {
        std::array<char, 24> digits{};
        std::size_t count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        while (count > 0) append({&digits[--count], 1});
    }
    void write_to(int fd) const {
        std::size_t done = 0;
        while (done < size_) {
            const ssize_t written = ::write(fd, bytes_.data() + done, size_ - done);
            if (written <= 0) {
                if (written < 0 && errno == EINTR) continue;
                return;
            }
            done += static_cast<std::size_t>(written);
        }
    }

private:
    std::array<char, 1024> bytes_{};
    std::size_t size_ = 0;
};

std::uint64_t signal_safe_now_ms() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

void append_description(SignalSafeText& text, int signal_number, const siginfo_t* info) {
    text.append(signal_text(signal_number));
    if (info != nullptr && (signal_number == SIGSEGV || signal_number == SIGBUS)) {
        text.append(" at address 0x");
        text.append_number(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
    }
}

void write_signal_report(int signal_number, const siginfo_t* info) {
    const int fd = ::open(g_signal_report.temp_path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    SignalSafeText header;
    header.append("time_ms: ");
    header.append_number(signal_safe_now_ms());
    header.append("\nversion: ");
    header.append(g_signal_report.version.data());
    header.append("\nthread: ");
    header.append(thread_name_view());
    header.append("\n");
    append_description(header, signal_number, info);
    header.append("\n\n");
    header.write_to(fd);
    std::array<void*, 128> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    ::backtrace_symbols_fd(frames.data(), count, fd);  // one line per frame, each ending in "\n"
    ::close(fd);
    // The rename replaces the report whole, never leaving half of one.
    ::rename(g_signal_report.temp_path.data(), g_signal_report.path.data());
}

void on_fatal_signal(int signal_number, siginfo_t* info, void*) {
    if (g_signal_reporting.test_and_set()) {
        // Another thread is already reporting and will end the process.
        while (true) ::pause();
    }
    if (g_signal_report.ready.load()) write_signal_report(signal_number, info);
    SignalSafeText message;
    message.append("thread '");
    message.append(thread_name_view());
    message.append("' hit an unrecoverable fault: ");
    append_description(message, signal_number, info);
    message.append("\n");
    message.write_to(STDERR_FILENO);
    // The signal stays blocked until this handler returns, and is then
    // delivered again with its default action.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void install_fault_hook(std::function<void(const FaultInfo&, const FaultHook& wrapped)> hook) {
    std::lock_guard lock(hook_chain().mutex);
    hook_chain().hook = [hook = std::move(hook), wrapped = std::move(hook_chain().hook)](const FaultInfo& info) {
        hook(info, wrapped);
    };
}

void fault(std::string_view message, std::source_location where) {
    auto description =
        fmt::format("{}:{}:{}: {}", source_path(where.file_name()), where.line(), where.column(), message);
    // Skips this function's own frame: the stack starts at the caller.
    run_fault_hooks(capture_fault(description, boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1))));
    throw Fault(description);
}

std::string fault_report(const FaultInfo& info, std::string_view version) {
    std::string_view stack = info.stack;
    while (stack.ends_with('\n')) stack.remove_suffix(1);
    return fmt::format("time_ms: {}\nversion: {}\nthread: {}\n{}\n\n{}\n", info.time_ms, version, info.thread,
                       info.description, stack);
}

void install_terminate_handler() {
    std::set_terminate(on_terminate);
}

void install_fatal_signal_handler(const std::filesystem::path& report_path, std::string_view version) {
    if (!g_signal_report.ready.load()) {
        const std::string path = report_path.string();
        const std::string temp_path = path + ".tmp";
        if (copy_terminated(path, g_signal_report.path) && copy_terminated(temp_path, g_signal_report.temp_path) &&
            copy_terminated(version.substr(0, g_signal_report.version.size() - 1), g_signal_report.version)) {
            g_signal_report.ready.store(true);
        }
    }
    // The first backtrace() loads the unwinder, which must not happen inside the handler.
    std::array<void*, 1> warm_up{};
    ::backtrace(warm_up.data(), static_cast<int>(warm_up.size()));

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO;
    ::sigemptyset(&action.sa_mask);
    for (const int signal_number : kFatalSignals) ::sigaction(signal_number, &action, nullptr);
}

void set_thread_name(std::string_view name) {
    const std::size_t length = utf8_prefix_length(name, kThreadNameBytes - 1);
    std::copy_n(name.data(), length, t_thread_name.data());
    t_thread_name[length] = '\0';
    t_thread_name_length = length;

    std::array<char, kSystemThreadNameBytes + 1> system_name{};
    const std::size_t system_length = utf8_prefix_length(name, kSystemThreadNameBytes);
    std::copy_n(name.data(), system_length, system_name.data());
    ::pthread_setname_np(::pthread_self(), system_name.data());
}

std::string current_thread_name() {
    return std::string(thread_name_view());
}

}  // namespace vostrel
