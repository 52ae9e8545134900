#pragma once
// Evidence of how the previous run ended, kept in the data folder's "crash"
// folder: "running.json" lives while a run lasts, "last-panic.txt" holds the
// latest fault report and "last-unexpected.json" the latest run that ended
// without passing through the exit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::app {

struct RunningRecord {
    std::string version;
    std::uint64_t started_ms = 0;
    std::uint32_t pid = 0;
    friend bool operator==(const RunningRecord&, const RunningRecord&) = default;
};

struct UnexpectedRecord {
    std::string version;             // of the run that ended unexpectedly
    std::uint64_t started_ms = 0;    // when that run started
    std::uint64_t found_ms = 0;      // when this start found its marker
    std::optional<std::string> panic;  // the fault report of that run, if it left one
    friend bool operator==(const UnexpectedRecord&, const UnexpectedRecord&) = default;
};

// Compact JSON, keys in field order.
std::string running_json(const RunningRecord& record);
std::string unexpected_json(const UnexpectedRecord& record);

// The record when the text is one, else nothing.
std::optional<RunningRecord> read_running_record(std::string_view text);

// The whole report when its first line is "time_ms: " and a whole number not
// smaller than `started_ms`, i.e. it reports a fault of the run that started then.
std::optional<std::string> panic_of_run(std::string_view report, std::uint64_t started_ms);

// Finds whether the run that left the marker in `crash_folder` ended without
// passing through the exit, writes "last-unexpected.json" if so, and replaces
// the marker with `current`. Errors are ignored: none of this may stop a start.
void renew_crash_marker(const std::filesystem::path& crash_folder, const RunningRecord& current);

// Start-up: creates and records the "crash" folder (the first recorded folder
// stays for the process), installs the hooks that write "last-panic.txt" on a
// fault, an uncaught exception or a fatal signal, then renews the marker.
void set_up_crash_evidence(const std::filesystem::path& data_dir);

// Deletes "running.json" of the recorded crash folder: the run ends properly.
void remove_running_marker();

}  // namespace vostrel::app
