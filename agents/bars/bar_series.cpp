#include "agents/bars/bar_series.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "agents/bars/market_hours.hpp"
#include "agents/bars/mt_time.hpp"
#include "core/number_text.hpp"

namespace vostrel::bars {
namespace {

// 1970-01-01 was a Thursday: shifting by three days puts week starts on Mondays.
constexpr std::int64_t kMondayShift = 3 * kSecondsPerDay;

std::int64_t bucket_of(std::int64_t t, std::int64_t period) {
    if (period == kSecondsPerWeek) {
        return floor_div(t + kMondayShift, kSecondsPerWeek) * kSecondsPerWeek - kMondayShift;
    }
    return floor_div(t, period) * period;
}

void append_series(std::string& out, std::string_view timeframe, std::uint32_t digits, const std::vector<Bar>& bars) {
    out += "#series ";
    out += timeframe;
    out += ' ';
    out += std::to_string(digits);
    out += '\n';
    for (const Bar& bar : bars) {
        out += std::to_string(parse_mt_datetime(bar.time).value_or(0));
        for (double value : {bar.open, bar.high, bar.low, bar.close, bar.volume}) {
            out += ',';
            out += decimal_sentence_text(value);
        }
        out += '\n';
    }
}

bool same_bars(const std::vector<Bar>& a, const std::vector<Bar>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Exact equality on purpose: a NaN never matches.
        const Bar& x = a[i];
        const Bar& y = b[i];
        if (x.time != y.time || !(x.open == y.open) || !(x.high == y.high) || !(x.low == y.low) ||
            !(x.close == y.close) || !(x.volume == y.volume)) {
            return false;
        }
    }
    return true;
}

struct StoredRange {
    std::int64_t count = 0;
    std::optional<std::int64_t> min_t;
};

}  // namespace

std::vector<Bar> combine_bars(const std::vector<Bar>& bars, std::int64_t period_secs) {
    std::vector<Bar> combined;
    std::optional<std::int64_t> last_bucket;
    for (const Bar& bar : bars) {
        const auto t = parse_mt_datetime(bar.time);
        if (!t) continue;
        const std::int64_t bucket = bucket_of(*t, period_secs);
        if (last_bucket && *last_bucket == bucket) {
            Bar& into = combined.back();
            into.high = std::fmax(into.high, bar.high);  // fmax and fmin let a NaN give way
            into.low = std::fmin(into.low, bar.low);
            into.close = bar.close;
            into.volume += bar.volume;
            continue;
        }
        combined.push_back(Bar{format_mt_time(bucket), bar.open, bar.high, bar.low, bar.close, bar.volume});
        last_bucket = bucket;
    }
    return combined;
}

std::string package_data_text(const TestPriceData& data, std::string_view main_timeframe) {
    std::string out;
    append_series(out, main_timeframe, data.digits, data.main);
    for (const auto& [timeframe, bars] : data.further) append_series(out, timeframe, data.digits, bars);
    if (!data.funds.empty()) {
        out += "#funds\n";
        for (const auto& point : data.funds) {
            out += std::to_string(point.t) + ',' + decimal_sentence_text(point.first) + ',' +
                   decimal_sentence_text(point.second) + '\n';
        }
    }
    if (!data.rates.empty()) {
        out += "#rates\n";
        for (const auto& point : data.rates) {
            out += std::to_string(point.t) + ',' + decimal_sentence_text(point.value) + '\n';
        }
    }
    return out;
}

Result<std::vector<SeriesSource>> series_sources(sql::Connection& db, std::string_view symbol,
                                                 std::string_view main_timeframe, const TestPriceData& data) {
    auto main_source = series_source(db, symbol, main_timeframe);
    if (!main_source) return std::unexpected(main_source.error());

    const auto entry = [](std::string_view timeframe, std::string source, const std::vector<Bar>& bars) {
        return SeriesSource{std::string(timeframe), std::move(source), bars.size(),
                            bars.empty() ? std::string() : bars.front().time,
                            bars.empty() ? std::string() : bars.back().time};
    };

    std::vector<SeriesSource> sources;
    sources.push_back(entry(main_timeframe, *main_source, data.main));
    for (const auto& [timeframe, bars] : data.further) {
        const auto first = bars.empty() ? std::nullopt : parse_mt_datetime(bars.front().time);
        const auto last = bars.empty() ? std::nullopt : parse_mt_datetime(bars.back().time);
        if (first && last) {
            auto range = db.query_one(
                "SELECT COUNT(*), MIN(t) FROM bars WHERE symbol = ?1 AND tf = ?2 AND t >= ?3 AND t <= ?4",
                [](const sql::Row& row) { return StoredRange{row.int64(0), row.optional_int64(1)}; }, symbol,
                timeframe, *first, *last);
            if (!range) return std::unexpected(range.error());
            const StoredRange stored = range->value_or(StoredRange{});
            if (std::cmp_equal(stored.count, bars.size()) && stored.min_t == first) {
                auto own = series_source(db, symbol, timeframe);
                if (!own) return std::unexpected(own.error());
                sources.push_back(entry(timeframe, std::move(*own), bars));
                continue;
            }
        }
        if (const auto period = timeframe_secs(timeframe); period && same_bars(combine_bars(data.main, *period), bars)) {
            sources.push_back(
                entry(timeframe, *main_source + ", combined from the " + std::string(main_timeframe) + " bars", bars));
            continue;
        }
        auto own = series_source(db, symbol, timeframe);
        if (!own) return std::unexpected(own.error());
        sources.push_back(entry(timeframe, std::move(*own), bars));
    }
    return sources;
}

}  // namespace vostrel::bars
