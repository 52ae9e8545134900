#pragma once
// Everything the Connect page needs to know about reaching the app from
// MetaTrader, computed on demand, with the last record kept for the health
// checks, which must never wait for a computation.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/ea_setup/discovery.hpp"
#include "agents/ea_setup/setup_env.hpp"
#include "core/recovering_mutex.hpp"

namespace vostrel::ea_setup {

struct SetupStatus {
    std::string host;
    bool hosts_ok = false;
    std::string hosts_path;
    std::vector<TerminalInfo> terminals;
    std::string bundled_ea_version;
    bool can_compile = true;
    bool mt4_running = false;
    bool webrequest_blocked = false;
    bool forward_needed = false;
    bool forward_ok = false;
    std::uint16_t bridge_port = 0;
    std::uint16_t listen_port = 0;
};

nlohmann::ordered_json setup_status_json(const SetupStatus& status);

struct StatusInputs {
    std::string host;
    std::uint16_t bridge_port = 0;
    std::uint16_t listen_port = 0;
};

using Clock = std::chrono::steady_clock;

// The last computed record and when it was completed; shared by all callers.
class SetupStatusCache {
public:
    void store(Clock::time_point completed, SetupStatus status);
    // A record at most 45 seconds old (one from the future counts as new).
    std::optional<SetupStatus> fresh(Clock::time_point now) const;
    // True for the one caller that may start a background computation.
    bool claim_refresh() { return !refresh_running_.exchange(true); }
    void end_refresh() { refresh_running_.store(false); }

private:
    using Entry = std::optional<std::pair<Clock::time_point, SetupStatus>>;
    mutable RecoveringMutex<Entry> entry_{Entry{}, "setup status cache"};
    std::atomic<bool> refresh_running_ = false;
};

// Never fails; the record also replaces the cache's content.
SetupStatus compute_setup_status(const SetupEnv& env, const StatusInputs& inputs, SetupStatusCache& cache);

// The fresh cached record; without one, starts (at most) one background
// computation with the inputs read at that moment, and returns nothing.
std::optional<SetupStatus> cached_setup_status(const SetupEnv& env, std::shared_ptr<SetupStatusCache> cache,
                                               const std::function<StatusInputs()>& read_inputs);

}  // namespace vostrel::ea_setup
