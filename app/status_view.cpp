#include "app/status_view.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/json_schema.hpp"
#include "engine/challenge/challenge_status.hpp"
#include "engine/monitor/loss_views.hpp"

namespace vostrel::app {
namespace {

using json = nlohmann::ordered_json;
using ::vostrel::json::finite_or_null;

constexpr std::uint16_t kPlainHttpPort = 80;

// The status view of the engine's challenge, whatever account is connected.
json challenge_json(engine::Engine& engine) {
    const auto status = challenge::challenge_status(engine);
    return status ? challenge::serialize_challenge_status(*status) : json(nullptr);
}

template <class T>
json or_null(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

}  // namespace

std::string ea_base_url(std::string_view host, std::uint16_t port) {
    if (port == kPlainHttpPort) return fmt::format("http://{}", host);
    return fmt::format("http://{}:{}", host, port);
}

json serialize_day_state(const engine::DayStatus& day) {
    return {{"day", day.day},
            {"start_equity", finite_or_null(day.start_equity)},
            {"equity", finite_or_null(day.equity)},
            {"loss_halted", day.loss_halted},
            {"trades_today", day.trades_today}};
}

json serialize_risk_state(const engine::AccountState& state) {
    return {{"account", state.account},
            {"baseline_equity", finite_or_null(state.baseline_equity)},
            {"hwm_equity", finite_or_null(state.hwm_equity)},
            {"week", state.week},
            {"week_start_equity", finite_or_null(state.week_start_equity)},
            {"equity", finite_or_null(state.equity)},
            {"max_loss_halted", state.max_loss_halted},
            {"weekly_halted", state.weekly_halted},
            {"paused_until_ms", or_null(state.paused_until_ms)},
            {"pause_reason", state.pause_reason},
            {"drawdown_pct", finite_or_null(state.drawdown_pct)},
            {"risk_multiplier", finite_or_null(state.risk_multiplier)},
            {"sizing_risk_pct", finite_or_null(state.sizing_risk_pct)},
            {"margin_pct", finite_or_null(state.margin_pct)},
            {"weekend_cut", state.weekend_cut}};
}

json serialize_ea_refused(const std::optional<engine::RefusedView>& refused) {
    if (!refused) return nullptr;
    // The refusing route records no link text.
    return {{"account", refused->account},       {"platform", refused->platform},
            {"chart", refused->chart},           {"empty_key", refused->empty_key},
            {"outdated", refused->outdated},     {"link", nullptr},
            {"seen_ms_ago", refused->seen_ms_ago}};
}

json serialize_emergency_status(const std::optional<engine::Emergency>& record) {
    if (!record) return nullptr;
    json remaining = nullptr;
    if (record->remaining) {
        remaining = json::array();
        for (const auto& position : *record->remaining) {
            remaining.push_back({{"ticket", position.ticket},
                                 {"symbol", position.symbol},
                                 {"side", position.side},
                                 {"lots", finite_or_null(position.lots)}});
        }
    }
    return {{"account", record->account},
            {"trigger", record->trigger == engine::EmergencyTrigger::Challenge ? "challenge" : "daily_loss"},
            {"key", record->key},
            {"reason", record->reason},
            {"phase", std::string(engine::phase_name(record->phase))},
            {"started_ms", record->started_ms},
            {"updated_ms", record->updated_ms},
            {"attempts", record->attempts},
            {"next_ms", or_null(record->next_ms)},
            {"total", or_null(record->total)},
            {"closed", record->closed},
            {"remaining", std::move(remaining)},
            {"last_error", or_null(record->last_error)},
            {"gave_up", record->gave_up},
            {"note", record->note}};
}

json serialize_protection_status(const std::vector<engine::ProtectionCheck>& checks) {
    json list = json::array();
    for (const auto& check : checks) {
        list.push_back({{"account", check.account},
                        {"ticket", check.ticket},
                        {"symbol", check.symbol},
                        {"side", check.side},
                        {"state", std::string(engine::check_state_name(check.state))},
                        {"stops_error", or_null(check.stops_error)},
                        {"missing_sl", check.missing_sl},
                        {"missing", check.missing},
                        {"created_ms", check.created_ms},
                        {"source", check.source},
                        {"sl_price", finite_or_null(check.sl_price)},
                        {"repair_tries", check.repair_tries},
                        {"close_tries", check.close_tries},
                        {"repair_next_ms", check.repair_next_ms},
                        {"note", or_null(check.note)}});
    }
    return list;
}

Result<json> status_json(AppState& state) {
    // The settings lock is held across the engine's reads and the bridge error's.
    auto settings = settings::lock_settings(state.settings);
    engine::Engine& engine = *state.engine;
    const engine::EngineStatus status = engine::engine_status(engine);
    auto day = engine::day_tracker_get(engine, *state.loss);
    if (!day) return fail(fmt::format("The status could not be read: {}", day.error().text()));
    const engine::AccountState risk = engine::account_state_get(engine, *state.loss);
    const auto emergency = engine::emergency_close_state(engine);
    const auto protection = engine::load_protection_checks(engine);

    const std::string base_url = ea_base_url(settings->bridge_host, settings->bridge_port);
    const std::int64_t magic = settings->magic;
    const std::uint16_t bridge_port = settings->bridge_port;
    const std::optional<std::string> bridge_error = *state.bridge_error->lock();
    const std::uint16_t listen_port = state.bound_port->load();

    json ea_instances = json::array();
    for (const auto& instance : status.ea_instances) {
        ea_instances.push_back({{"chart", instance.chart},
                                {"version", or_null(instance.version)},
                                {"seen_ms_ago", instance.seen_ms_ago},
                                {"account", instance.account},
                                {"platform", instance.platform},
                                {"active", instance.active}});
    }
    return json{{"ea_online", status.ea_online},
                {"last_seen_ms_ago", or_null(status.last_seen_ms_ago)},
                {"account", or_null(status.account)},
                {"queued", status.queued},
                {"limits", vostrel::json::to_tree(status.limits)},
                {"day", serialize_day_state(*day)},
                {"risk", serialize_risk_state(risk)},
                {"ea_instances", std::move(ea_instances)},
                {"account_locked", or_null(status.account_locked)},
                {"other_accounts", status.other_accounts},
                {"ea_refused", serialize_ea_refused(status.ea_refused)},
                {"challenge", challenge_json(*state.engine)},
                {"emergency", serialize_emergency_status(emergency)},
                {"protection", serialize_protection_status(protection)},
                {"ea_base_url", base_url},
                {"magic", magic},
                {"bridge_error", or_null(bridge_error)},
                {"bridge_port", bridge_port},
                {"listen_port", listen_port},
                {"forward_needed", listen_port != 0 && listen_port != bridge_port},
                {"bundled_ea_version", kBundledEaVersion}};
}

}  // namespace vostrel::app
