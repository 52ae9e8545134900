#include "agents/accounts/account_edits.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "agents/accounts/registry.hpp"
#include "core/log.hpp"
#include "core/sqlite_transaction.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::accounts {
namespace {

constexpr std::string_view kJournal = "journal";
constexpr std::string_view kNoSuchAccount = "no such trading account";

template <class Value>
Result<TradingAccount> update_column(history::HistoryStore& store, std::int64_t id, std::string_view sql,
                                     const Value& value) {
    {
        auto db = history::lock_history_db(store);
        if (auto updated = db->execute(sql, id, value); !updated) return std::unexpected(updated.error());
    }
    auto account = load_trading_account(store, id);
    if (!account) return fail(std::string(kNoSuchAccount));
    return std::move(*account);
}

Result<std::optional<SeenAccount>> pending_row(sql::Connection& db, std::int64_t pending_id) {
    return db.query_one(
        "SELECT platform, server, login, currency, broker FROM vostrel_account_pending WHERE id = ?1",
        [](const sql::Row& row) {
            return SeenAccount{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)};
        },
        pending_id);
}

// The alias of the entry's triple for `same_as`. An alias that already
// names another account keeps it, so the trader's choice would not hold.
Result<void> record_alias(sql::Connection& db, const SeenAccount& entry, std::int64_t same_as, std::int64_t now_ms) {
    auto inserted = db.execute(
        "INSERT OR IGNORE INTO vostrel_account_aliases (account_id, platform, server, login, created_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        same_as, entry.platform, entry.server, entry.login, now_ms);
    if (!inserted) return inserted;
    if (db.changes() > 0) return {};
    auto owner = db.query_one(
        "SELECT account_id FROM vostrel_account_aliases WHERE platform = ?1 AND server = ?2 AND login = ?3",
        [](const sql::Row& row) { return row.int64(0); }, entry.platform, entry.server, entry.login);
    if (!owner) return std::unexpected(owner.error());
    if (!*owner || **owner == same_as) return {};
    auto other = trading_account_from_row(db, **owner);
    if (!other) return std::unexpected(other.error());
    const std::string label =
        *other ? account_display_label(**other) : fmt::format("account {}", **owner);
    return fail(fmt::format("{} on {} is already recorded as the same account as {}; nothing was changed",
                            entry.login, entry.server, label));
}

}  // namespace

Result<TradingAccount> load_editable_account(history::HistoryStore& store, std::int64_t id) {
    auto account = load_trading_account(store, id);
    if (!account) return fail(std::string(kNoSuchAccount));
    if (account->id == kLegacyAccountId) {
        return fail("Earlier history isn't an account: assign its trades to one instead");
    }
    return std::move(*account);
}

Result<TradingAccount> rename_trading_account(history::HistoryStore& store, std::int64_t id, std::string_view name) {
    if (auto editable = load_editable_account(store, id); !editable) return editable;
    const std::string trimmed(text::trim(name));
    if (text::count_code_points(trimmed) > kMaxAccountNameChars) {
        return fail("an account name can be up to 60 characters");
    }
    return update_column(store, id, "UPDATE trading_accounts SET name = ?2 WHERE id = ?1", trimmed);
}

Result<TradingAccount> set_trading_account_kind(history::HistoryStore& store, std::int64_t id, std::string_view kind) {
    if (auto editable = load_editable_account(store, id); !editable) return editable;
    constexpr std::string_view kinds[] = {"", "demo", "live", "prop"};
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) {
        return fail("an account is demo, live or prop");
    }
    return update_column(store, id, "UPDATE trading_accounts SET kind = ?2 WHERE id = ?1", std::string(kind));
}

Result<TradingAccount> archive_trading_account(history::HistoryStore& store, std::int64_t id, bool archived,
                                               std::int64_t now_ms) {
    if (auto editable = load_editable_account(store, id); !editable) return editable;
    const std::optional<std::int64_t> stamp = archived ? std::optional(now_ms) : std::nullopt;
    return update_column(store, id, "UPDATE trading_accounts SET archived_ms = ?2 WHERE id = ?1", stamp);
}

Result<TradingAccount> resolve_pending_account(history::HistoryStore& store, std::int64_t pending_id,
                                               std::optional<std::int64_t> same_as, std::int64_t now_ms) {
    auto db = history::lock_history_db(store);
    auto transaction = sql::Transaction::begin(*db);
    if (!transaction) return std::unexpected(transaction.error());
    auto entry = pending_row(*db, pending_id);
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return fail("that decision was already made");

    std::int64_t result_id = 0;
    if (!same_as) {
        auto added = insert_trading_account(*db, **entry, "bridge", now_ms);
        if (!added) return std::unexpected(added.error());
        result_id = *added;
    } else {
        auto candidates = same_login_accounts(*db, (*entry)->platform, (*entry)->login);
        if (!candidates) return std::unexpected(candidates.error());
        const bool candidate = std::any_of(candidates->begin(), candidates->end(),
                                           [&](const TradingAccount& account) { return account.id == *same_as; });
        if (!candidate) return fail("only an account with the same platform and login can be the same account");
        if (auto alias = record_alias(*db, **entry, *same_as, now_ms); !alias) return std::unexpected(alias.error());
        auto seen = db->execute("UPDATE trading_accounts SET last_seen_ms = ?2 WHERE id = ?1", *same_as, now_ms);
        if (!seen) return std::unexpected(seen.error());
        result_id = *same_as;
    }
    if (auto removed = db->execute("DELETE FROM vostrel_account_pending WHERE id = ?1", pending_id); !removed) {
        return std::unexpected(removed.error());
    }
    auto account = trading_account_from_row(*db, result_id);
    if (!account) return std::unexpected(account.error());
    if (!*account) return fail("the account just chosen");
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    log::info(kJournal, "trading account {} on {}: {}", (*account)->login, (*account)->server,
              same_as ? "recorded as the same account" : "added as its own account");
    return std::move(**account);
}

}  // namespace vostrel::accounts
