#include "engine/core/placed_orders.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "engine/core/command_lookups.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/in_flight_estimate.hpp"
#include "engine/core/submit_order.hpp"
#include "engine/core/wire_fields.hpp"
#include "engine/monitor/positions_summary.hpp"
#include "engine/monitor/protection_check.hpp"
#include "engine/monitor/risk_event.hpp"

namespace vostrel::engine {
namespace {

constexpr std::string_view kOrders = "orders";
constexpr std::string_view kNotFoundAck =
    "PLACED_NOT_FOUND: MetaTrader accepted the order but it is neither open, working nor in the recent history; "
    "check MetaTrader";

std::optional<std::string_view> field(const bridge::ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return std::string_view(found->second);
}

std::optional<double> number_field(const bridge::ReplyFields& fields, std::string_view key) {
    const auto value = field(fields, key);
    return value ? parse_wire_decimal(text::trim(*value)) : std::nullopt;
}

std::optional<std::int64_t> integer_field(const bridge::ReplyFields& fields, std::string_view key) {
    const auto value = field(fields, key);
    return value ? parse_wire_integer(text::trim(*value)) : std::nullopt;
}

PlacedOrder placed_order_from(const sql::Row& row) {
    PlacedOrder order;
    order.id = row.text(0);
    order.wire = row.text(1);
    order.ticket = row.int64(2);
    if (const auto ack = row.optional_text(3)) {
        if (const auto reply = bridge::parse_reply_line(*ack)) {
            order.account = std::string(field(reply->fields, "ACCOUNT").value_or(""));
        }
    }
    if (const auto remaining = row.optional_real(4)) {
        order.remaining = *remaining;
    } else {
        const auto fields = wire_fields(order.wire);
        const auto lots = fields.size() >= 3 ? parse_wire_decimal(text::trim(fields[2])) : std::nullopt;
        order.remaining = lots.value_or(0.0);
    }
    order.misses = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(row.int64(5), 0, std::numeric_limits<std::uint32_t>::max()));
    order.source = row.text(6);
    if (const auto stored = row.optional_text(7)) {
        if (const auto estimate = in_flight::read_estimate(*stored);
            estimate && estimate->point && std::isfinite(*estimate->point) && *estimate->point > 0) {
            order.point = estimate->point;
        }
    }
    order.approval = approval_from_code(row.int64(8));
    return order;
}

// What a record showing the order filled says was filled, and what is left.
std::pair<double, double> filled_and_left(const PlacedOrder& order, const bridge::ReplyFields& record) {
    const auto lots = number_field(record, "LOTS");
    const bool lots_usable = lots && *lots > 0 && (std::isnan(order.remaining) || *lots < order.remaining);
    const double filled = lots_usable ? *lots : order.remaining;
    return {filled, std::max(order.remaining - filled, 0.0)};
}

std::vector<PlacedOrder> placed_orders_or_none(Engine& engine) {
    Result<std::vector<PlacedOrder>> read;
    {
        auto db = engine.trading_db.lock();
        read = load_placed_orders(*db);
    }
    return read ? std::move(*read) : std::vector<PlacedOrder>{};
}

// A filled order that asked for a stop the broker's position lacks is
// handed to the stop protection.
void protect_filled_position(Engine& engine, const PlacedOrder& order, const bridge::ReplyFields& record,
                             const std::string& account, std::int64_t now_ms) {
    const auto asked = order_line_stop(order.wire);
    if (!asked) return;
    if (const auto sl = number_field(record, "SL"); sl && *sl > 0) return;

    std::optional<double> point = order.point;
    if (!point) {
        if (const auto quote = pretrade_quote_get(engine, text::to_upper(asked->symbol))) point = quote->point;
    }
    std::optional<double> expected_stop;
    const auto price = number_field(record, "PRICE");
    if (price && point && std::isfinite(*price) && std::isfinite(*point) && *price > 0 && *point > 0) {
        const double offset = *point * asked->stop_points;
        const double stop = asked->side == OrderSide::Buy ? *price - offset : *price + offset;
        if (stop > 0) expected_stop = stop;
    }

    ProtectionCheck check;
    check.account = account;
    check.ticket = order.ticket;
    check.symbol = asked->symbol;
    check.side = asked->side == OrderSide::Buy ? "BUY" : "SELL";
    check.state = CheckState::Pending;
    check.created_ms = now_ms;
    check.source = stop_origin_label(order.source, order.approval);
    check.sl_price = expected_stop;
    EngineResult<void> saved;
    {
        auto db = engine.trading_db.lock();
        saved = save_protection_check(*db, check, now_ms);
    }
    if (!saved) {
        log::error(kEngineLogTarget, "failed to record the stop check for ticket {}: {}", order.ticket,
                   saved.error().text());
    }
}

Result<bool> mark_filled(Engine& engine, const PlacedOrder& order, const bridge::ReplyFields& record,
                         std::int64_t now_ms, double& filled) {
    const auto [lots, left] = filled_and_left(order, record);
    filled = lots;
    auto db = engine.trading_db.lock();
    return mark_placed_filled(*db, order.id, now_ms, lots, left);
}

Result<bool> give_up_on(Engine& engine, const PlacedOrder& order, std::int64_t now_ms) {
    auto db = engine.trading_db.lock();
    auto updated = db->execute(
        "UPDATE commands SET state = 'unknown', completed_at = ?2, ack = ?3 || ' (comment vq-' || id || '). "
        "Reply: ' || COALESCE(ack, '') WHERE id = ?1 AND state = 'placed'",
        order.id, now_ms, kNotFoundAck);
    if (!updated) return std::unexpected(updated.error());
    return db->changes() > 0;
}

}  // namespace

