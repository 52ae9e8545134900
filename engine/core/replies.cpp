#include "engine/core/replies.hpp"

#include <cmath>
#include <variant>
#include <vector>

#include "core/log.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"
#include "engine/core/command_rows.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/in_flight_estimate.hpp"
#include "engine/core/placed_orders.hpp"
#include "engine/core/submit_order.hpp"
#include "engine/monitor/stop_checks.hpp"

namespace vostrel::engine {
namespace {

constexpr std::string_view kTarget = "vostrel_engine::engine";
constexpr std::size_t kLoggedLineLimit = 200;

bool is_final_state(std::string_view state) {
    return state == "done" || state == "placed" || state == "rejected" || state == "done_late" ||
           state == "rejected_late";
}

std::vector<std::string_view> split_bars(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto bar = line.find('|', start);
        parts.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return parts;
        start = bar + 1;
    }
}

// The lots of an order line ("BUY|symbol|lots|..."), or nothing for any
// other command.
std::optional<double> requested_lots(std::string_view wire) {
    const auto parts = split_bars(wire);
    if (parts.size() < 3 || (parts[0] != "BUY" && parts[0] != "SELL")) return std::nullopt;
    return parse_wire_decimal(text::trim(parts[2]));
}

void announce_own_line(Engine& engine, bridge::Ack reply) {
    if (auto account = btree_str_get(reply.fields, "ACCOUNT"); account && !account_matches(engine, *account)) {
        return;  // from a terminal on another account
    }
    if (reply.kind == "TICK") {
        engine.send_event(event::Tick{
            .symbol = btree_str_get(reply.fields, "SYMBOL").value_or(""),
            .bid = btree_str_number(reply.fields, "BID"),
            .ask = btree_str_number(reply.fields, "ASK"),
            .time = btree_str_get(reply.fields, "TIME"),
        });
        return;
    }
    engine.send_event(event::Unsolicited{std::move(reply)});
}

// The point size of an order's symbol: the one its estimate recorded, else
// the last pre-trade quote's.
std::optional<double> order_point(Engine& engine, const std::string& id, const std::string& symbol) {
    Result<std::optional<std::optional<std::string>>> stored;
    {
        auto db = engine.trading_db.lock();
        stored = db->query_one("SELECT in_flight_est FROM commands WHERE id = ?1",
                               [](const sql::Row& row) { return row.optional_text(0); }, id);
    }
    if (stored && *stored && **stored) {
        if (const auto estimate = in_flight::read_estimate(***stored); estimate && estimate->point) {
            return estimate->point;
        }
    }
    if (const auto quote = pretrade_quote_get(engine, symbol)) return quote->point;
    return std::nullopt;
}

std::optional<Approval> order_approval(Engine& engine, const std::string& id) {
    Result<std::optional<std::int64_t>> stored;
    {
        auto db = engine.trading_db.lock();
        stored = db->query_one("SELECT stop_repair FROM commands WHERE id = ?1",
                               [](const sql::Row& row) { return row.int64(0); }, id);
    }
    if (!stored || !*stored) return std::nullopt;
    return approval_from_code(**stored);
}

// A late fill of an order that asked for a stop still gets its stop check.
void check_stop_of_late_fill(Engine& engine, const CommandRow& row, const bridge::Ack& reply) {
    const auto asked = order_line_stop(row.wire);
    if (!asked) return;
    std::optional<RequestedStop> planned;
    if (const auto point = order_point(engine, row.id, asked->symbol); point && std::isfinite(*point) && *point > 0) {
        planned = RequestedStop{asked->stop_points, *point};
    }
    record_stop_check(engine, reply, asked->symbol, asked->side,
                      stop_origin_label(row.source, order_approval(engine, row.id)), planned);
}

// The submitter stopped waiting (or the program restarted): the engine
// records the outcome itself, unless the row already has a final one.
void record_late_reply(Engine& engine, const std::string& id, const bridge::Ack& reply) {
    log::warn(kTarget, "late ACK for {}", id);
    Result<std::optional<CommandRow>> read;
    {
        auto db = engine.trading_db.lock();
        read = command_by_id(*db, id);
    }
    if (!read || !*read) return;
    const CommandRow& row = **read;
    if (is_final_state(row.state)) return;

    std::optional<bridge::Fill> fill;
    if (const auto lots = requested_lots(row.wire)) fill = bridge::parse_fill_fields(reply, *lots);
    const std::string state = fill && fill->state == bridge::FillState::Placed ? "placed"
                              : reply.is_err                                   ? "rejected_late"
                                                                               : "done_late";
    Result<void> written;
    {
        auto db = engine.trading_db.lock();
        written = set_command_state(*db, id, state, engine.wall_ms(), reply.raw);
    }
    if (!written) log::error(kTarget, "failed to record the late reply to {}: {}", id, written.error().message);
    if (fill) {
        Result<void> filled;
        {
            auto db = engine.trading_db.lock();
            filled = write_command_fill(*db, id, *fill);
        }
        if (!filled) log::error(kTarget, "failed to record the fill of {}: {}", id, filled.error().message);
    }
    if (state == "done_late") check_stop_of_late_fill(engine, row, reply);
    engine.send_event(event::Command{id, row.source, row.wire, state, reply});
}

}  // namespace

std::optional<std::string> btree_str_get(const bridge::ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return found->second;
}

std::optional<double> btree_str_number(const bridge::ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return parse_wire_decimal(found->second);
}

bool ea_has_hist2(const bridge::ReplyFields& fields) {
    const auto caps = btree_str_get(fields, "CAPS");
    if (!caps) return false;
    std::string_view rest = *caps;
    for (;;) {
        const auto comma = rest.find(',');
        if (text::trim(rest.substr(0, comma)) == "HIST2") return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

void accept_reply(Engine& engine, std::string_view line) {
    auto parsed = bridge::parse_reply_line(line);
    if (!parsed) {
        log::warn(kTarget, "unparseable ACK ({}): {}", parsed.error().text(),
                  text::cut_to_code_points(line, kLoggedLineLimit));
        return;
    }
    bridge::Ack reply = std::move(*parsed);
    if (!reply.req_id) {
        announce_own_line(engine, std::move(reply));
        return;
    }
    const std::string id = *reply.req_id;
    {
        auto inner = engine.command_queue.inner.lock();
        auto entry = remove_queue_entry(*inner, id);
        if (entry && entry->waiter) {
            // Handed over under the queue lock: a waiter at its deadline
            // closes its receiver under the same lock, so the reply is either
            // taken by it or refused here and recorded as late.
            if (entry->waiter->send(reply)) return;
        }
    }
    record_late_reply(engine, id, reply);
}

}  // namespace vostrel::engine
