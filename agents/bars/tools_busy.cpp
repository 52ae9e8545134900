#include "agents/bars/tools_busy.hpp"

#include <exception>
#include <string>

#include "core/log.hpp"

namespace vostrel::bars {

nlohmann::json tools_progress_json(std::string_view task, std::string_view text, std::uint64_t done,
                                   std::uint64_t total) {
    return nlohmann::json{{"task", std::string(task)}, {"text", std::string(text)}, {"done", done}, {"total", total}};
}

void emit_tools_progress(const EventSink& emit, std::string_view task, std::string_view text, std::uint64_t done,
                         std::uint64_t total) {
    if (!emit) return;
    // Progress is a courtesy to the page: a failed delivery must not stop the job.
    try {
        emit(kToolsProgressEvent, tools_progress_json(task, text, done, total));
    } catch (const std::exception& e) {
        log::warn("vostrel_agents::bars", "could not send tools progress: {}", e.what());
    }
}

}  // namespace vostrel::bars