Result<std::vector<PlacedOrder>> load_placed_orders(sql::Connection& db) {
    std::vector<PlacedOrder> orders;
    auto read = db.query_all(
        "SELECT id, wire, ticket, ack, remaining_lots, placed_misses, source, in_flight_est, stop_repair "
        "FROM commands WHERE state = 'placed' AND ticket IS NOT NULL ORDER BY created_at, id",
        [&](const sql::Row& row) { orders.push_back(placed_order_from(row)); });
    if (!read) return std::unexpected(read.error());
    return orders;
}

Result<std::int64_t> set_placed_misses(sql::Connection& db, std::string_view id, std::uint32_t misses) {
    auto updated = db.execute("UPDATE commands SET placed_misses = ?2 WHERE id = ?1 AND state = 'placed'", id,
                              static_cast<std::int64_t>(misses));
    if (!updated) return std::unexpected(updated.error());
    return db.changes();
}

Result<bool> mark_placed_filled(sql::Connection& db, std::string_view id, std::int64_t now_ms, double filled_lots,
                                double lots_left) {
    const std::string_view fill_state = lots_left > 1e-9 ? "partial" : "filled";
    auto updated = db.execute(
        "UPDATE commands SET state = 'done', completed_at = ?2, filled_lots = ?3, remaining_lots = ?4, "
        "fill_state = ?5 WHERE id = ?1 AND state = 'placed'",
        id, now_ms, filled_lots, lots_left, fill_state);
    if (!updated) return std::unexpected(updated.error());
    return db.changes() > 0;
}

