#include "engine/monitor/stop_checks.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "engine/monitor/risk_event.hpp"
#include "engine/monitor/stop_texts.hpp"

namespace vostrel::engine {

namespace {

std::optional<std::string> trimmed(const bridge::ReplyFields& row, std::string_view key) {
    const auto found = row.find(key);
    if (found == row.end()) return std::nullopt;
    return std::string(text::trim(found->second));
}

std::optional<double> decimal(const bridge::ReplyFields& row, std::string_view key) {
    const auto value = trimmed(row, key);
    return value ? parse_wire_decimal(*value) : std::nullopt;
}

const bridge::ReplyFields* matching_row(const PositionsSummary& summary, std::int64_t ticket) {
    for (const auto& row : summary.rows) {
        if (reply_ticket(row) == ticket && is_market_position(row)) return &row;
    }
    return nullptr;
}

void log_update_failure(std::int64_t ticket, const EngineError& error) {
    log::error(kEngineLogTarget, "failed to update the stop check for ticket {}: {}", ticket, error.text());
}

}  // namespace

std::optional<std::int64_t> reply_ticket(const bridge::ReplyFields& row) {
    const auto value = trimmed(row, "TICKET");
    return value ? parse_wire_integer(*value) : std::nullopt;
}

bool has_usable_stop(const bridge::ReplyFields& row) {
    const auto stop = decimal(row, "SL");
    return stop && std::isfinite(*stop) && *stop > 0;
}

void record_stop_check(Engine& engine, const bridge::Ack& reply, std::string_view symbol, OrderSide side,
                       std::string_view source, std::optional<RequestedStop> requested) {
    const auto account = current_account(engine);
    if (!account || reply.is_err || reply.fields.empty()) return;
    const auto ticket = reply_ticket(reply.fields);
    if (!ticket || *ticket < 1) return;

    ProtectionCheck check;
    check.ticket = *ticket;
    if (const auto code = trimmed(reply.fields, "STOPS_ERROR")) {
        const auto name = trimmed(reply.fields, "STOPS_ERROR_NAME").value_or("");
        check.stops_error = std::string(text::trim(fmt::format("{} {}", *code, name)));
    }
    const auto reply_account = trimmed(reply.fields, "ACCOUNT");
    check.account = reply_account && !reply_account->empty() ? *reply_account : *account;
    check.symbol = trimmed(reply.fields, "SYMBOL").value_or(std::string(symbol));
    check.side = side == OrderSide::Buy ? "BUY" : "SELL";
    const auto price = decimal(reply.fields, "PRICE");
    if (requested && requested->distance_points != 0 && requested->point > 0 && price && std::isfinite(*price) &&
        *price > 0) {
        const double offset = requested->point * requested->distance_points;
        const double stop = side == OrderSide::Buy ? *price - offset : *price + offset;
        if (stop > 0) check.sl_price = stop;
    }
    check.state = check.stops_error ? CheckState::Unprotected : CheckState::Pending;
    check.source = std::string(source);
    check.created_ms = engine.engine_clock().unix_ms;

    auto saved = [&] {
        auto db = engine.trading_db.lock();
        return save_protection_check(*db, check, engine.wall_ms());
    }();
    if (!saved) {
        log::error(kEngineLogTarget, "failed to record the stop check for ticket {}: {}", check.ticket,
                   saved.error().text());
    }
    if (check.state == CheckState::Unprotected) emit_risk_event(engine, "UNPROTECTED", unprotected_text(check));
}

void check_stops_in_list(Engine& engine, const PositionsSummary& summary) {
    auto checks = [&] {
        auto db = engine.trading_db.lock();
        return select_protection_checks(*db, summary.account);
    }();
    if (!checks) return;
    std::vector<std::string> unprotected;
    std::vector<std::string> restored;
    const auto save = [&](const ProtectionCheck& check) {
        auto db = engine.trading_db.lock();
        if (auto saved = save_protection_check(*db, check, engine.wall_ms()); !saved) {
            log_update_failure(check.ticket, saved.error());
        }
    };
    const auto drop = [&](const ProtectionCheck& check) {
        auto db = engine.trading_db.lock();
        if (auto deleted = delete_protection_check(*db, summary.account, check.ticket); !deleted) {
            log_update_failure(check.ticket, deleted.error());
        }
    };
    for (auto& check : *checks) {
        const auto* row = matching_row(summary, check.ticket);
        if (row && has_usable_stop(*row)) {
            check.missing = 0;
            if (check.repair_tries > 0) restored.push_back(stop_restored_text(check));
            drop(check);
        } else if (row) {
            check.missing = 0;
            ++check.missing_sl;
            if (check.missing_sl >= kSightingsBeforeUnprotected && check.state == CheckState::Pending) {
                check.state = CheckState::Unprotected;
                unprotected.push_back(unprotected_text(check));
            }
            save(check);
        } else if (summary.complete) {
            ++check.missing;
            if (check.missing >= 2) {
                drop(check);
            } else {
                save(check);
            }
        }
    }
    for (auto& message : unprotected) emit_risk_event(engine, "UNPROTECTED", std::move(message));
    for (auto& message : restored) emit_risk_event(engine, "STOP_RESTORED", std::move(message));
}

void observe_positions_for_stops(Engine& engine, const bridge::Ack& reply) {
    if (auto summary = parse_positions_summary(reply)) check_stops_in_list(engine, *summary);
}

EngineResult<bool> acknowledge_unprotected(Engine& engine, std::int64_t ticket) {
    auto checks = load_protection_checks(engine);
    auto found = std::ranges::find_if(checks, [&](const ProtectionCheck& check) {
        return check.ticket == ticket && check.state == CheckState::Unprotected;
    });
    if (found == checks.end()) return false;
    found->state = CheckState::Acknowledged;
    {
        auto db = engine.trading_db.lock();
        if (auto saved = save_protection_check(*db, *found, engine.wall_ms()); !saved) {
            return std::unexpected(saved.error());
        }
    }
    log::warn(kEngineLogTarget, "Ticket {} without a stop loss acknowledged; new orders are allowed again", ticket);
    return true;
}

}  // namespace vostrel::engine
