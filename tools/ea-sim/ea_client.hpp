#pragma once
// The simulated Expert Advisor's loop, one step per poll interval: greet,
// open a sealed session, hand in replies and tick lines that are due, then
// poll for the next command and run it in the terminal. A session the
// server no longer knows (401) is greeted and opened again; timed events
// stop and resume polling or change the login.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ea-sim/bridge_transport.hpp"
#include "tools/ea-sim/sealed_session.hpp"
#include "tools/ea-sim/terminal.hpp"
#include "tools/ea-sim/timed_event.hpp"

namespace vostrel::ea_sim {

struct EaSettings {
    std::string key;  // as the Expert Advisor sends it (a wrong key already applied)
    bool empty_key = false;
    std::string login;
    std::string server;
    std::string platform;  // "MT4" or "MT5"
    std::string version = "3.05";
    std::string chart;
    bool outdated = false;           // poll "/next" as Expert Advisors before version 3 do
    std::uint32_t repeat_frames = 0;  // send this many frames a second time
};

class EaClient {
public:
    using Report = std::function<void(std::string_view)>;

    EaClient(EaSettings settings, Terminal& terminal, BridgeTransport& transport, std::vector<TimedEvent> events,
             std::int64_t start_ms, Report report);

    void step(std::int64_t now_ms);

    bool has_session() const { return session_.has_value(); }
    bool polling() const { return polling_; }
    const EaSettings& settings() const { return settings_; }
    // Replies waiting to be handed in (held ones, or ones a lost session kept back).
    std::size_t waiting_replies() const { return outbox_.size(); }

private:
    struct Outgoing {
        std::int64_t due_ms = 0;
        std::string line;
    };

    void apply_events(std::int64_t now_ms);
    bool open_session();
    void poll_outdated();
    // Sends the replies that are due; false when the session was lost meanwhile.
    bool flush_outbox(std::int64_t now_ms);
    void poll(std::int64_t now_ms);
    // One sealed request; the answer's plaintext, or nothing after a failure.
    std::optional<std::string> exchange(std::string_view plaintext);

    EaSettings settings_;
    Terminal& terminal_;
    BridgeTransport& transport_;
    std::vector<TimedEvent> events_;
    std::size_t next_event_ = 0;
    std::int64_t start_ms_;
    Report report_;
    bool polling_ = true;
    std::optional<SealedSession> session_;
    std::deque<Outgoing> outbox_;
    std::uint32_t repeats_left_;
};

}  // namespace vostrel::ea_sim
