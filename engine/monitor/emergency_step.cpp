#include "engine/monitor/emergency_step.hpp"

#include <algorithm>
#include <expected>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "engine/core/command_queue.hpp"

namespace vostrel::engine {

namespace {

constexpr std::int64_t kClosingWaitMs = 30'000;
constexpr std::int64_t kUnconfirmedRecheckMs = 30'000;
constexpr std::int64_t kFailedReadRecheckMs = 15'000;
constexpr std::int64_t kGaveUpRecheckMs = 60'000;
constexpr std::uint32_t kAttemptsBeforeGivingUp = 4;

enum class Action { None, CloseAll, ClosePositions, ReadBack };

std::string_view command_source(EmergencyTrigger trigger) {
    return trigger == EmergencyTrigger::Challenge ? "challenge" : "risk";
}

std::int64_t now_ms(Engine& engine) { return engine.engine_clock().unix_ms; }

std::optional<std::uint64_t> unsigned_digits(std::string_view text, std::uint64_t max) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::string> field(const bridge::ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return found->second;
}

bool due(const Emergency& record, std::int64_t now) { return !record.next_ms || now >= *record.next_ms; }

Action due_action(const Emergency& record, std::int64_t now) {
    switch (record.phase) {
        case EmergencyPhase::Requested:
            return Action::CloseAll;
        case EmergencyPhase::Closing:
            return now >= record.updated_ms + kClosingWaitMs ? Action::ReadBack : Action::None;
        case EmergencyPhase::PartiallyClosed:
            if (!due(record, now)) return Action::None;
            return !record.gave_up && record.remaining && !record.remaining->empty() ? Action::ClosePositions
                                                                                    : Action::ReadBack;
        case EmergencyPhase::OutcomeUnknown:
            return due(record, now) ? Action::ReadBack : Action::None;
        case EmergencyPhase::VerifiedFlat:
        case EmergencyPhase::Resolved:
            break;
    }
    return Action::None;
}

// A close attempt is under way from here on, before its first command leaves.
void begin_attempt(Engine& engine, Emergency& record, std::int64_t now) {
    record.phase = EmergencyPhase::Closing;
    ++record.attempts;
    record.updated_ms = now;
    record.next_ms.reset();
    save_emergency(engine, record);
}

void close_all_attempt(Engine& engine, Emergency& record, std::int64_t now, std::vector<Alert>& events,
                       std::stop_token stop) {
    begin_attempt(engine, record, now);
    const bridge::request::CloseAll close_all{std::nullopt, bridge::CloseScope::Open, 0.0, 0.0, 0};
    auto outcome =
        enqueue_and_wait(engine, std::nullopt, close_all, command_source(record.trigger), std::nullopt, stop);
    if (!outcome) {
        events.push_back(mark_close_unconfirmed(record, outcome.error().text(), now_ms(engine)));
        return;
    }
    apply_close_reply(record, *outcome);
    verify_flat(engine, record, events, stop);
}

void close_positions_attempt(Engine& engine, Emergency& record, std::int64_t now, std::vector<Alert>& events,
                             std::stop_token stop) {
    const std::vector<OpenPosition> positions = record.remaining.value_or(std::vector<OpenPosition>{});
    begin_attempt(engine, record, now);
    std::optional<std::string> unconfirmed;
    for (const auto& position : positions) {
        const bridge::request::ClosePartial close{position.ticket, bridge::request::kWholePositionLots};
        auto outcome =
            enqueue_and_wait(engine, std::nullopt, close, command_source(record.trigger), std::nullopt, stop);
        if (!outcome) {
            unconfirmed = fmt::format("closing #{}: {}", position.ticket, outcome.error().text());
        } else if (outcome->is_err) {
            record.last_error =
                fmt::format("closing #{}: {}", position.ticket, bridge::code_and_message(*outcome));
        }
    }
    if (unconfirmed) {
        events.push_back(mark_close_unconfirmed(record, *unconfirmed, now_ms(engine)));
        return;
    }
    verify_flat(engine, record, events, stop);
}

// The rows of a list that can be trusted, else why not.
std::expected<const bridge::Ack*, std::string> trusted_list(const EngineResult<bridge::Ack>& outcome,
                                                            const std::string& account) {
    if (!outcome) return std::unexpected(outcome.error().text());
    const bridge::Ack& reply = *outcome;
    if (reply.is_err || reply.kind != "POSITIONS") return std::unexpected(bridge::code_and_message(reply));
    const auto listed_account = field(reply.fields, "ACCOUNT");
    if (listed_account != account) {
        return std::unexpected(
            fmt::format("the list came from account {} instead of {}", listed_account.value_or("?"), account));
    }
    const auto count = field(reply.fields, "COUNT");
    const auto number = count ? unsigned_digits(*count, std::numeric_limits<std::uint64_t>::max()) : std::nullopt;
    if (!number || *number != reply.records.size()) return std::unexpected(std::string("the list was incomplete"));
    return &reply;
}

bool holds_ticket(const std::vector<OpenPosition>& positions, std::int64_t ticket) {
    return std::ranges::any_of(positions, [&](const OpenPosition& p) { return p.ticket == ticket; });
}

std::uint32_t count_missing(const std::vector<OpenPosition>& from, const std::vector<OpenPosition>& in) {
    return static_cast<std::uint32_t>(
        std::ranges::count_if(from, [&](const OpenPosition& p) { return !holds_ticket(in, p.ticket); }));
}

std::uint32_t retry_delay_ms(std::uint32_t attempts) {
    if (attempts <= 1) return 30'000;
    return attempts == 2 ? 60'000 : 120'000;
}

void read_failed(Emergency& record, const std::string& reason, std::int64_t now, std::vector<Alert>& events) {
    const std::string last_error = fmt::format("the open positions couldn't be read: {}", reason);
    if (record.phase == EmergencyPhase::Closing) {
        mark_close_unconfirmed(record, last_error, now);
        record.next_ms = now + kFailedReadRecheckMs;
        record.note = fmt::format(
            "{}: the close was sent but the app couldn't read the open positions to check it ({}). Checking "
            "again shortly.",
            trigger_label(record.trigger), reason);
        events.push_back({"EMERGENCY_UNKNOWN", record.note});
        return;
    }
    record.updated_ms = now;
    record.next_ms = now + kFailedReadRecheckMs;
    record.last_error = last_error;
}

void positions_left(Emergency& record, std::size_t open, std::int64_t now, std::vector<Alert>& events) {
    const std::string_view label = trigger_label(record.trigger);
    record.phase = EmergencyPhase::PartiallyClosed;
    const std::string progress = record.total
                                     ? fmt::format("Closed {} of {}, {} still open", record.closed, *record.total, open)
                                     : fmt::format("{} still open", count_text(open));
    if (record.attempts < kAttemptsBeforeGivingUp) {
        const auto delay = retry_delay_ms(record.attempts);
        record.next_ms = now + delay;
        record.note =
            fmt::format("{}, retrying in {} s (only the ones still open).", progress, delay / 1000);
        events.push_back({"EMERGENCY_PROGRESS", fmt::format("{}: {}", label, record.note)});
        return;
    }
    record.next_ms = now + kGaveUpRecheckMs;
    const std::string suffix = record.last_error ? fmt::format(" (last error: {})", *record.last_error) : "";
    record.note = fmt::format(
        "Couldn't close {}, check MetaTrader. {} after {} tries{}. Close them there; new orders stay blocked "
        "until the account is flat or you acknowledge it.",
        count_text(open), progress, record.attempts, suffix);
    const bool first_time = !record.gave_up;
    record.gave_up = true;
    if (first_time) events.push_back({"EMERGENCY_FAILED", fmt::format("{}: {}", label, record.note)});
}

void account_flat(Emergency& record, std::vector<Alert>& events) {
    record.phase = EmergencyPhase::VerifiedFlat;
    record.next_ms.reset();
    if (!record.total) {
        record.note = "MetaTrader's list shows no open position: the account is flat.";
    } else if (*record.total == 0) {
        record.note = "MetaTrader's list shows no open position: nothing needed closing.";
    } else {
        record.note =
            fmt::format("All {} closed; MetaTrader's list shows no open position.", count_text(*record.total));
    }
    events.push_back({"EMERGENCY_FLAT", fmt::format("{}: {}", trigger_label(record.trigger), record.note)});
}

// The current account's stored close, when one is active. A row that cannot
// be read is not "no close": it keeps new orders blocked, so it is reported.
std::optional<Emergency> stored_close(Engine& engine) {
    const auto account = current_account(engine);
    if (!account) return std::nullopt;
    auto stored = [&] {
        auto db = engine.trading_db.lock();
        return load_emergency(*db, *account);
    }();
    if (!stored) {
        log::error(kEngineLogTarget,
                   "the emergency close of account {} can't be read ({}); it is not driven, and new orders stay "
                   "blocked until it is acknowledged",
                   *account, stored.error().text());
        return std::nullopt;
    }
    if (!*stored || !is_active((*stored)->phase)) return std::nullopt;
    return std::move(*stored);
}

}  // namespace

std::optional<std::uint32_t> reply_count(const bridge::Ack& reply, std::string_view key) {
    const auto value = field(reply.fields, key);
    if (!value) return std::nullopt;
    const auto number = unsigned_digits(text::trim(*value), std::numeric_limits<std::uint32_t>::max());
    if (!number) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

std::vector<OpenPosition> open_positions_from_rows(const std::vector<bridge::ReplyFields>& rows) {
    std::vector<OpenPosition> positions;
    for (const auto& row : rows) {
        const auto side = field(row, "TYPE");
        if (side != "BUY" && side != "SELL") continue;
        const auto ticket_text = field(row, "TICKET");
        const auto ticket = ticket_text ? parse_wire_integer(*ticket_text) : std::nullopt;
        if (!ticket) continue;
        const auto lots_text = field(row, "LOTS");
        const auto lots = lots_text ? parse_wire_decimal(text::trim(*lots_text)) : std::nullopt;
        positions.push_back({*ticket, field(row, "SYMBOL").value_or(""), *side, lots.value_or(0.0)});
    }
    return positions;
}

void apply_close_reply(Emergency& record, const bridge::Ack& reply) {
    if (reply.is_err) {
        record.last_error = fmt::format("MetaTrader refused the close: {}", bridge::code_and_message(reply));
        return;
    }
    const auto closed = reply_count(reply, "CLOSED");
    const std::uint32_t errors = reply_count(reply, "ERRORS").value_or(0);
    record.total = errors + closed.value_or(0);
    if (errors > 0) {
        record.last_error = fmt::format("MetaTrader couldn't close {} (error {})", count_text(errors),
                                        field(reply.fields, "LAST_ERROR").value_or("?"));
    } else {
        record.last_error.reset();
    }
}

Alert mark_close_unconfirmed(Emergency& record, const std::string& text, std::int64_t now_ms) {
    record.phase = EmergencyPhase::OutcomeUnknown;
    record.updated_ms = now_ms;
    record.next_ms = now_ms + kUnconfirmedRecheckMs;
    record.last_error = text;
    record.note = fmt::format(
        "MetaTrader didn't confirm the close ({}). The app checks the open positions in {} s before trying again.",
        text, kUnconfirmedRecheckMs / 1000);
    return {"EMERGENCY_UNKNOWN", fmt::format("{}: {}", trigger_label(record.trigger), record.note)};
}

void verify_flat(Engine& engine, Emergency& record, std::vector<Alert>& events, std::stop_token stop) {
    const bridge::request::Positions open_list{bridge::PositionFilter::Open, std::nullopt};
    const auto outcome =
        enqueue_and_wait(engine, std::nullopt, open_list, command_source(record.trigger), std::nullopt, stop);
    const std::int64_t now = now_ms(engine);
    const auto list = trusted_list(outcome, record.account);
    if (!list) {
        read_failed(record, list.error(), now, events);
        return;
    }
    std::vector<OpenPosition> open = open_positions_from_rows((*list)->records);
    const auto n = static_cast<std::uint32_t>(open.size());
    if (!record.remaining) {
        if (record.total) {
            record.closed = *record.total >= n ? *record.total - n : 0;
            record.total = std::max(*record.total, n);
        }
    } else {
        record.closed += count_missing(*record.remaining, open);
        if (record.total) *record.total += count_missing(open, *record.remaining);
    }
    record.remaining = std::move(open);
    record.updated_ms = now;
    if (n > 0) {
        positions_left(record, n, now, events);
    } else {
        account_flat(record, events);
    }
}

void drive_emergency_close(Engine& engine, std::optional<Emergency> handed, std::stop_token stop) {
    const auto close_permit = engine.emergency_gate.try_acquire();
    if (!close_permit) return;
    std::optional<Emergency> record = handed ? std::move(handed) : stored_close(engine);
    if (!record) return;
    const std::int64_t now = now_ms(engine);
    const Action action = due_action(*record, now);
    if (action == Action::None) return;

    std::vector<Alert> events;
    {
        // Never interleaves with an order submission's commands.
        const auto order_permit = engine.order_gate.acquire(stop);
        if (!order_permit) return;
        switch (action) {
            case Action::CloseAll:
                close_all_attempt(engine, *record, now, events, stop);
                break;
            case Action::ClosePositions:
                close_positions_attempt(engine, *record, now, events, stop);
                break;
            case Action::ReadBack:
                verify_flat(engine, *record, events, stop);
                break;
            case Action::None:
                break;
        }
        save_emergency(engine, *record);
    }
    raise_alerts(engine, std::move(events));
}

}  // namespace vostrel::engine
