#pragma once
// Advancing an emergency close by one step per risk-monitor pass: the close
// commands, the read-back of MetaTrader's open positions that alone can show
// the account flat, the retry schedule and giving up after four attempts.
// Every change is saved, so a restarted program resumes where the row stands.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/risk_event.hpp"

namespace vostrel::engine {

// One step on the current account's close: `handed` when the pass just
// started one, else the stored record. Skipped while `emergency_gate` is
// held (an acknowledgement runs) and when nothing is due.
void drive_emergency_close(Engine& engine, std::optional<Emergency> handed, std::stop_token stop = {});

// The read-back: asks for the open positions and updates the record from a
// list it can trust. May add one event.
void verify_flat(Engine& engine, Emergency& record, std::vector<Alert>& events, std::stop_token stop = {});

// MetaTrader's answer to the close-all: the count it concerned and its errors.
void apply_close_reply(Emergency& record, const bridge::Ack& reply);

// A close command that got no confirmation: read back in 30 s.
Alert mark_close_unconfirmed(Emergency& record, const std::string& text, std::int64_t now_ms);

// BUY and SELL rows with a usable ticket, in row order.
std::vector<OpenPosition> open_positions_from_rows(const std::vector<bridge::ReplyFields>& rows);

// A count field: trimmed, optional "+", digits only, at most 4,294,967,295.
std::optional<std::uint32_t> reply_count(const bridge::Ack& reply, std::string_view key);

}  // namespace vostrel::engine
