#pragma once
// The reply lines of the commands that only read: account figures, position
// lists, quotes, snapshots with their risk measurements, bars, history,
// the symbol list and tick lines. Keys are the ones the engine, the journal
// and the data pages read from a MetaTrader terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/wire_request.hpp"
#include "tools/ea-sim/market.hpp"
#include "tools/ea-sim/reply_line.hpp"
#include "tools/ea-sim/sim_account.hpp"

namespace vostrel::ea_sim {

// What the Expert Advisor reports it can do: it measures risk to stops and
// sends history with position and deal numbers.
inline constexpr std::string_view kCapabilities = "RISK1,HIST2";

struct ReportContext {
    const Market& market;
    const SimAccount& account;
    std::int64_t now_ms = 0;
    std::string req_id;
    int count_offset = 0;  // added to declared position counts (the count-mismatch fault)
};

// "%Y.%m.%d %H:%M:%S" on the broker's clock.
std::string broker_time_text(std::int64_t unix_ms);

ReplyLine account_reply(const ReportContext& context);
ReplyLine positions_reply(const ReportContext& context, bridge::PositionFilter filter,
                          const std::optional<std::string>& symbol);
ReplyLine quote_reply(const ReportContext& context, const SymbolSpec& spec);
ReplyLine snapshot_reply(const ReportContext& context, const SymbolSpec& spec, const bridge::SnapshotProbe& probe);
ReplyLine bars_reply(const ReportContext& context, const SymbolSpec& spec, std::string_view timeframe,
                     std::int64_t timeframe_s, std::uint32_t count, std::uint32_t shift, std::uint64_t seed);
ReplyLine history_reply(const ReportContext& context, std::uint32_t days, const std::optional<std::string>& symbol);
ReplyLine symbols_reply(const ReportContext& context, std::uint32_t start, std::uint32_t count);
// An unsolicited line: no REQ_ID, kind TICK.
std::string tick_line(const ReportContext& context, const SymbolSpec& spec);

}  // namespace vostrel::ea_sim
