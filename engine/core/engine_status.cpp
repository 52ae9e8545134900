#include "engine/core/engine_status.hpp"

#include <algorithm>
#include <chrono>

#include "core/json_schema.hpp"

namespace vostrel::engine {
namespace {

constexpr auto kRefusalShown = std::chrono::seconds(90);

using nlohmann::ordered_json;

std::uint64_t whole_ms(Instant::duration age) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(age).count());
}

template <class T>
ordered_json or_null(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

EngineStatus engine_status(Engine& engine) {
    EngineStatus status;
    const Instant now = engine.monotonic_now();
    {
        auto heartbeat = engine.last_heartbeat.lock();
        if (*heartbeat) {
            const auto age = std::max(now - (*heartbeat)->at, Instant::duration::zero());
            status.ea_online = age <= engine.timeouts.online_window;
            status.last_seen_ms_ago = whole_ms(age);
            status.account = (*heartbeat)->account;
        }
    }
    status.account_locked = status_slot_get(engine);

    for (const EaInstance& instance : list_ea_instances(engine)) {
        if (instance.active || instance.account.empty()) continue;
        if (!status.other_accounts.empty() && status.other_accounts.back() == instance.account) continue;
        status.other_accounts.push_back(instance.account);
    }

    {
        auto refusal = engine.last_refusal.lock();
        if (*refusal) {
            const auto& [at, refused] = **refusal;
            const bool ahead = at > now;
            const auto age = ahead ? Instant::duration::zero() : now - at;
            if (ahead || std::chrono::duration_cast<std::chrono::seconds>(age) < kRefusalShown) {
                status.ea_refused = RefusedView{refused.account, refused.platform, refused.chart,
                                                refused.empty_key, refused.outdated, whole_ms(age)};
            }
        }
    }
    status.queued = engine.command_queue.inner.lock()->pending_ids.size();
    status.limits = *engine.risk_limits.lock();
    status.ea_instances = list_ea_instances(engine);
    return status;
}

ordered_json engine_status_json(const EngineStatus& status) {
    ordered_json instances = ordered_json::array();
    for (const EaInstance& instance : status.ea_instances) {
        ordered_json item = ordered_json::object();
        item["chart"] = instance.chart;
        item["version"] = or_null(instance.version);
        item["seen_ms_ago"] = instance.seen_ms_ago;
        item["account"] = instance.account;
        item["platform"] = instance.platform;
        item["active"] = instance.active;
        instances.push_back(std::move(item));
    }
    ordered_json refused = nullptr;
    if (status.ea_refused) {
        refused = ordered_json::object();
        refused["account"] = status.ea_refused->account;
        refused["platform"] = status.ea_refused->platform;
        refused["chart"] = status.ea_refused->chart;
        refused["empty_key"] = status.ea_refused->empty_key;
        refused["outdated"] = status.ea_refused->outdated;
        refused["seen_ms_ago"] = status.ea_refused->seen_ms_ago;
    }
    ordered_json out = ordered_json::object();
    out["ea_online"] = status.ea_online;
    out["last_seen_ms_ago"] = or_null(status.last_seen_ms_ago);
    out["account"] = or_null(status.account);
    out["queued"] = status.queued;
    out["limits"] = json::to_tree(status.limits);
    out["ea_instances"] = std::move(instances);
    out["account_locked"] = or_null(status.account_locked);
    out["other_accounts"] = status.other_accounts;
    out["ea_refused"] = std::move(refused);
    return out;
}

}  // namespace vostrel::engine
