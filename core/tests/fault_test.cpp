#include "core/fault.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/tests/child_process.hpp"
#include "core/clock.hpp"

namespace vostrel {
namespace {

using testing::read_text;
using testing::run_in_child;
using testing::split_lines;
using testing::TempFolder;

constexpr std::string_view kVersion = "0.5.76-test";

[[gnu::noinline]] void write_through_null() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline]] void divide_by_zero() {
    volatile int seven = 7;
    volatile int zero = 0;
    volatile int result = seven / zero;
    (void)result;
}

void run_in_thread(const char* name, void (*body)()) {
    std::thread([name, body] {
        if (name != nullptr) set_thread_name(name);
        body();
    }).join();
}

void send_standard_error_to(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

void append_line(const std::filesystem::path& path, const std::string& line) {
    std::ofstream(path, std::ios::app) << line << '\n';
}

std::int64_t time_of(const std::string& time_line) {
    std::int64_t value = -1;
    const std::string_view digits = std::string_view(time_line).substr(std::string_view("time_ms: ").size());
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The report's shape: time, version, thread, description, an empty line,
// then at least one stack line, the whole ending in a line end.
void expect_report(const std::string& report, const std::string& thread, const std::string& description_start,
                   std::int64_t not_before_ms) {
    const auto lines = split_lines(report);
    ASSERT_GE(lines.size(), 6u) << report;
    EXPECT_TRUE(lines[0].starts_with("time_ms: ")) << lines[0];
    EXPECT_GE(time_of(lines[0]), not_before_ms);
    EXPECT_LE(time_of(lines[0]), time::now_ms());
    EXPECT_EQ(lines[1], fmt::format("version: {}", kVersion));
    EXPECT_EQ(lines[2], "thread: " + thread);
    EXPECT_TRUE(lines[3].starts_with(description_start)) << lines[3];
    EXPECT_EQ(lines[4], "");
    EXPECT_FALSE(lines[5].empty());
    EXPECT_TRUE(report.ends_with("\n"));
    EXPECT_FALSE(report.ends_with("\n\n"));
}

struct SignalRow {
    std::string name;
    std::function<void()> trigger;
    int signal_number;
    std::string thread;
    std::string description_start;
};

TEST(FatalSignal, WritesTheReportThenEndsTheProcessWithTheSignal) {
    const std::vector<SignalRow> rows = {
        {"main thread", write_through_null, SIGSEGV, "main",
         "fatal signal SIGSEGV (invalid memory access) at address 0x0"},
        {"named thread", [] { run_in_thread("MetaTrader bridge", write_through_null); }, SIGSEGV,
         "MetaTrader bridge", "fatal signal SIGSEGV"},
        {"unnamed thread", [] { run_in_thread(nullptr, write_through_null); }, SIGSEGV, "unnamed",
         "fatal signal SIGSEGV"},
        {"abort", [] { std::abort(); }, SIGABRT, "main", "fatal signal SIGABRT (aborted)"},
        {"division by zero", divide_by_zero, SIGFPE, "main", "fatal signal SIGFPE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const auto report = folder.path() / "last-panic.txt";
        const auto standard_error = folder.path() / "stderr.txt";
        testing::write_text(report, "an older report");
        const auto started = time::now_ms();

        const int status = run_in_child([&] {
            send_standard_error_to(standard_error);
            install_fatal_signal_handler(report, kVersion);
            row.trigger();
        });

        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), row.signal_number);
        expect_report(read_text(report), row.thread, row.description_start, started);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "last-panic.txt.tmp"));
        EXPECT_NE(read_text(standard_error)
                      .find(fmt::format("thread '{}' hit an unrecoverable fault: {}", row.thread,
                                        row.description_start)),
                  std::string::npos)
            << read_text(standard_error);
    }
}

