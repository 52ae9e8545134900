#include "app/crash_evidence.hpp"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/fault.hpp"
#include "core/tests/child_process.hpp"
#include "core/clock.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::run_in_child;
using testing::TempFolder;
using testing::write_text;

const RunningRecord kCurrent{"0.5.76", 5000, 77};
const std::string kMarker = R"({"version":"0.5.76","started_ms":1000,"pid":12})";

TEST(CrashEvidence, WritesCompactJsonWithKeysInOrder) {
    EXPECT_EQ(running_json({"0.5.76", 1769817600000, 4242}),
              R"({"version":"0.5.76","started_ms":1769817600000,"pid":4242})");
    EXPECT_EQ(unexpected_json({"0.5.75", 1, 2, std::nullopt}),
              R"({"version":"0.5.75","started_ms":1,"found_ms":2,"panic":null})");
    EXPECT_EQ(unexpected_json({"0.5.76", 1, 2, "time_ms: 3\r\nsaid \"no\"\n"}),
              R"({"version":"0.5.76","started_ms":1,"found_ms":2,"panic":"time_ms: 3\r\nsaid \"no\"\n"})");
}

TEST(CrashEvidence, ReadsOnlyWellFormedRunningRecords) {
    EXPECT_EQ(read_running_record(kMarker), (RunningRecord{"0.5.76", 1000, 12}));
    EXPECT_EQ(read_running_record(R"({"pid":1,"extra":[],"started_ms":2,"version":"x"})"),
              (RunningRecord{"x", 2, 1}));
    const std::vector<std::string> refused = {
        "",
        "not json",
        "[]",
        R"({"version":"0.5.76","started_ms":1000})",
        R"({"version":"0.5.76","started_ms":-1,"pid":1})",
        R"({"version":"0.5.76","started_ms":1000.5,"pid":1})",
        R"({"version":"0.5.76","started_ms":1000,"pid":4294967296})",
        R"({"version":576,"started_ms":1000,"pid":1})",
        R"({"version":"0.5.76","started_ms":"1000","pid":1})",
        kMarker + " trailing",
    };
    for (const auto& text : refused) EXPECT_FALSE(read_running_record(text)) << text;
}

struct MarkerRow {
    std::string name;
    std::optional<std::string> marker;  // "running.json" left by the previous run
    std::optional<std::string> report;  // "last-panic.txt"
    bool unexpected;                    // a "last-unexpected.json" is written
    bool with_panic;                    // ... holding the whole report
};

