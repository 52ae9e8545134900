#pragma once
// The Expert Advisor's side of the engine: every poll notes the instance,
// binds an unbound engine to its account (or checks it against the bound
// one), refreshes the heartbeat and hands out at most one queued command.
// Also the record of the last Expert Advisor the bridge turned away, and the
// account binding the trader sets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"

namespace vostrel::engine {

// A poll of the Expert Advisor with the identity its session was opened
// with. Returns "@" id "|" wire line, or nothing: empty queue, another
// account than the bound one, or the hand-out could not be recorded (the
// command then stays at the front of the queue for the next poll).
std::optional<std::string> next_command(Engine& engine, std::string_view account, std::string_view version,
                                        std::string_view chart, std::string_view platform);

// Replaces the record of the last Expert Advisor turned away, stamped now.
void record_ea_refused(Engine& engine, std::optional<std::string_view> account,
                       std::optional<std::string_view> chart, std::optional<std::string_view> platform,
                       bool empty_key, bool outdated);

// Binds the engine to the trimmed account, or unbinds it (none or blank).
// A heartbeat of another account is cleared: the EA is offline until one of
// the new account polls.
void set_heartbeat_account(Engine& engine, std::optional<std::string_view> account);

// True when the engine is unbound or bound to exactly this account.
bool account_matches(Engine& engine, std::string_view account);

struct EaInstance {
    std::string chart;
    std::optional<std::string> version;
    std::uint64_t seen_ms_ago = 0;
    std::string account;
    std::string platform;
    bool active = false;  // no account bound, or this one is the bound one
    friend bool operator==(const EaInstance&, const EaInstance&) = default;
};

// Every instance that polled within the last 60 s (older ones are forgotten
// here): active first, then by account, then by chart.
std::vector<EaInstance> list_ea_instances(Engine& engine);

// The symbol of the chart an active instance runs on: the text before the
// chart's last '-' ("EURUSD-H1" -> "EURUSD").
std::optional<std::string> ea_chart_symbol(Engine& engine);

// The reductions a refusal record makes of what the Expert Advisor claimed.
std::string refused_account_text(std::string_view login);    // digits only, at most 24
std::string refused_chart_text(std::string_view chart);      // [A-Za-z0-9#._-] only, at most 24

}  // namespace vostrel::engine
