#include "engine/risk/book_risk_view.hpp"

#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/text_unicode.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/submit_order.hpp"
#include "engine/risk/pretrade.hpp"
#include "core/json_value.hpp"

namespace vostrel::risk {
namespace {

using nlohmann::ordered_json;
using ::vostrel::json::finite_or_null;
using ::vostrel::json::value_or_null;

ordered_json currency_map(const std::map<std::string, double>& amounts) {
    ordered_json out = ordered_json::object();
    for (const auto& [currency, amount] : amounts) out[currency] = finite_or_null(amount);
    return out;
}

ordered_json attribution_json(const CurrencyAttribution& attribution) {
    return std::visit(
        [](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            ordered_json out = ordered_json::object();
            if constexpr (std::is_same_v<A, attribution::Mapped>) {
                out["kind"] = "mapped";
                out["base"] = a.base;
                out["quote"] = a.quote;
            } else {
                out["kind"] = std::is_same_v<A, attribution::Outside> ? "outside" : "unknown";
                out["reason"] = a.reason;
            }
            return out;
        },
        attribution);
}

ordered_json position_json(const PositionRisk& p) {
    ordered_json out = ordered_json::object();
    out["ticket"] = value_or_null(p.ticket);
    out["symbol"] = p.symbol;
    out["kind"] = p.kind;
    out["side"] = p.side ? ordered_json(std::string(bridge::wire_word(*p.side))) : ordered_json(nullptr);
    out["volume"] = value_or_null(p.volume);
    out["risk"] = value_or_null(p.risk);
    out["unmeasured"] = value_or_null(p.unmeasured);
    out["attribution"] = attribution_json(p.attribution);
    out["long"] = value_or_null(p.long_ccy);
    out["short"] = value_or_null(p.short_ccy);
    return out;
}

template <class Rows, class ToJson>
ordered_json array_of(const Rows& rows, ToJson to_json) {
    ordered_json out = ordered_json::array();
    for (const auto& row : rows) out.push_back(to_json(row));
    return out;
}

ordered_json attribution_item_json(const AttributionItem& item) {
    return ordered_json{{"ticket", value_or_null(item.ticket)},
                        {"symbol", item.symbol},
                        {"reason", item.reason},
                        {"risk", value_or_null(item.risk)}};
}

BookRiskView with_limits(BookRisk book, const RiskLimits& limits, std::uint64_t age_ms) {
    return BookRiskView{std::move(book), limits.max_open_risk_pct, limits.max_currency_risk_pct, age_ms};
}

// The cached book when it may be reused, with its age in whole milliseconds.
std::optional<std::pair<BookRisk, std::uint64_t>> reusable(engine::Engine& engine,
                                                           const std::optional<std::string>& account) {
    auto cached = *engine.book_risk_cache.lock();
    if (!cached || !account || *account != cached->book.account) return std::nullopt;
    const auto age = engine.monotonic_now() - cached->at;
    if (age < std::chrono::nanoseconds::zero()) return std::pair{std::move(cached->book), std::uint64_t{0}};
    if (age >= kBookRiskReuse) return std::nullopt;
    const auto whole_ms = std::chrono::duration_cast<std::chrono::milliseconds>(age).count();
    return std::pair{std::move(cached->book), static_cast<std::uint64_t>(whole_ms)};
}

std::string snapshot_symbol(engine::Engine& engine, const std::optional<std::string>& symbol) {
    if (symbol) {
        const auto trimmed = text::trim(*symbol);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return engine::ea_chart_symbol(engine).value_or("*");
}

}  // namespace

Result<BookRiskView> book_risk(engine::Engine& engine, const std::optional<std::string>& symbol) {
    const RiskLimits limits = *engine.risk_limits.lock();
    const auto account = engine::status_slot_get(engine);
    if (auto reused = reusable(engine, account)) return with_limits(std::move(reused->first), limits, reused->second);

    const bridge::EaRequest request = bridge::request::Snapshot{snapshot_symbol(engine, symbol), {}};
    auto reply = engine::submit_order(engine, std::nullopt, request, "risk");
    if (!reply) return fail(reply.error().text());
    if (reply->is_err) return fail("the terminal refused the snapshot: " + bridge::code_and_message(*reply));
    const auto snapshot = bridge::parse_snapshot_reply(*reply);
    if (!snapshot) return fail("incomplete snapshot from the terminal");
    if (auto refusal = require_account(engine, *snapshot)) return fail(refusal->sentence);

    BookRisk book = value_open_positions(*snapshot, engine.engine_clock().unix_ms);
    *engine.book_risk_cache.lock() = engine::BookRiskCache{engine.monotonic_now(), book};
    return with_limits(std::move(book), limits, 0);
}

ordered_json book_risk_json(const BookRisk& book) {
    ordered_json out = ordered_json::object();
    out["account"] = book.account;
    out["equity"] = finite_or_null(book.equity);
    out["capability"] = book.capability;
    out["complete"] = book.complete;
    out["incomplete"] = value_or_null(book.incomplete);
    out["snap_time"] = value_or_null(book.snap_time);
    out["measured_at_ms"] = book.measured_at_ms;
    out["positions"] = array_of(book.positions, position_json);
    out["total_known"] = finite_or_null(book.total_known);
    out["total_pct"] = value_or_null(book.total_pct);
    out["long"] = currency_map(book.long_risk);
    out["short"] = currency_map(book.short_risk);
    out["buckets"] = array_of(book.buckets, [](const RiskBucket& b) {
        return ordered_json{{"currency", b.currency},
                            {"direction", b.direction},
                            {"amount", finite_or_null(b.amount)},
                            {"pct", value_or_null(b.pct)}};
    });
    out["unknown"] = array_of(book.unknown, [](const UnmeasuredItem& item) {
        return ordered_json{{"ticket", value_or_null(item.ticket)}, {"symbol", item.symbol}, {"reason", item.reason}};
    });
    out["outside"] = array_of(book.outside, attribution_item_json);
    out["unmapped"] = array_of(book.unmapped, attribution_item_json);
    out["pending"] = array_of(book.pending, [](const PendingOrderItem& item) {
        return ordered_json{{"ticket", value_or_null(item.ticket)}, {"symbol", item.symbol}, {"kind", item.kind}};
    });
    return out;
}

ordered_json book_risk_view_json(const BookRiskView& view) {
    ordered_json out = book_risk_json(view.book);
    out["max_open_risk_pct"] = finite_or_null(view.max_open_risk_pct);
    out["max_currency_risk_pct"] = finite_or_null(view.max_currency_risk_pct);
    out["age_ms"] = view.age_ms;
    return out;
}

}  // namespace vostrel::risk
