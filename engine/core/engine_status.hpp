#pragma once
// The engine's present state in one record: the Expert Advisor link, the
// queue and the limits. Each cell is read alone and briefly; never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ea_link.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::engine {

// The Expert Advisor most recently turned away, with its age.
struct RefusedView {
    std::string account;
    std::string platform;
    std::string chart;
    bool empty_key = false;
    bool outdated = false;
    std::uint64_t seen_ms_ago = 0;
    friend bool operator==(const RefusedView&, const RefusedView&) = default;
};

struct EngineStatus {
    bool ea_online = false;
    std::optional<std::uint64_t> last_seen_ms_ago;  // none without a heartbeat
    std::optional<std::string> account;             // the heartbeat's account
    std::uint64_t queued = 0;                       // commands not yet handed out
    risk::RiskLimits limits;
    std::vector<EaInstance> ea_instances;
    std::optional<std::string> account_locked;      // the bound account
    std::vector<std::string> other_accounts;        // polling accounts not bound, once each, ascending
    std::optional<RefusedView> ea_refused;          // only while younger than 90 s
};

EngineStatus engine_status(Engine& engine);

// Keys in the record's order: "ea_online", "last_seen_ms_ago", "account",
// "queued", "limits", "ea_instances", "account_locked", "other_accounts",
// "ea_refused"; absent values as null.
nlohmann::ordered_json engine_status_json(const EngineStatus& status);

}  // namespace vostrel::engine
