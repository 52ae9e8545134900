#pragma once
// The one flag shared by the long tool jobs (the price download, backtests,
// walk-forward and portfolio runs, the replay download): while one runs, the
// others refuse to start. A job holds a claim; dropping it, whether the job
// ended, was abandoned or unwound after a fault, clears the flag. Progress
// of these jobs goes to the page as the "tools-progress" event.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vostrel::bars {

inline constexpr std::string_view kToolsBusyMessage =
    "Another download or backtest is running; wait for it to finish.";
inline constexpr std::string_view kToolsProgressEvent = "tools-progress";

class ToolsBusy;

// Holds the flag set until it is destroyed. Move-only.
class ToolsClaim {
public:
    ToolsClaim(ToolsClaim&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
    ToolsClaim& operator=(ToolsClaim&&) = delete;
    ToolsClaim(const ToolsClaim&) = delete;
    ToolsClaim& operator=(const ToolsClaim&) = delete;
    ~ToolsClaim() {
        if (flag_) flag_->store(false);
    }

private:
    friend class ToolsBusy;
    explicit ToolsClaim(std::atomic<bool>& flag) : flag_(&flag) {}
    std::atomic<bool>* flag_;
};

// The process-wide flag. It must outlive every claim taken on it.
class ToolsBusy {
public:
    // Sets the flag with one exchange; refuses with kToolsBusyMessage when it was set.
    Result<ToolsClaim> claim() {
        if (flag_.exchange(true)) return fail(std::string(kToolsBusyMessage));
        return ToolsClaim(flag_);
    }
    bool busy() const { return flag_.load(); }

private:
    std::atomic<bool> flag_ = false;
};

// Where events go: the page server's emit to every window.
using EventSink = std::function<void(std::string_view event, const nlohmann::json& payload)>;

// {"task", "text", "done", "total"}.
nlohmann::json tools_progress_json(std::string_view task, std::string_view text, std::uint64_t done,
                                   std::uint64_t total);

// Emits "tools-progress"; a missing sink or a failing one is ignored.
void emit_tools_progress(const EventSink& emit, std::string_view task, std::string_view text,
                         std::uint64_t done, std::uint64_t total);

}  // namespace vostrel::bars
