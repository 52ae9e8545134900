#pragma once
// What the bridge needs of the trading engine. The engine implements this;
// the bridge holds it behind a shared pointer and never sees the engine's
// own types.

#include <optional>
#include <string>

namespace vostrel::bridge {

// The identity an Expert Advisor gave when it opened its session; it travels
// with every poll.
struct EaIdentity {
    std::string login;
    std::string version;
    std::string chart;
    std::string platform;  // as the Expert Advisor wrote it
    friend bool operator==(const EaIdentity&, const EaIdentity&) = default;
};

// The record of an Expert Advisor that was turned away, already reduced to
// what may be shown: at most 24 digits of the login, at most 24 characters
// of [A-Za-z0-9#._-] of the chart, "MT4" or "MT5".
struct EaRefusal {
    std::string account;
    std::string chart;
    std::string platform;
    bool empty_key = false;
    bool outdated = false;
    friend bool operator==(const EaRefusal&, const EaRefusal&) = default;
};

class EngineLink {
public:
    virtual ~EngineLink() = default;

    // A poll: notes the contact (heartbeat, account link) and hands out the
    // next due command as "@" id "|" wire line, or nothing.
    virtual std::optional<std::string> take_next_command(const EaIdentity& ea) = 0;

    // A reply line from the terminal (valid UTF-8). The bridge uses no outcome.
    virtual void handle_ea_reply(std::string reply_text) = 0;

    // Replaces the engine's record of the last Expert Advisor turned away,
    // stamping it with the current time. Must not fail.
    virtual void record_ea_refused(EaRefusal refusal) = 0;
};

}  // namespace vostrel::bridge
