#include "app/logging_setup.hpp"

#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/fault.hpp"
#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/log_dispatcher.hpp"
#include "core/log_file_sink.hpp"

namespace vostrel::app {
namespace {

// The process-wide cell of the in-app channel's sending end: set at most once,
// which is also what makes the whole set-up happen once.
bool claim_in_app_sender_cell(const log::InAppLogSender& sender) {
    static std::mutex mutex;
    static std::optional<log::InAppLogSender> cell;
    std::lock_guard lock(mutex);
    if (cell) return false;
    cell = sender;
    return true;
}

std::unique_ptr<log::FileLogOutput> open_file_output(const std::filesystem::path& folder) {
    auto files = log::DailyLogFiles::open(folder, std::make_shared<time::SystemWallClock>());
    if (!files) return nullptr;
    return std::make_unique<log::FileLogOutput>(
        [files = std::move(*files)](std::string_view line) mutable { files.write_line(line); });
}

}  // namespace

std::optional<log::InAppLogReceiver> set_up_logging(const std::filesystem::path& data_dir) {
    auto [sender, receiver] = log::make_in_app_log_channel();
    if (!claim_in_app_sender_cell(sender)) return std::nullopt;

    const auto logs = data_dir / "logs";
    std::error_code ignored;
    std::filesystem::create_directories(logs, ignored);

    log::install_sink(std::make_shared<log::LogDispatcher>(log::LogDispatcher::Outputs{
        .console = log::write_to_standard_output,
        .file = open_file_output(logs),
        .in_app = std::move(sender),
    }));

    install_fault_hook([](const FaultInfo& info, const FaultHook& wrapped) {
        log::error("vostrel::panic", "Internal error: {}", info.description);
        wrapped(info);
    });
    return std::move(receiver);
}

}  // namespace vostrel::app
