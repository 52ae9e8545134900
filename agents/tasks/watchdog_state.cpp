#include "agents/tasks/watchdog_state.hpp"

#include "core/text_utf8.hpp"

namespace vostrel::tasks {
namespace {

constexpr std::size_t kKeptFailureChars = 300;

}  // namespace

void WatchdogState::record_market_check(std::int64_t ms) {
    std::int64_t seen = last_market_check_ms_.load();
    while (seen < ms && !last_market_check_ms_.compare_exchange_weak(seen, ms)) {
    }
}

void WatchdogState::record_lead_success(std::int64_t now_ms) {
    record_market_check(now_ms);
    lead_failures_in_row_.store(0);
}

void WatchdogState::record_lead_failure(std::string_view text) {
    lead_failures_in_row_.fetch_add(1);
    *last_lead_failure_.lock() = std::string(text::cut_to_code_points(text, kKeptFailureChars));
}

WatchdogState::LeadSnapshot WatchdogState::lead() const {
    LeadSnapshot snapshot;
    const std::int64_t last_check = last_market_check_ms_.load();
    if (last_check > 0) snapshot.last_check_ms = last_check;
    snapshot.failures = lead_failures_in_row_.load();
    snapshot.last_failure = *last_lead_failure_.lock();
    return snapshot;
}

std::vector<Problem> WatchdogState::current_problems() const { return *problems_.lock(); }

void WatchdogState::replace_problems(std::vector<Problem> problems) { *problems_.lock() = std::move(problems); }

}  // namespace vostrel::tasks