TEST(CrashEvidence, DecidesFromMarkerAndReportTime) {
    const std::string newer = "time_ms: 1500\nversion: 0.5.76\nthread: main\nboom\n\n 0# f\n";
    const std::vector<MarkerRow> rows = {
        {"no marker (a normal quit)", std::nullopt, newer, false, false},
        {"marker, same version, no report", kMarker, std::nullopt, true, false},
        {"marker and a report of that run", kMarker, newer, true, true},
        {"report at the very start time", kMarker, "time_ms: 1000\nx\n", true, true},
        {"report older than the run", kMarker, "time_ms: 999\nx\n", true, false},
        {"report with CRLF line ends", kMarker, "time_ms: 1500\r\nx\r\n", true, true},
        {"report time with a plus sign", kMarker, "time_ms: +1500\nx\n", true, true},
        {"report time negative", kMarker, "time_ms: -1500\nx\n", true, false},
        {"report of a single line", kMarker, "time_ms: 1500", true, true},
        {"report time not a number", kMarker, "time_ms: 1500x\nx\n", true, false},
        {"report time empty", kMarker, "time_ms: \nx\n", true, false},
        {"report time beyond 64 bits", kMarker, "time_ms: 99999999999999999999\n", true, false},
        {"report with another first line", kMarker, "version: 0.5.76\ntime_ms: 1500\n", true, false},
        {"report that is not UTF-8", kMarker, "time_ms: 1500\n\xff\n", true, false},
        {"marker of another version", R"({"version":"0.5.75","started_ms":1000,"pid":12})", newer, false,
         false},
        {"garbage marker", "{{{", newer, false, false},
        {"marker that is not UTF-8", "\xfe\xff", newer, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        if (row.marker) write_text(folder.path() / "running.json", *row.marker);
        if (row.report) write_text(folder.path() / "last-panic.txt", *row.report);

        renew_crash_marker(folder.path(), kCurrent);

        EXPECT_EQ(read_text(folder.path() / "running.json"), running_json(kCurrent));
        const auto unexpected_path = folder.path() / "last-unexpected.json";
        ASSERT_EQ(fs::exists(unexpected_path), row.unexpected);
        if (row.unexpected) {
            const UnexpectedRecord expected{"0.5.76", 1000, 5000,
                                            row.with_panic ? row.report : std::nullopt};
            EXPECT_EQ(read_text(unexpected_path), unexpected_json(expected));
        }
        // The report itself is never removed here.
        EXPECT_EQ(fs::exists(folder.path() / "last-panic.txt"), row.report.has_value());
    }
}

TEST(CrashEvidence, KeepsTheLastUnexpectedEndWhenThisStartFindsNone) {
    TempFolder folder;
    write_text(folder.path() / "last-unexpected.json", "earlier");
    renew_crash_marker(folder.path(), kCurrent);
    EXPECT_EQ(read_text(folder.path() / "last-unexpected.json"), "earlier");
}

TEST(CrashEvidence, StartsWithoutAnyFileWhenTheFolderIsUnusable) {
    TempFolder folder;
    write_text(folder.path() / "crash", "a file where the folder belongs");
    const int status = run_in_child([&] { set_up_crash_evidence(folder.path()); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Whole runs in child processes: killed, faulted, then quit properly.
TEST(CrashEvidence, ReportsTheRunsThatEndedWithoutTheExit) {
    TempFolder data;
    const auto crash = data.path() / "crash";
    const auto unexpected = crash / "last-unexpected.json";
    const auto started = time::now_ms();

    // First run: leaves its marker, as a killed run would.
    ASSERT_EQ(run_in_child([&] { set_up_crash_evidence(data.path()); }), 0);
    const auto first = read_running_record(read_text(crash / "running.json"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->version, VOSTREL_VERSION);
    EXPECT_GE(first->started_ms, static_cast<std::uint64_t>(started));
    EXPECT_FALSE(fs::exists(unexpected));

    // Second run finds it, then faults (the report is written by the hook).
    ASSERT_EQ(run_in_child([&] {
                  std::freopen("/dev/null", "w", stderr);
                  set_up_crash_evidence(data.path());
                  try {
                      fault("limit table empty");
                  } catch (const Fault&) {
                  }
              }),
              0);
    auto found = read_text(unexpected);
    EXPECT_EQ(found.find(R"("panic":null})"), found.size() - 13) << found;
    EXPECT_NE(found.find(fmt::format(R"("started_ms":{},)", first->started_ms)), std::string::npos);
    const auto report = read_text(crash / "last-panic.txt");
    EXPECT_TRUE(report.starts_with("time_ms: ")) << report;
    EXPECT_NE(report.find(": limit table empty\n\n"), std::string::npos) << report;

    // Third run: the second one's fault is its panic; then it quits properly.
    ASSERT_EQ(run_in_child([&] {
                  set_up_crash_evidence(data.path());
                  remove_running_marker();
              }),
              0);
    found = read_text(unexpected);
    EXPECT_NE(found.find(R"("panic":"time_ms: )"), std::string::npos) << found;
    EXPECT_FALSE(fs::exists(crash / "running.json"));

    // Fourth run after the proper quit: nothing new is reported.
    ASSERT_EQ(run_in_child([&] { set_up_crash_evidence(data.path()); }), 0);
    EXPECT_EQ(read_text(unexpected), found);
    EXPECT_TRUE(fs::exists(crash / "running.json"));
}

}  // namespace
}  // namespace vostrel::app
