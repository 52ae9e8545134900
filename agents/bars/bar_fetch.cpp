#include "agents/bars/bar_fetch.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "agents/bars/mt_time.hpp"
#include "agents/bars/price_checks.hpp"
#include "core/clock.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "engine/core/submit_order.hpp"

namespace vostrel::bars {
namespace {

std::optional<double> field_number(const bridge::ReplyFields& row, std::string_view key) {
    const auto found = row.find(key);
    if (found == row.end()) return std::nullopt;
    return parse_wire_decimal(found->second);
}

// A non-negative decimal integer: an optional "+", then digits only.
std::optional<std::uint64_t> reply_total(const bridge::ReplyFields& fields) {
    const auto found = fields.find("TOTAL");
    if (found == fields.end()) return std::nullopt;
    std::string_view text = found->second;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string version_note() {
    return "The Corvale EA is older than v2.22, so only the latest 500 bars can be downloaded. Update the EA "
           "(Settings \u2192 Connect MetaTrader) for longer history, or import a CSV.";
}

std::string short_history_note(std::uint64_t available, std::string_view timeframe, std::string_view symbol) {
    return "MetaTrader only has " + std::to_string(available) + " " + std::string(timeframe) + " bars for " +
           std::string(symbol) +
           ". For more, raise Tools \u2192 Options \u2192 Charts \u2192 'Max bars in history' in MetaTrader and "
           "scroll the chart back, or import a CSV.";
}

std::optional<std::int64_t> bar_time(const std::vector<Bar>& bars, bool first) {
    if (bars.empty()) return std::nullopt;
    return parse_mt_datetime(first ? bars.front().time : bars.back().time);
}

}  // namespace

BarRequests engine_bar_requests(engine::Engine& engine) {
    return BarRequests{
        [&engine] { return engine::ea_online(engine); },
        [&engine](const bridge::request::Bars& bars) -> Result<bridge::Ack> {
            auto reply = engine::submit_order(engine, std::nullopt, bridge::EaRequest(bars), kToolsSource);
            if (!reply) return fail(reply.error().text());
            return std::move(*reply);
        },
    };
}

std::optional<Bar> bar_from_reply_row(const bridge::ReplyFields& row) {
    const auto time = row.find("TIME");
    if (time == row.end()) return std::nullopt;
    const auto open = field_number(row, "OPEN");
    const auto high = field_number(row, "HIGH");
    const auto low = field_number(row, "LOW");
    const auto close = field_number(row, "CLOSE");
    if (!open || !high || !low || !close) return std::nullopt;
    return Bar{time->second, *open, *high, *low, *close, field_number(row, "VOLUME").value_or(0.0)};
}

ReplyBars bars_from_reply_rows(const std::vector<bridge::ReplyFields>& rows) {
    ReplyBars out;
    out.bars.reserve(rows.size());
    for (const auto& row : rows) {
        if (const auto close = row.find("CLOSE"); close != row.end()) {
            if (const auto dot = close->second.find('.'); dot != std::string::npos) {
                const auto decimals = close->second.size() - dot - 1;
                out.digits = std::max(out.digits, static_cast<std::uint32_t>(std::min<std::size_t>(decimals, 1000)));
            }
        }
        if (auto bar = bar_from_reply_row(row)) out.bars.push_back(std::move(*bar));
    }
    return out;
}

Result<BarFetch> fetch_bars(const BarRequests& requests, history::HistoryStore& store, std::string_view symbol,
                            std::string_view timeframe, const FetchProgress& progress, std::uint64_t wanted) {
    if (!timeframe_secs(timeframe)) return fail("unknown timeframe " + std::string(timeframe));
    if (!requests.ea_online || !requests.ea_online()) return fail("MetaTrader is not connected");
    wanted = std::clamp<std::uint64_t>(wanted, 1, kMaxBarsPerFetch);

    BarFetch result;
    result.symbol = std::string(text::trim(symbol));
    result.timeframe = std::string(timeframe);
    const std::string& name = result.symbol;

    const auto newest_stored = newest_bar_time(store, name, timeframe);
    std::uint64_t shift = 0;
    std::optional<std::int64_t> oldest;

    while (result.fetched < wanted) {
        const auto page = std::min(wanted - result.fetched, kBarsPerPage);
        auto reply = requests.request(bridge::request::Bars{name, std::string(timeframe), static_cast<std::uint32_t>(page),
                                                            static_cast<std::uint32_t>(shift)});
        if (!reply) return std::unexpected(reply.error());
        if (reply->is_err) return fail(reply->kind + " " + reply->detail.value_or(""));

        ReplyBars rows = bars_from_reply_rows(reply->records);
        if (const auto total = reply_total(reply->fields)) result.available = total;

        if (shift > 0 && !reply->fields.contains("SHIFT")) {
            result.note = version_note();
            break;
        }
        if (const auto last = bar_time(rows.bars, false); last && oldest && *last >= *oldest) break;

        auto written = import_bars(store, name, timeframe, static_cast<std::int32_t>(rows.digits), kSourceMetaTrader, rows.bars);
        if (!written) return std::unexpected(written.error());

        const std::uint64_t count = rows.bars.size();
        result.fetched += count;
        if (progress) progress(result.fetched, wanted);
        const auto first = bar_time(rows.bars, true);
        if (first) oldest = first;

        if (count < page) break;
        if (first && newest_stored && *first <= *newest_stored && count_bars(store, name, timeframe) >= wanted) break;
        shift += count;
    }

    StoredSpan span;
    {
        auto guard = history::lock_history_db(store);
        // A failed check leaves its earlier rows; it must not fail the download.
        (void)check_package_prices(*guard, time::now_ms());
        auto stored = stored_span(*guard, name, timeframe);
        if (!stored) return std::unexpected(stored.error());
        span = *stored;
    }
    result.cached = span.count;
    if (span.first_t) result.first = format_mt_time(*span.first_t);
    if (span.last_t) result.last = format_mt_time(*span.last_t);
    if (!result.note && result.cached < wanted && result.available && *result.available < wanted) {
        result.note = short_history_note(*result.available, timeframe, name);
    }
    return result;
}

Result<BarFetch> fetch_bars(engine::Engine& engine, history::HistoryStore& store, std::string_view symbol,
                            std::string_view timeframe, const FetchProgress& progress, std::uint64_t wanted) {
    return fetch_bars(engine_bar_requests(engine), store, symbol, timeframe, progress, wanted);
}

}  // namespace vostrel::bars
