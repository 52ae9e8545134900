#include "app/logging_setup.hpp"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/crash_evidence.hpp"
#include "core/fault.hpp"
#include "core/tests/child_process.hpp"
#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/log_file_sink.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::run_in_child;
using testing::TempFolder;

// Removes the installed dispatcher, which writes every queued file line before it goes.
void flush_logging() {
    log::install_sink(nullptr);
}

void record_in_app(log::InAppLogReceiver& receiver, const fs::path& path) {
    std::ofstream out(path);
    while (auto entry = receiver.try_recv()) out << entry->level << '|' << entry->source << '|' << entry->message << '\n';
}

fs::path todays_log(const fs::path& data) {
    return data / "logs" / *log::daily_log_file_name(time::now_ms());
}

TEST(LoggingSetup, OncePerProcessWithFileAndInAppOutputs) {
    TempFolder data;
    const auto seen = data.path() / "seen.txt";
    const auto in_app = data.path() / "in_app.txt";
    const int status = run_in_child([&] {
        std::freopen("/dev/null", "w", stdout);  // the console copy is not under test here
        auto receiver = set_up_logging(data.path());
        std::ofstream(seen) << (receiver ? "receiver" : "none") << ' '
                            << (set_up_logging(data.path()) ? "receiver" : "none") << '\n';
        log::info("desk", "desk info");
        log::info("alerts", "alert info");
        log::debug("vostrel::x", "debug");
        flush_logging();
        if (receiver) record_in_app(*receiver, in_app);
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_text(seen), "receiver none\n");
    const auto lines = testing::split_lines(read_text(todays_log(data.path())));
    ASSERT_EQ(lines.size(), 2u) << read_text(todays_log(data.path()));
    EXPECT_TRUE(lines[0].ends_with("Z  INFO desk: desk info")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("Z  INFO alerts: alert info")) << lines[1];
    EXPECT_EQ(read_text(in_app), "info|Alerts|alert info\n");
}

TEST(LoggingSetup, WorksWithoutFilesWhenLogsIsNotAFolder) {
    TempFolder data;
    testing::write_text(data.path() / "logs", "a file where the folder belongs");
    const auto in_app = data.path() / "in_app.txt";
    const auto console = data.path() / "console.txt";
    const int status = run_in_child([&] {
        std::freopen(console.c_str(), "w", stdout);
        auto receiver = set_up_logging(data.path());
        log::warn("orders", "still logged");
        flush_logging();
        if (receiver) record_in_app(*receiver, in_app);
    });
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(read_text(console).ends_with("Z  WARN orders: still logged\n")) << read_text(console);
    EXPECT_EQ(read_text(in_app), "warn|Orders|still logged\n");
}

// Notes on standard error, at the moment the panic record is logged, whether
// the report file already exists.
struct ReportOrderCheck : log::Sink {
    ReportOrderCheck(fs::path report, std::shared_ptr<log::Sink> next)
        : report(std::move(report)), next(std::move(next)) {}
    void write(const log::Record& record) override {
        if (record.target == "vostrel::panic") {
            std::fprintf(stderr, "report %s when logged\n", fs::exists(report) ? "exists" : "missing");
        }
        next->write(record);
    }
    fs::path report;
    std::shared_ptr<log::Sink> next;
};

TEST(LoggingSetup, AFaultWritesTheReportThenLogsThenTellsStandardError) {
    TempFolder data;
    const auto in_app = data.path() / "in_app.txt";
    const auto standard_error = data.path() / "stderr.txt";
    const auto report = data.path() / "crash" / "last-panic.txt";
    const int status = run_in_child([&] {
        std::freopen("/dev/null", "w", stdout);
        std::freopen(standard_error.c_str(), "w", stderr);
        auto receiver = set_up_logging(data.path());
        set_up_crash_evidence(data.path());
        log::install_sink(std::make_shared<ReportOrderCheck>(report, log::install_sink(nullptr)));
        try {
            fault("boom");
        } catch (const Fault&) {
        }
        flush_logging();
        if (receiver) record_in_app(*receiver, in_app);
    });
    ASSERT_EQ(status, 0);

    const auto report_lines = testing::split_lines(read_text(report));
    ASSERT_GE(report_lines.size(), 4u);
    const std::string description = report_lines[3];
    EXPECT_TRUE(description.starts_with("app/tests/logging_setup_test.cpp:")) << description;
    EXPECT_TRUE(description.ends_with(": boom")) << description;

    EXPECT_EQ(read_text(standard_error),
              "report exists when logged\nthread 'main' hit an unrecoverable fault: " + description + "\n");
    EXPECT_NE(read_text(todays_log(data.path())).find("Z ERROR vostrel::panic: Internal error: " + description + "\n"),
              std::string::npos);
    EXPECT_EQ(read_text(in_app), "error|App|Internal error: " + description + "\n");
}

}  // namespace
}  // namespace vostrel::app
