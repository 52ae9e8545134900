#include "app/crash_evidence.hpp"

#include <unistd.h>

#include <charconv>
#include <mutex>
#include <system_error>

#include "core/fault.hpp"
#include "core/clock.hpp"
#include "core/durable_file.hpp"
#include "core/json_schema.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kVersion = VOSTREL_VERSION;
constexpr std::string_view kRunningFile = "running.json";
constexpr std::string_view kUnexpectedFile = "last-unexpected.json";
constexpr std::string_view kPanicFile = "last-panic.txt";
constexpr std::string_view kTimePrefix = "time_ms: ";

// The process-wide cell of the recorded crash folder: the first value stays.
class CrashFolderCell {
public:
    // True when this call recorded the folder.
    bool record(const std::filesystem::path& folder) {
        std::lock_guard lock(mutex_);
        if (folder_) return false;
        folder_ = folder;
        return true;
    }
    std::optional<std::filesystem::path> get() const {
        std::lock_guard lock(mutex_);
        return folder_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> folder_;
};

CrashFolderCell& crash_folder_cell() {
    static CrashFolderCell cell;
    return cell;
}

// A file's text; missing, unreadable or not UTF-8 all count as no text.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    auto text = file::read_file(path);
    if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
    return std::move(*text);
}

std::string_view first_line(std::string_view text) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return text;
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// A whole number: an optional sign, then digits. Compared with an unsigned
// start time, so a negative number is only "smaller".
struct WholeNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

std::optional<WholeNumber> parse_whole_number(std::string_view text) {
    WholeNumber number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        number.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

void install_crash_hooks(const std::filesystem::path& crash_folder) {
    const auto report_path = crash_folder / kPanicFile;
    install_fault_hook([report_path](const FaultInfo& info, const FaultHook& wrapped) {
        // A report that cannot be written must not keep the fault from being logged.
        (void)file::write_durably(report_path, fault_report(info, kVersion));
        wrapped(info);
    });
    install_terminate_handler();
    install_fatal_signal_handler(report_path, kVersion);
}

}  // namespace

}  // namespace vostrel::app

namespace vostrel::json {

template <>
struct Schema<app::RunningRecord> {
    static constexpr std::string_view name = "Running";
    static constexpr auto fields = std::tuple{
        required("version", &app::RunningRecord::version),
        required("started_ms", &app::RunningRecord::started_ms),
        required("pid", &app::RunningRecord::pid),
    };
};

template <>
struct Schema<app::UnexpectedRecord> {
    static constexpr std::string_view name = "Unexpected";
    static constexpr auto fields = std::tuple{
        required("version", &app::UnexpectedRecord::version),
        required("started_ms", &app::UnexpectedRecord::started_ms),
        required("found_ms", &app::UnexpectedRecord::found_ms),
        field("panic", &app::UnexpectedRecord::panic),
    };
};

}  // namespace vostrel::json

namespace vostrel::app {

std::string running_json(const RunningRecord& record) { return json::write_text(record, json::Style::compact); }

std::string unexpected_json(const UnexpectedRecord& record) {
    return json::write_text(record, json::Style::compact);
}

std::optional<RunningRecord> read_running_record(std::string_view text) {
    auto record = json::read_text<RunningRecord>(text);
    if (!record) return std::nullopt;
    return std::move(*record);
}

std::optional<std::string> panic_of_run(std::string_view report, std::uint64_t started_ms) {
    const auto line = first_line(report);
    if (!line.starts_with(kTimePrefix)) return std::nullopt;
    const auto time = parse_whole_number(line.substr(kTimePrefix.size()));
    if (!time) return std::nullopt;
    const bool not_older = !time->negative ? time->magnitude >= started_ms : (time->magnitude == 0 && started_ms == 0);
    if (!not_older) return std::nullopt;
    return std::string(report);
}

void renew_crash_marker(const std::filesystem::path& crash_folder, const RunningRecord& current) {
    std::optional<UnexpectedRecord> unexpected;
    if (const auto marker_text = read_text_file(crash_folder / kRunningFile)) {
        const auto marker = read_running_record(*marker_text);
        // A marker of another version belongs to a run before an update: not reported.
        if (marker && marker->version == current.version) {
            const auto report = read_text_file(crash_folder / kPanicFile);
            unexpected = UnexpectedRecord{
                .version = marker->version,
                .started_ms = marker->started_ms,
                .found_ms = current.started_ms,
                .panic = report ? panic_of_run(*report, marker->started_ms) : std::nullopt,
            };
        }
    }
    (void)file::write_durably(crash_folder / kRunningFile, running_json(current));
    if (unexpected) (void)file::write_durably(crash_folder / kUnexpectedFile, unexpected_json(*unexpected));
}

void set_up_crash_evidence(const std::filesystem::path& data_dir) {
    const auto folder = data_dir / "crash";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (crash_folder_cell().record(folder)) install_crash_hooks(folder);
    const auto recorded = *crash_folder_cell().get();
    renew_crash_marker(recorded, RunningRecord{
                                     .version = std::string(kVersion),
                                     .started_ms = static_cast<std::uint64_t>(time::now_ms()),
                                     .pid = static_cast<std::uint32_t>(::getpid()),
                                 });
}

void remove_running_marker() {
    if (const auto folder = crash_folder_cell().get()) (void)file::remove_if_exists(*folder / kRunningFile);
}

}  // namespace vostrel::app
