#pragma once
// The registry of the accounts MetaTrader reports. An account is the triple
// platform, server and login; another triple of a known account is an alias;
// a triple whose login is already known under another server name waits as a
// pending entry until the trader says whether it is the same account.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "agents/accounts/trading_account.hpp"
#include "agents/history/history_store.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::accounts {

inline constexpr std::string_view kIncompleteReport =
    "the account's platform, server and login are all needed to tell it apart";

// What MetaTrader reports.
struct SeenAccount {
    std::string platform;
    std::string server;
    std::string login;
    std::string currency;
    std::string broker;
    friend bool operator==(const SeenAccount&, const SeenAccount&) = default;
};

// One row of `vostrel_account_pending`.
struct PendingAccount {
    std::int64_t id = 0;
    std::string platform;
    std::string server;
    std::string login;
    std::string currency;
    std::string broker;
    std::int64_t first_seen_ms = 0;
    std::int64_t last_seen_ms = 0;
    friend bool operator==(const PendingAccount&, const PendingAccount&) = default;
};

// A report that waits for the trader, with the accounts it may be.
struct PendingRegistration {
    PendingAccount pending;
    std::vector<TradingAccount> candidates;
};

// The account matched (directly or through an alias) or just added, or the
// pending entry.
using Registration = std::variant<TradingAccount, PendingRegistration>;

// Platform trimmed and upper-cased, currency likewise, the rest trimmed.
SeenAccount normalise_seen_account(const SeenAccount& seen);

// Locks the store for the whole call and works in one transaction: nothing
// of a failed registration survives.
Result<Registration> register_seen_account(history::HistoryStore& store, const SeenAccount& seen,
                                           std::int64_t now_ms);

// Inside the caller's transaction; the fields are stored as given and
// last_seen_ms = created_ms. The new id.
Result<std::int64_t> insert_trading_account(sql::Connection& db, const SeenAccount& seen, std::string_view origin,
                                            std::int64_t created_ms);

// The id and first_seen_ms of the triple's pending entry; a missing entry is an error.
Result<std::pair<std::int64_t, std::int64_t>> find_pending_account(sql::Connection& db, std::string_view platform,
                                                                   std::string_view server, std::string_view login);

// The accounts (never account 1, archived ones included) with the platform
// and login on any server, directly or through an alias; by created_ms, id.
Result<std::vector<TradingAccount>> same_login_accounts(sql::Connection& db, std::string_view platform,
                                                        std::string_view login);

// The pending entry's page form, its candidates last.
json::OrderedValue pending_json(const PendingAccount& pending, const std::vector<TradingAccount>& candidates);

}  // namespace vostrel::accounts