std::optional<OrderLineStop> order_line_stop(std::string_view wire) {
    const auto fields = wire_fields(wire);
    if (fields.size() < 4 || (fields[0] != "BUY" && fields[0] != "SELL")) return std::nullopt;
    const auto points = parse_wire_integer(text::trim(fields[3]));
    if (!points || *points <= 0 || *points > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return OrderLineStop{std::string(fields[1]), fields[0] == "BUY" ? OrderSide::Buy : OrderSide::Sell,
                         static_cast<std::uint32_t>(*points)};
}

std::string stop_origin_label(std::string_view source, std::optional<Approval> approval) {
    if (approval == Approval::LeadApproved) return "lead_approved";
    if (approval == Approval::StrategyApproved) return "strategy_approved";
    return std::string(source);
}

void reconcile_placed_with_list(Engine& engine, const bridge::Ack& reply) {
    const auto summary = parse_positions_summary(reply);
    if (!summary) return;
    const auto state = field(reply.fields, "STATE");
    const bool lists_everything = reply.kind == "POSITIONS" && summary->complete && (!state || *state == "ALL");

    const std::vector<PlacedOrder> orders = placed_orders_or_none(engine);
    if (orders.empty()) return;
    const std::int64_t now_ms = engine.engine_clock().unix_ms;
    for (const PlacedOrder& order : orders) {
        if (!order.account.empty() && order.account != summary->account) continue;
        const auto record = std::ranges::find_if(
            summary->rows, [&](const bridge::ReplyFields& row) { return integer_field(row, "TICKET") == order.ticket; });
        if (record == summary->rows.end()) {
            if (lists_everything) {
                auto db = engine.trading_db.lock();
                (void)set_placed_misses(*db, order.id, order.misses + 1);
            }
            continue;
        }
        const bool working = field(*record, "RSTAT") == "PENDING" || !is_market_position(*record);
        if (working) {
            if (order.misses != 0) {
                auto db = engine.trading_db.lock();
                (void)set_placed_misses(*db, order.id, 0);
            }
            continue;
        }
        double filled = 0.0;
        const auto changed = mark_filled(engine, order, *record, now_ms, filled);
        if (!changed || !*changed) continue;
        log::info(kOrders, "{}: the accepted order #{} has filled ({} lots)", order.wire, order.ticket,
                  decimal_sentence_text(filled));
        protect_filled_position(engine, order, *record, summary->account, now_ms);
        emit_command_event(engine, order.id);
    }
}

void reconcile_placed_with_history(Engine& engine, const bridge::Ack& reply) {
    if (reply.is_err) return;
    // A history of another account finishes none of this account's orders.
    std::string account(text::trim(field(reply.fields, "ACCOUNT").value_or("")));
    if (account.empty()) account = current_account(engine).value_or("");

    const std::vector<PlacedOrder> orders = placed_orders_or_none(engine);
    if (orders.empty()) return;
    const std::int64_t now_ms = engine.engine_clock().unix_ms;
    for (const PlacedOrder& order : orders) {
        if (!order.account.empty() && !account.empty() && order.account != account) continue;
        const auto record = std::ranges::find_if(reply.records, [&](const bridge::ReplyFields& row) {
            return integer_field(row, "POSITION_ID") == order.ticket;
        });
        if (record == reply.records.end()) continue;
        double filled = 0.0;
        const auto changed = mark_filled(engine, order, *record, now_ms, filled);
        if (!changed || !*changed) continue;
        log::info(kOrders, "{}: the accepted order #{} filled and has closed already (history)", order.wire,
                  order.ticket);
        emit_command_event(engine, order.id);
    }
}

void reconcile_placed_orders(Engine& engine) {
    const auto checks = load_protection_checks(engine);
    const bool checks_open = std::ranges::any_of(
        checks, [](const ProtectionCheck& check) { return check.state != CheckState::Acknowledged; });
    if (!placed_orders_or_none(engine).empty() || checks_open) {
        // The reply observer has applied the list by the time this returns.
        (void)enqueue_and_wait(engine, std::nullopt, bridge::request::Positions{bridge::PositionFilter::All, {}},
                               "risk");
    }

    const auto missing_twice = [](const PlacedOrder& order) { return order.misses > 1; };
    std::vector<std::string> symbols;
    bool any_missing = false;
    for (const PlacedOrder& order : placed_orders_or_none(engine)) {
        if (!missing_twice(order)) continue;
        any_missing = true;
        const auto fields = wire_fields(order.wire);
        if (fields.size() < 2) continue;
        if (symbols.empty() || symbols.back() != fields[1]) symbols.emplace_back(fields[1]);
    }
    if (!any_missing) return;
    for (const std::string& symbol : symbols) {
        (void)enqueue_and_wait(engine, std::nullopt, bridge::request::History{2, symbol}, "risk");
    }

    const auto orders = placed_orders_or_none(engine);
    const std::int64_t now_ms = engine.engine_clock().unix_ms;
    for (const PlacedOrder& order : orders) {
        if (!missing_twice(order)) continue;
        const auto changed = give_up_on(engine, order, now_ms);
        if (!changed || !*changed) continue;
        log::error(kOrders,
                   "{} : MetaTrader accepted order #{} but neither its list nor its history shows it. Check "
                   "MetaTrader (comment vq-{}).",
                   order.wire, order.ticket, order.id);
        emit_command_event(engine, order.id);
    }
}

}  // namespace vostrel::engine