TEST(Fault, RunsTheHookChainNewestFirstThenThrowsFault) {
    TempFolder folder;
    const auto seen = folder.path() / "seen.txt";
    const auto report = folder.path() / "report.txt";
    const auto standard_error = folder.path() / "stderr.txt";
    const auto started = time::now_ms();

    const int status = run_in_child([&] {
        send_standard_error_to(standard_error);
        install_fault_hook([&](const FaultInfo& info, const FaultHook& wrapped) {
            append_line(seen, "first installed");
            testing::write_text(report, fault_report(info, kVersion));
            wrapped(info);
        });
        install_fault_hook([&](const FaultInfo& info, const FaultHook& wrapped) {
            append_line(seen, "second installed");
            wrapped(info);
        });
        try {
            fault("ticket missing");
        } catch (const Fault& caught) {
            append_line(seen, std::string("caught: ") + caught.what());
        }
    });

    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto lines = split_lines(read_text(seen));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "second installed");
    EXPECT_EQ(lines[1], "first installed");
    EXPECT_TRUE(lines[2].starts_with("caught: core/tests/fault_test.cpp:")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(": ticket missing")) << lines[2];
    const std::string description = lines[2].substr(std::string_view("caught: ").size());
    expect_report(read_text(report), "main", description, started);
    EXPECT_EQ(read_text(standard_error),
              fmt::format("thread 'main' hit an unrecoverable fault: {}\n", description));
}

TEST(Fault, DescriptionNamesTheCallersSourceLine) {
    TempFolder folder;
    const auto seen = folder.path() / "seen.txt";
    const auto expected_line = std::source_location::current().line() + 3;
    const int status = run_in_child([&] {
        try {
            fault("x");
        } catch (const Fault& caught) {
            append_line(seen, caught.what());
        }
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(read_text(seen).starts_with(fmt::format("core/tests/fault_test.cpp:{}:", expected_line)))
        << read_text(seen);
}

TEST(TerminateHandler, ReportsAnEscapedExceptionOnceAndKeepsThatReport) {
    TempFolder folder;
    const auto seen = folder.path() / "seen.txt";
    const auto report = folder.path() / "last-panic.txt";
    const auto started = time::now_ms();

    const int status = run_in_child([&] {
        send_standard_error_to(folder.path() / "stderr.txt");
        install_fatal_signal_handler(report, kVersion);
        install_terminate_handler();
        install_fault_hook([&](const FaultInfo& info, const FaultHook& wrapped) {
            append_line(seen, info.description);
            testing::write_text(report, fault_report(info, kVersion));
            wrapped(info);
        });
        std::thread([] { throw std::runtime_error("boom"); }).join();
    });

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(split_lines(read_text(seen)),
              std::vector<std::string>{"terminate called after an uncaught std::runtime_error: boom"});
    // The abort that follows must not replace the report with a signal report.
    expect_report(read_text(report), "unnamed", "terminate called after an uncaught std::runtime_error: boom",
                  started);
}

TEST(TerminateHandler, DoesNotReportAnUncaughtFaultTwice) {
    TempFolder folder;
    const auto seen = folder.path() / "seen.txt";
    const int status = run_in_child([&] {
        send_standard_error_to(folder.path() / "stderr.txt");
        install_terminate_handler();
        install_fault_hook([&](const FaultInfo& info, const FaultHook&) { append_line(seen, info.description); });
        []() noexcept { fault("nobody catches this"); }();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const auto lines = split_lines(read_text(seen));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(": nobody catches this"));
}

TEST(FaultReport, HasTheFixedLayout) {
    const FaultInfo info{42, "risk monitor", "engine/risk.cpp:10:5: limit table empty", " 0# a\n 1# b\n\n"};
    EXPECT_EQ(fault_report(info, "0.5.76"),
              "time_ms: 42\nversion: 0.5.76\nthread: risk monitor\nengine/risk.cpp:10:5: limit table empty\n\n"
              " 0# a\n 1# b\n");
}

TEST(ThreadName, NamedUnnamedAndMainThreads) {
    EXPECT_EQ(current_thread_name(), "main");
    std::thread([] { EXPECT_EQ(current_thread_name(), "unnamed"); }).join();
    std::thread([] {
        set_thread_name("MetaTrader bridge");
        EXPECT_EQ(current_thread_name(), "MetaTrader bridge");
        std::array<char, 16> system_name{};
        ::pthread_getname_np(::pthread_self(), system_name.data(), system_name.size());
        EXPECT_STREQ(system_name.data(), "MetaTrader brid");  // the system keeps 15 bytes
    }).join();
    std::thread([] {
        // 14 ASCII bytes then "é" (2 bytes): the system name must not split it.
        set_thread_name("abcdefghijklmn\u00e9");
        std::array<char, 16> system_name{};
        ::pthread_getname_np(::pthread_self(), system_name.data(), system_name.size());
        EXPECT_STREQ(system_name.data(), "abcdefghijklmn");
        EXPECT_EQ(current_thread_name(), "abcdefghijklmn\u00e9");
    }).join();
}

}  // namespace
}  // namespace vostrel
