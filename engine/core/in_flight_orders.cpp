#include "engine/core/in_flight_orders.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/core/in_flight_estimate.hpp"
#include "engine/core/wire_fields.hpp"
#include "engine/monitor/positions_summary.hpp"
#include "engine/monitor/stop_checks.hpp"

namespace vostrel::engine {
namespace {

constexpr std::int64_t kWindowMs = 30 * 60'000;
constexpr std::int64_t kDoneRecentlyMs = 5 * 60'000;
constexpr std::int64_t kEstimateKeepMs = 60'000;
constexpr std::size_t kCommentMax = 31;

struct OpenCommandRow {
    std::string id;
    std::string wire;
    std::string state;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> completed_at;
    std::optional<std::string> ack;
    std::optional<std::int64_t> ticket;
    bool reviewed = false;
    std::optional<in_flight::Estimate> stored_estimate;
};

Result<std::vector<OpenCommandRow>> read_open_commands(Engine& engine, std::int64_t now_ms) {
    std::vector<OpenCommandRow> rows;
    auto db = engine.trading_db.lock();
    auto read = db->query_all(
        "SELECT id, wire, state, created_at, completed_at, ack, ticket, reviewed_at, in_flight_est FROM commands "
        "WHERE (state = 'placed' OR created_at >= ?1) AND state IN ('queued', 'dispatched', 'placed', 'done', "
        "'unknown') AND (wire LIKE 'BUY|%' OR wire LIKE 'SELL|%') ORDER BY created_at, id",
        [&](const sql::Row& row) {
            OpenCommandRow read_row{
                .id = row.text(0),
                .wire = row.text(1),
                .state = row.text(2),
                .created_at = row.int64(3),
                .completed_at = row.optional_int64(4),
                .ack = row.optional_text(5),
                .ticket = row.optional_int64(6),
                .reviewed = !row.is_null(7),
                .stored_estimate = std::nullopt,
            };
            if (const auto stored = row.optional_text(8)) read_row.stored_estimate = in_flight::read_estimate(*stored);
            rows.push_back(std::move(read_row));
        },
        now_ms - kWindowMs);
    if (!read) return std::unexpected(read.error());
    return rows;
}

// An unsigned 32-bit whole number with an optional "+".
std::optional<std::uint32_t> stop_points_field(std::string_view text) {
    text = text::trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto value = parse_wire_integer(text);
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<InFlightClass> class_of(const OpenCommandRow& row, std::int64_t now_ms) {
    const bool in_window = row.created_at >= now_ms - kWindowMs;
    if (row.state == "queued" || row.state == "dispatched") {
        if (in_window) return InFlightClass::Sent;
    } else if (row.state == "placed") {
        return InFlightClass::Placed;
    } else if (row.state == "done") {
        if (row.completed_at.value_or(row.created_at) >= now_ms - kDoneRecentlyMs) return InFlightClass::DoneRecently;
    } else if (row.state == "unknown") {
        if (in_window && !row.reviewed) return InFlightClass::Unknown;
    }
    return std::nullopt;
}

std::optional<InFlightOrder> in_flight_order_from(const OpenCommandRow& row, InFlightClass kind,
                                                  const std::map<std::string, in_flight::Estimate>& estimates) {
    const auto fields = wire_fields(row.wire);
    if (fields.size() < 3 || (fields[0] != "BUY" && fields[0] != "SELL")) return std::nullopt;
    const auto lots = parse_wire_decimal(text::trim(fields[2]));
    if (!lots || !std::isfinite(*lots) || *lots <= 0) return std::nullopt;

    in_flight::Estimate estimate;
    if (const auto held = estimates.find(row.id); held != estimates.end()) {
        estimate = held->second;
    } else if (row.stored_estimate) {
        estimate = *row.stored_estimate;
    }
    std::optional<std::int64_t> ticket = row.ticket;
    std::string account = estimate.account;
    if (row.ack) {
        if (const auto reply = bridge::parse_reply_line(*row.ack)) {
            if (const auto found = reply->fields.find("ACCOUNT"); found != reply->fields.end()) {
                account = found->second;
            }
            if (const auto found = reply->fields.find("TICKET"); !ticket && found != reply->fields.end()) {
                ticket = parse_wire_integer(text::trim(found->second));
            }
        }
    }
    if (ticket && *ticket <= 0) ticket.reset();

    return InFlightOrder{
        .ticket = ticket,
        .risk = estimate.risk,
        .margin = estimate.margin,
        .notional = estimate.notional,
        .id = row.id,
        .symbol = std::string(fields[1]),
        .side = std::string(fields[0]),
        .account = std::move(account),
        .base = estimate.base,
        .profit = estimate.profit,
        .margin_ccy = estimate.margin_ccy,
        .calc = estimate.calc,
        .cap = estimate.cap,
        .lots = *lots,
        .created_at = row.created_at,
        .stop_points = fields.size() >= 4 ? stop_points_field(fields[3]).value_or(0) : 0,
        .kind = kind,
    };
}

bool is_open_position(const bridge::ReplyFields& record) {
    if (!is_market_position(record)) return false;
    const auto status = record.find("RSTAT");
    return status == record.end() || status->second != "PENDING";
}

bool shows_order(const InFlightOrder& order, const std::vector<const bridge::ReplyFields*>& open) {
    if (order.ticket &&
        std::ranges::any_of(open, [&](const bridge::ReplyFields* record) { return reply_ticket(*record) == order.ticket; })) {
        return true;
    }
    const std::string comment(text::cut_to_code_points("vq-" + order.id, kCommentMax));
    return std::ranges::any_of(open, [&](const bridge::ReplyFields* record) {
        const auto found = record->find("COMMENT");
        return found != record->end() && text::trim(found->second) == comment;
    });
}

}  // namespace

Result<std::vector<InFlightOrder>> review_open_commands(Engine& engine) {
    const std::int64_t now_ms = engine.wall_ms();
    auto rows = read_open_commands(engine, now_ms);
    if (!rows) return fail(EngineError::database(rows.error().message).text());

    std::set<std::string> read_ids;
    for (const auto& row : *rows) read_ids.insert(row.id);

    std::vector<InFlightOrder> orders;
    auto seen = engine.seen_ids.lock();
    std::erase_if(*seen, [&](const std::string& id) { return !read_ids.contains(id); });
    auto estimates = engine.in_flight_estimates.lock();
    std::erase_if(*estimates, [&](const auto& entry) {
        return entry.second.at_ms < now_ms - kEstimateKeepMs && !read_ids.contains(entry.first);
    });
    for (const auto& row : *rows) {
        if (seen->contains(row.id)) continue;
        const auto kind = class_of(row, now_ms);
        if (!kind) continue;
        if (auto order = in_flight_order_from(row, *kind, *estimates)) orders.push_back(std::move(*order));
    }
    return orders;
}

Result<std::vector<InFlightOrder>> in_flight_orders(Engine& engine) {
    const auto account = status_slot_get(engine);
    auto orders = review_open_commands(engine);
    if (!orders || !account) return orders;
    std::erase_if(*orders, [&](const InFlightOrder& order) {
        return !order.account.empty() && order.account != *account;
    });
    return orders;
}

void note_seen_open(Engine& engine, const bridge::Ack& reply) {
    const auto orders = review_open_commands(engine);
    if (!orders || orders->empty()) return;
    std::vector<const bridge::ReplyFields*> open;
    for (const auto& record : reply.records) {
        if (is_open_position(record)) open.push_back(&record);
    }
    std::vector<std::string> matched;
    for (const auto& order : *orders) {
        if (shows_order(order, open)) matched.push_back(order.id);
    }
    if (matched.empty()) return;
    auto seen = engine.seen_ids.lock();
    seen->insert(matched.begin(), matched.end());
}

}  // namespace vostrel::engine
