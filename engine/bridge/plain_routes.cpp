#include "engine/bridge/plain_routes.hpp"

#include <array>

#include "core/log.hpp"
#include "engine/bridge/outdated_text.hpp"
#include "engine/bridge/refusal.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::int64_t kOutdatedQuietMs = 300'000;

std::optional<std::string> take(const QueryParams& params, std::string_view name) {
    const auto value = params.get(name);
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

Result<NextQuery> decode_next_query(std::string_view query) {
    static constexpr std::array<std::string_view, 3> names{"account", "chart", "platform"};
    auto params = decode_query(query, names);
    if (!params) return std::unexpected(params.error());
    return NextQuery{take(*params, "account"), take(*params, "chart"), take(*params, "platform")};
}

Answer handle_health() { return Answer::text(200, "ok"); }

Answer handle_next_outdated(BridgeState& state, const NextQuery& query) {
    state.engine->record_ea_refused(
        make_refusal(view(query.account), view(query.chart), view(query.platform), false, true));

    const std::int64_t now = state.shared->clock->now_ms();
    const std::int64_t previous = state.shared->last_outdated_ms.exchange(now);
    if (now - previous > kOutdatedQuietMs) {
        log::warn("bridge",
                  "an Corvale older than v3 is running in MetaTrader: the app no longer answers it. "
                  "Update it under Settings → Connect MetaTrader, then attach it to the chart again");
    }
    return Answer::text(426, kUpdateText);
}

Answer handle_ack_outdated() { return Answer::text(426, kUpdateText); }

}  // namespace vostrel::bridge
