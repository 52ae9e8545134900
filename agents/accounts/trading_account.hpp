#pragma once
// One trading account as the system uses it, read from `trading_accounts`,
// with its display label, its page form and the account facts MetaTrader
// last reported for it. Account 1 is the earlier history: what was recorded
// before accounts were told apart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agents/history/history_store.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::accounts {

inline constexpr std::int64_t kLegacyAccountId = 1;

// Every reader selects the columns in this order.
inline constexpr std::string_view kAccountColumns =
    "id, platform, server, login, currency, broker, name, kind, origin, created_ms, last_seen_ms, archived_ms, "
    "currency_note";

struct TradingAccount {
    std::int64_t id = 0;
    std::string platform;
    std::string server;
    std::string login;
    std::string currency;
    std::string broker;
    std::string name;
    std::string kind;
    std::string origin;
    std::int64_t created_ms = 0;
    std::optional<std::int64_t> last_seen_ms;
    std::optional<std::int64_t> archived_ms;
    std::string currency_note;
    friend bool operator==(const TradingAccount&, const TradingAccount&) = default;
};

// "SELECT <kAccountColumns> FROM trading_accounts <tail>".
std::string select_account_sql(std::string_view tail);

// A row selected with kAccountColumns; a column of the wrong type is an error.
Result<TradingAccount> trading_account_row(const sql::Row& row);

// Every account the query (`tail` after the select) gives, in its order; the
// first bad row fails the whole list.
template <class... Args>
Result<std::vector<TradingAccount>> select_trading_accounts(sql::Connection& db, std::string_view tail,
                                                            const Args&... args) {
    std::vector<TradingAccount> list;
    auto read = db.query_all(
        select_account_sql(tail),
        [&list](const sql::Row& row) -> Result<void> {
            auto account = trading_account_row(row);
            if (!account) return std::unexpected(account.error());
            list.push_back(std::move(*account));
            return {};
        },
        args...);
    if (!read) return std::unexpected(read.error());
    return list;
}

// On a connection the caller holds. Nothing when there is no such row.
Result<std::optional<TradingAccount>> trading_account_from_row(sql::Connection& db, std::int64_t id);

// Locks the store for the read; a storage failure reads as absent.
std::optional<TradingAccount> load_trading_account(history::HistoryStore& store, std::int64_t id);

// Account 1 first, then by created_ms, then by id; empty when the read fails.
std::vector<TradingAccount> trading_accounts_list(history::HistoryStore& store);

// The trimmed name; without one "platform login" trimmed, then " · server"
// when the server is not empty.
std::string account_display_label(const TradingAccount& account);

// The thirteen keys in column order, the two optional times null when absent.
json::OrderedValue account_json(const TradingAccount& account);

// The facts MetaTrader (or a statement) last reported for an account, kept
// as JSON in `trading_accounts.info`.
struct AccountInfo {
    std::string account;
    std::string broker;
    std::string server;
    std::string currency;
    std::int64_t seen_ms = 0;
    std::optional<double> balance;
    friend bool operator==(const AccountInfo&, const AccountInfo&) = default;
};

// Unknown keys are skipped; a missing or mistyped required key, or text
// that is not one object, makes the whole value unreadable.
std::optional<AccountInfo> parse_account_info(std::string_view text);
std::string account_info_text(const AccountInfo& info);

// Absent for no row, a NULL or unreadable value, or a storage failure.
std::optional<AccountInfo> account_info_by_id(history::HistoryStore& store, std::int64_t id);

// The stored currency trimmed and upper-cased, else the reported one, else "".
std::string account_currency(history::HistoryStore& store, const TradingAccount& account);

}  // namespace vostrel::accounts
