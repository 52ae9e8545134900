#include "agents/ea_setup/setup_status.hpp"

#include <algorithm>
#include <thread>

#include "agents/ea_setup/hosts_entry.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::ea_setup {
namespace {

constexpr std::chrono::seconds kFreshFor{45};

}  // namespace

nlohmann::ordered_json setup_status_json(const SetupStatus& s) {
    nlohmann::ordered_json terminals = nlohmann::ordered_json::array();
    for (const auto& terminal : s.terminals) terminals.push_back(terminal_json(terminal));
    return {{"host", s.host},
            {"hosts_ok", s.hosts_ok},
            {"hosts_path", s.hosts_path},
            {"terminals", terminals},
            {"bundled_ea_version", s.bundled_ea_version},
            {"can_compile", s.can_compile},
            {"mt4_running", s.mt4_running},
            {"webrequest_blocked", s.webrequest_blocked},
            {"forward_needed", s.forward_needed},
            {"forward_ok", s.forward_ok},
            {"bridge_port", s.bridge_port},
            {"listen_port", s.listen_port}};
}

void SetupStatusCache::store(Clock::time_point completed, SetupStatus status) {
    *entry_.lock() = std::pair{completed, std::move(status)};
}

std::optional<SetupStatus> SetupStatusCache::fresh(Clock::time_point now) const {
    const auto entry = entry_.lock();
    if (!*entry) return std::nullopt;
    const auto age = now - (*entry)->first;
    if (age > kFreshFor) return std::nullopt;
    return (*entry)->second;
}

SetupStatus compute_setup_status(const SetupEnv& env, const StatusInputs& inputs, SetupStatusCache& cache) {
    SetupStatus status;
    status.terminals = discover_terminals(env);
    status.mt4_running = std::any_of(status.terminals.begin(), status.terminals.end(),
                                     [](const TerminalInfo& t) { return t.running; });
    status.webrequest_blocked = std::any_of(status.terminals.begin(), status.terminals.end(),
                                            [](const TerminalInfo& t) { return t.blocked_url.has_value(); });
    status.forward_needed = inputs.listen_port != 0 && inputs.listen_port != inputs.bridge_port;
    status.forward_ok = status.forward_needed ? probe_bridge_health(inputs.bridge_port) : inputs.listen_port != 0;
    status.hosts_ok = hosts_entry_present(env.hosts_path, inputs.host);
    status.hosts_path = text::to_valid_utf8(env.hosts_path.string());
    status.bundled_ea_version = std::string(kEaFilesVersion);
    status.host = inputs.host;
    status.bridge_port = inputs.bridge_port;
    status.listen_port = inputs.listen_port;
    cache.store(Clock::now(), status);
    return status;
}

std::optional<SetupStatus> cached_setup_status(const SetupEnv& env, std::shared_ptr<SetupStatusCache> cache,
                                               const std::function<StatusInputs()>& read_inputs) {
    if (auto fresh = cache->fresh(Clock::now())) return fresh;
    if (!cache->claim_refresh()) return std::nullopt;
    std::thread([env, cache, inputs = read_inputs()] {
        compute_setup_status(env, inputs, *cache);
        cache->end_refresh();
    }).detach();
    return std::nullopt;
}

}  // namespace vostrel::ea_setup
