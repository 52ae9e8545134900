#pragma once
// Brings a symbol's bars from the connected MetaTrader terminal into the bar
// store: pages of at most 500 bars, newest first, each written as it
// arrives, until the terminal has no more, the store already held the rest,
// or enough came. The answer says what was fetched, what the store now
// holds, what MetaTrader says it has, and why the history is short.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/bars/bar_store.hpp"
#include "agents/history/history_store.hpp"
#include "core/result.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::bars {

inline constexpr std::uint64_t kMaxBarsPerFetch = 50000;
inline constexpr std::uint64_t kBarsPerPage = 500;
// Source label of the BARS commands in the engine's command list.
inline constexpr std::string_view kToolsSource = "tools";

struct BarFetch {
    std::string symbol;     // trimmed
    std::string timeframe;  // as the caller passed it
    std::uint64_t fetched = 0;
    std::uint64_t cached = 0;
    std::optional<std::uint64_t> available;  // the last readable TOTAL
    std::string first;                       // oldest stored bar, "" without bars
    std::string last;                        // newest stored bar
    std::optional<std::string> note;
    friend bool operator==(const BarFetch&, const BarFetch&) = default;
};

// (bars fetched so far, bars wanted), after each written page.
using FetchProgress = std::function<void(std::uint64_t fetched, std::uint64_t wanted)>;

// The road to the Expert Advisor: whether it is online, and one BARS
// request answered by its reply (OK or ERR) or the engine's failure text.
struct BarRequests {
    std::function<bool()> ea_online;
    std::function<Result<bridge::Ack>(const bridge::request::Bars&)> request;
};

// Through the engine's request path, under the source label "tools".
BarRequests engine_bar_requests(engine::Engine& engine);

// A reply row as a bar: TIME, OPEN, HIGH, LOW and CLOSE required; an
// unreadable or missing VOLUME is 0.
std::optional<Bar> bar_from_reply_row(const bridge::ReplyFields& row);

struct ReplyBars {
    std::vector<Bar> bars;
    std::uint32_t digits = 0;  // most decimals of any CLOSE text
};
ReplyBars bars_from_reply_rows(const std::vector<bridge::ReplyFields>& rows);

// Waits for each page; never holds the store's lock while waiting.
Result<BarFetch> fetch_bars(const BarRequests& requests, history::HistoryStore& store, std::string_view symbol,
                            std::string_view timeframe, const FetchProgress& progress, std::uint64_t wanted);
Result<BarFetch> fetch_bars(engine::Engine& engine, history::HistoryStore& store, std::string_view symbol,
                            std::string_view timeframe, const FetchProgress& progress, std::uint64_t wanted);

}  // namespace vostrel::bars
