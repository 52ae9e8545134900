#include "engine/monitor/stop_repair.hpp"

#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/log.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/submit_order.hpp"
#include "engine/monitor/positions_summary.hpp"
#include "engine/monitor/risk_event.hpp"
#include "engine/monitor/stop_checks.hpp"
#include "engine/monitor/stop_texts.hpp"

namespace vostrel::engine {

namespace {

constexpr std::uint32_t kRepairTries = kStopRepairTries;
constexpr std::uint32_t kCloseTries = 3;
constexpr std::int64_t kUnconfirmedWaitMs = 60'000;
constexpr std::string_view kSource = "protect";
constexpr std::string_view kOrdersTarget = "orders";

bool repairable_source(std::string_view source) {
    constexpr std::array<std::string_view, 3> kRepairable{"auto", "lead_approved", "strategy_approved"};
    return std::ranges::any_of(kRepairable, [&](std::string_view name) {
        return source.size() == name.size() && std::ranges::equal(source, name, [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
               });
    });
}

// The wait after the n-th repair or refused close.
std::int64_t wait_after_ms(std::uint32_t n) {
    if (n <= 1) return 15'000;
    return n == 2 ? 60'000 : 180'000;
}

// Reads the check again right before writing, so that only the fields this
// step owns change; a check gone meanwhile is not written back. True when
// the check was still there.
template <class Change>
bool update_check(Engine& engine, const ProtectionCheck& check, Change change) {
    auto db = engine.trading_db.lock();
    auto checks = select_protection_checks(*db, check.account);
    if (!checks) return false;
    const auto found = std::ranges::find(*checks, check.ticket, &ProtectionCheck::ticket);
    if (found == checks->end()) return false;
    change(*found);
    if (auto saved = save_protection_check(*db, *found, engine.wall_ms()); !saved) {
        log::error(kEngineLogTarget, "failed to update the stop check for ticket {}: {}", check.ticket,
                   saved.error().text());
    }
    return true;
}

void repair_stop(Engine& engine, const ProtectionCheck& check, std::int64_t now) {
    const bridge::request::Modify stop_change{check.ticket, check.sl_price, std::nullopt};
    const auto outcome = submit_order(engine, std::nullopt, stop_change, kSource);
    std::string note;
    if (!outcome) {
        note = fmt::format("the stop change got no answer ({})", outcome.error().text());
    } else if (outcome->is_err) {
        note = fmt::format("MetaTrader refused the stop ({})", bridge::code_and_message(*outcome));
    } else {
        note = fmt::format("stop set again at {:.5f}; the next list confirms it", *check.sl_price);
    }
    log::warn(kOrdersTarget, "{}: {}", position_title(check), note);
    update_check(engine, check, [&](ProtectionCheck& stored) {
        ++stored.repair_tries;
        stored.repair_next_ms = now + wait_after_ms(stored.repair_tries);
        stored.note = note;
    });
}

enum class ListVerdict { StillWithoutStop, Settled, CannotConfirm };

ListVerdict confirm_without_stop(Engine& engine, const ProtectionCheck& check) {
    const bridge::request::Positions open_list{bridge::PositionFilter::Open, std::nullopt};
    const auto reply = enqueue_and_wait(engine, std::nullopt, open_list, kSource);
    if (!reply) return ListVerdict::CannotConfirm;
    const auto summary = parse_positions_summary(*reply);
    if (!summary) return ListVerdict::CannotConfirm;
    for (const auto& row : summary->rows) {
        if (reply_ticket(row) != check.ticket || !is_market_position(row)) continue;
        return has_usable_stop(row) ? ListVerdict::Settled : ListVerdict::StillWithoutStop;
    }
    return summary->complete ? ListVerdict::Settled : ListVerdict::CannotConfirm;
}

}  // namespace

void close_unprotected_position(Engine& engine, const ProtectionCheck& check, std::int64_t now_ms) {
    switch (confirm_without_stop(engine, check)) {
        case ListVerdict::Settled:
            return;
        case ListVerdict::CannotConfirm:
            update_check(engine, check, [&](ProtectionCheck& stored) {
                stored.repair_next_ms = now_ms + kUnconfirmedWaitMs;
                stored.note = "MetaTrader's list couldn't confirm it is still without a stop; nothing was closed";
            });
            return;
        case ListVerdict::StillWithoutStop:
            break;
    }
    const std::string title = position_title(check);
    const bridge::request::ClosePartial close{check.ticket, bridge::request::kWholePositionLots};
    const auto outcome = submit_order(engine, std::nullopt, close, kSource);

    if (!outcome && outcome.error().kind() == EngineError::Kind::NoAck) {
        // It may have been carried out: never sent again.
        const std::string error = outcome.error().text();
        update_check(engine, check, [&](ProtectionCheck& stored) {
            stored.close_tries = kCloseTries;
            stored.note = fmt::format("the close got no answer ({}); not sent again", error);
        });
        emit_risk_event(engine, "UNPROTECTED_CLOSE_FAILED",
                        fmt::format("{} has no stop loss; the app sent a close but no answer came ({}), so it isn't "
                                    "sent again. Check MetaTrader now.",
                                    title, error));
        return;
    }
    if (!outcome || outcome->is_err) {
        const std::string reason = outcome ? bridge::code_and_message(*outcome) : outcome.error().text();
        std::uint32_t tries = 0;
        const bool found = update_check(engine, check, [&](ProtectionCheck& stored) {
            tries = ++stored.close_tries;
            stored.repair_next_ms = now_ms + wait_after_ms(tries);
            stored.note = fmt::format("MetaTrader refused the close ({})", reason);
        });
        if (found && tries >= kCloseTries) {
            emit_risk_event(engine, "UNPROTECTED_CLOSE_FAILED",
                            fmt::format("{} has no stop loss and couldn't be closed: MetaTrader refused it {} times "
                                        "({}). Close it or set its stop in MetaTrader now.",
                                        title, kCloseTries, reason));
        }
        return;
    }
    update_check(engine, check, [&](ProtectionCheck& stored) {
        stored.close_tries = kCloseTries;
        stored.note = "closed: its stop couldn't be set";
    });
    const auto phrase = approval_phrase(check.source);
    const std::string who = phrase ? fmt::format("you approved it from {}", *phrase) : "auto mode opened it";
    emit_risk_event(engine, "UNPROTECTED_CLOSED",
                    fmt::format("{} was closed: {} and its stop loss couldn't be set after {} tries, so the app closed "
                                "it rather than leave it without one.",
                                title, who, kRepairTries));
}

void protect_positions(Engine& engine) {
    const std::int64_t now = engine.engine_clock().unix_ms;
    for (const auto& check : load_protection_checks(engine)) {
        if (check.state != CheckState::Unprotected || !repairable_source(check.source)) continue;
        if (now < check.repair_next_ms || !check.sl_price) continue;
        if (check.repair_tries < kRepairTries) {
            repair_stop(engine, check, now);
        } else if (check.close_tries < kCloseTries) {
            close_unprotected_position(engine, check, now);
        }
    }
}

}  // namespace vostrel::engine
