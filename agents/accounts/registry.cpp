#include "agents/accounts/registry.hpp"

#include <optional>

#include "agents/history/rows.hpp"
#include "core/sqlite_transaction.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::accounts {
namespace {

Result<std::int64_t> first_integer(const sql::Row& row) { return history::integer_column(row, 0); }

Result<std::optional<std::int64_t>> first_id(sql::Connection& db, std::string_view sql, const SeenAccount& seen) {
    return db.query_one(sql, first_integer, seen.platform, seen.server, seen.login);
}

Result<TradingAccount> read_back(sql::Connection& db, std::int64_t id, std::string_view what) {
    auto account = trading_account_from_row(db, id);
    if (!account) return std::unexpected(account.error());
    if (!*account) return fail(std::string(what));
    return std::move(**account);
}

Result<TradingAccount> update_matched(sql::Connection& db, std::int64_t id, const SeenAccount& seen,
                                      std::int64_t now_ms) {
    auto updated = db.execute(
        "UPDATE trading_accounts SET last_seen_ms = ?2, currency = CASE WHEN ?3 <> '' THEN ?3 ELSE currency END, "
        "broker = CASE WHEN ?4 <> '' THEN ?4 ELSE broker END WHERE id = ?1",
        id, now_ms, seen.currency, seen.broker);
    if (!updated) return std::unexpected(updated.error());
    return read_back(db, id, "the account just matched");
}

Result<PendingRegistration> queue_pending(sql::Connection& db, const SeenAccount& seen, std::int64_t now_ms,
                                          std::vector<TradingAccount> candidates) {
    auto upserted = db.execute(
        "INSERT INTO vostrel_account_pending (platform, server, login, currency, broker, first_seen_ms, "
        "last_seen_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) ON CONFLICT(platform, server, login) DO UPDATE SET "
        "last_seen_ms = ?6, currency = ?4, broker = ?5",
        seen.platform, seen.server, seen.login, seen.currency, seen.broker, now_ms);
    if (!upserted) return std::unexpected(upserted.error());
    auto found = find_pending_account(db, seen.platform, seen.server, seen.login);
    if (!found) return std::unexpected(found.error());
    PendingAccount pending{found->first, seen.platform, seen.server, seen.login,
                           seen.currency, seen.broker,  found->second, now_ms};
    return PendingRegistration{std::move(pending), std::move(candidates)};
}

Result<Registration> register_in(sql::Connection& db, const SeenAccount& seen, std::int64_t now_ms) {
    auto direct = db.query_one(
        "SELECT id FROM trading_accounts WHERE platform = ?1 AND server = ?2 AND login = ?3 AND id <> ?4",
        first_integer, seen.platform, seen.server, seen.login, kLegacyAccountId);
    if (!direct) return std::unexpected(direct.error());
    std::optional<std::int64_t> id = *direct;
    if (!id) {
        auto alias = first_id(db,
                              "SELECT account_id FROM vostrel_account_aliases WHERE platform = ?1 AND server = ?2 "
                              "AND login = ?3",
                              seen);
        if (!alias) return std::unexpected(alias.error());
        id = *alias;
    }
    if (id) {
        auto matched = update_matched(db, *id, seen, now_ms);
        if (!matched) return std::unexpected(matched.error());
        return Registration(std::move(*matched));
    }
    auto candidates = same_login_accounts(db, seen.platform, seen.login);
    if (!candidates) return std::unexpected(candidates.error());
    if (candidates->empty()) {
        auto added = insert_trading_account(db, seen, "bridge", now_ms);
        if (!added) return std::unexpected(added.error());
        auto account = read_back(db, *added, "the account just added");
        if (!account) return std::unexpected(account.error());
        return Registration(std::move(*account));
    }
    auto pending = queue_pending(db, seen, now_ms, std::move(*candidates));
    if (!pending) return std::unexpected(pending.error());
    return Registration(std::move(*pending));
}

}  // namespace

SeenAccount normalise_seen_account(const SeenAccount& seen) {
    return SeenAccount{text::to_upper(text::trim(seen.platform)), std::string(text::trim(seen.server)),
                       std::string(text::trim(seen.login)), text::to_upper(text::trim(seen.currency)),
                       std::string(text::trim(seen.broker))};
}

Result<Registration> register_seen_account(history::HistoryStore& store, const SeenAccount& reported,
                                           std::int64_t now_ms) {
    const SeenAccount seen = normalise_seen_account(reported);
    if (seen.server.empty() || seen.login.empty() || (seen.platform != "MT4" && seen.platform != "MT5")) {
        return fail(std::string(kIncompleteReport));
    }
    auto db = history::lock_history_db(store);
    auto transaction = sql::Transaction::begin(*db);
    if (!transaction) return std::unexpected(transaction.error());
    auto registration = register_in(*db, seen, now_ms);
    if (!registration) return registration;
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return registration;
}

Result<std::int64_t> insert_trading_account(sql::Connection& db, const SeenAccount& seen, std::string_view origin,
                                            std::int64_t created_ms) {
    auto inserted = db.execute(
        "INSERT INTO trading_accounts (platform, server, login, currency, broker, origin, created_ms, "
        "last_seen_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
        seen.platform, seen.server, seen.login, seen.currency, seen.broker, origin, created_ms);
    if (!inserted) return std::unexpected(inserted.error());
    return db.last_insert_rowid();
}

Result<std::pair<std::int64_t, std::int64_t>> find_pending_account(sql::Connection& db, std::string_view platform,
                                                                   std::string_view server, std::string_view login) {
    auto found = db.query_one(
        "SELECT id, first_seen_ms FROM vostrel_account_pending WHERE platform = ?1 AND server = ?2 AND login = ?3",
        [](const sql::Row& row) -> Result<std::pair<std::int64_t, std::int64_t>> {
            auto id = history::integer_column(row, 0);
            if (!id) return std::unexpected(id.error());
            auto first = history::integer_column(row, 1);
            if (!first) return std::unexpected(first.error());
            return std::pair{*id, *first};
        },
        platform, server, login);
    if (!found) return std::unexpected(found.error());
    if (!*found) return fail("Query returned no rows");
    return **found;
}

Result<std::vector<TradingAccount>> same_login_accounts(sql::Connection& db, std::string_view platform,
                                                        std::string_view login) {
    return select_trading_accounts(
        db,
        "WHERE id <> ?3 AND ((platform = ?1 AND login = ?2) OR id IN (SELECT account_id FROM "
        "vostrel_account_aliases WHERE platform = ?1 AND login = ?2)) ORDER BY created_ms, id",
        platform, login, kLegacyAccountId);
}

json::OrderedValue pending_json(const PendingAccount& pending, const std::vector<TradingAccount>& candidates) {
    json::OrderedValue out = json::OrderedValue::object();
    out["id"] = pending.id;
    out["platform"] = pending.platform;
    out["server"] = pending.server;
    out["login"] = pending.login;
    out["currency"] = pending.currency;
    out["broker"] = pending.broker;
    out["first_seen_ms"] = pending.first_seen_ms;
    out["last_seen_ms"] = pending.last_seen_ms;
    json::OrderedValue list = json::OrderedValue::array();
    for (const auto& account : candidates) list.push_back(account_json(account));
    out["candidates"] = std::move(list);
    return out;
}

}  // namespace vostrel::accounts
