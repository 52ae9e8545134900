#pragma once
// The plan of assigning earlier history (account 1) to one real account:
// which earlier trades, trading days and live-ticket rows would move, which
// trades are left out and why, and which days stay behind and why. It only
// reads; the apply carries out the same plan in its own transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/history/history_store.hpp"
#include "core/json_schema.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::accounts {

// confirmed: only trades the account's own MetaTrader or statement
// reported; remaining: every earlier trade that nothing contradicts.
enum class MappingMode { confirmed, remaining };

std::optional<MappingMode> parse_mapping_mode(std::string_view word);
std::string_view mapping_mode_word(MappingMode mode);

// "mt5_close" for "mt5" in any letter case, otherwise "mt4_ticket".
std::string_view ext_kind_for_platform(std::string_view platform);

// "ticket #" followed by digits at the start of a proposal's result text.
std::optional<std::int64_t> ticket_from_result_text(std::string_view text);

// The five tables whose rows carry a ticket and an account, in plan order.
inline constexpr std::string_view kLiveTicketTables[] = {"managed_trades", "trade_rule_trades", "pretrade_checks",
                                                        "trade_fills", "proposals"};

struct SkippedTrade {
    std::int64_t trade_id = 0;
    std::int64_t ticket = 0;
    std::string symbol;
    std::int64_t close_ms = 0;
    std::string reason;
};

struct DayMove {
    std::int64_t id = 0;
    std::string day;
};

struct DayStay {
    std::string day;
    std::string login;
    std::string reason;
};

struct LiveRow {
    std::string_view table;  // one of kLiveTicketTables
    std::int64_t rowid = 0;
};

struct LegacyMappingPlan {
    std::int64_t account_id = 0;
    std::string label;
    MappingMode mode = MappingMode::confirmed;
    std::string ext_kind;
    std::vector<std::int64_t> trade_ids;  // in close order
    double net = 0.0;                     // to the cent
    std::optional<std::int64_t> first_close_ms;
    std::optional<std::int64_t> last_close_ms;
    std::vector<SkippedTrade> skipped;
    std::vector<DayMove> days_move;
    std::vector<DayStay> days_stay;
    std::vector<LiveRow> live_rows;
};

// On a connection the caller holds (inside its transaction for an apply).
// The refusals are sentences; a storage failure keeps the store's text.
Result<LegacyMappingPlan> build_legacy_plan(sql::Connection& db, std::int64_t account_id, MappingMode mode);

json::OrderedValue legacy_plan_json(const LegacyMappingPlan& plan);

// Holds the store lock for the whole plan.
Result<json::OrderedValue> legacy_mapping_plan(history::HistoryStore& store, std::int64_t account_id,
                                               MappingMode mode);

}  // namespace vostrel::accounts

namespace vostrel::json {

// The mode as the pages send it: "confirmed" or "remaining".
template <>
struct Codec<accounts::MappingMode> {
    static ReadResult<accounts::MappingMode> read(TextReader& reader);
    static ReadResult<accounts::MappingMode> from_value(const Value& value);
    static void write(Writer& writer, const accounts::MappingMode& mode);
    static OrderedValue to_value(const accounts::MappingMode& mode) {
        return OrderedValue(accounts::mapping_mode_word(mode));
    }
};

}  // namespace vostrel::json
