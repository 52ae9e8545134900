#pragma once
// The state every bridge request handler works on, and what outlives it.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/clock.hpp"
#include "core/recovering_mutex.hpp"
#include "engine/bridge/engine_link.hpp"
#include "engine/bridge/key_check.hpp"
#include "engine/bridge/sealed_frame.hpp"

namespace vostrel::bridge {

// One open session of an Expert Advisor.
struct Session {
    std::string login;
    std::string version;
    std::string chart;
    std::string platform;  // as received, not turned into "MT4"/"MT5"
    SessionKeys keys;
    std::uint64_t last_seq = 0;      // highest sequence number accepted
    std::int64_t last_seen_ms = 0;   // opening, later the last accepted frame

    EaIdentity identity() const { return EaIdentity{login, version, chart, platform}; }
};

struct SessionIdHash {
    std::size_t operator()(const SessionId& id) const noexcept {
        std::uint64_t value = 0;
        std::memcpy(&value, id.data(), sizeof value);
        return std::hash<std::uint64_t>{}(value);
    }
};

using SessionTable = std::unordered_map<SessionId, Session, SessionIdHash>;
inline constexpr std::size_t kMaxSessions = 32;

// What lives for the whole run of the program, across restarts of the
// server: the clock, the key lockout, and when "/next" was last refused.
struct BridgeShared {
    explicit BridgeShared(std::shared_ptr<const time::WallClock> wall_clock)
        : clock(std::move(wall_clock)), lockout(clock) {}

    const std::shared_ptr<const time::WallClock> clock;
    Lockout lockout;
    std::atomic<std::int64_t> last_outdated_ms{0};
};

// Created each time the server starts listening; its sessions end with it.
struct BridgeState {
    BridgeState(std::shared_ptr<EngineLink> engine_link, std::string key, std::shared_ptr<BridgeShared> run)
        : engine(std::move(engine_link)),
          api_key(std::make_shared<const std::string>(std::move(key))),
          shared(std::move(run)) {}

    const std::shared_ptr<EngineLink> engine;
    const std::shared_ptr<const std::string> api_key;  // empty: nobody is let in
    const std::shared_ptr<BridgeShared> shared;
    RecoveringMutex<SessionTable> sessions{SessionTable{}, "Mutex<bridge::SessionTable>"};
};

}  // namespace vostrel::bridge
