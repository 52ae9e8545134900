#include "core/in_app_log.hpp"

#include <algorithm>
#include <array>

#include "core/text_unicode.hpp"

namespace vostrel::log {
namespace {

constexpr std::array<std::string_view, 8> kWarnTopics{
    "risk", "orders", "bridge", "alerts", "notify", "health", "journal", "executor"};

struct ExactLabel {
    std::string_view target;
    std::string_view label;
};

constexpr std::array kExactLabels{
    ExactLabel{"risk", "Risk"},         ExactLabel{"orders", "Orders"},
    ExactLabel{"executor", "Executor"}, ExactLabel{"alerts", "Alerts"},
    ExactLabel{"notify", "Notifications"}, ExactLabel{"health", "Strategy health"},
    ExactLabel{"journal", "Trade journal"}, ExactLabel{"bridge", "MetaTrader"},
};

struct ContainsLabel {
    std::string_view part;
    std::string_view label;
};

// Checked in this order; the first that holds wins. "::ai" (a suffix test)
// sits between "brief" and "news".
constexpr std::array kLabelsBeforeAi{
    ContainsLabel{"bridge", "MetaTrader"},
    ContainsLabel{"engine", "MetaTrader"},
    ContainsLabel{"brief", "Brief"},
};
constexpr std::array kLabelsAfterAi{
    ContainsLabel{"news", "News"},         ContainsLabel{"desk", "Lead"},
    ContainsLabel{"deepdive", "Deep dive"}, ContainsLabel{"markets", "Deep dive"},
    ContainsLabel{"history", "Review"},     ContainsLabel{"memory", "Memory"},
    ContainsLabel{"llm", "AI provider"},    ContainsLabel{"account", "Account"},
};

std::string_view level_text(Level level) {
    switch (level) {
        case Level::error: return "error";
        case Level::warn: return "warn";
        default: return "info";
    }
}

}  // namespace

bool in_app_accepts(Level level, std::string_view target) {
    switch (level) {
        case Level::error:
            return true;
        case Level::warn:
            return target.starts_with("vostrel") ||
                   std::ranges::find(kWarnTopics, target) != kWarnTopics.end();
        case Level::info:
            return target == "executor" || target == "alerts";
        case Level::debug:
        case Level::trace:
            return false;
    }
    return false;
}

std::string source_label(std::string_view target) {
    const std::string lower = text::to_lower(target);
    for (const auto& exact : kExactLabels) {
        if (lower == exact.target) return std::string(exact.label);
    }
    const auto contains = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    for (const auto& rule : kLabelsBeforeAi) {
        if (contains(rule.part)) return std::string(rule.label);
    }
    if (lower.ends_with("::ai")) return "Brief";
    for (const auto& rule : kLabelsAfterAi) {
        if (contains(rule.part)) return std::string(rule.label);
    }
    return "App";
}

std::optional<AppLogEntry> in_app_entry(const Record& record) {
    if (!in_app_accepts(record.level, record.target)) return std::nullopt;
    return AppLogEntry{
        .id = 0,
        .at_ms = std::max<std::int64_t>(record.time_ms, 0),
        .level = std::string(level_text(record.level)),
        .source = source_label(record.target),
        .message = std::string(text::trim(record.message)),
    };
}

void InAppLogSender::send(AppLogEntry entry) const {
    // An unbounded queue only refuses once closed, and then the entry is dropped.
    queue_->try_push(std::move(entry));
}

InAppLogReceiver::~InAppLogReceiver() {
    if (queue_) queue_->close();
}

std::optional<AppLogEntry> InAppLogReceiver::recv(std::stop_token stop) {
    return queue_->pop(std::move(stop));
}

std::optional<AppLogEntry> InAppLogReceiver::try_recv() {
    return queue_->try_pop();
}

std::pair<InAppLogSender, InAppLogReceiver> make_in_app_log_channel() {
    auto queue = std::make_shared<Queue<AppLogEntry>>();
    return {InAppLogSender(queue), InAppLogReceiver(queue)};
}

}  // namespace vostrel::log
