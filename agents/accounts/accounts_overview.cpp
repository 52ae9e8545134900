#include "agents/accounts/accounts_overview.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agents/accounts/active_account.hpp"
#include "agents/accounts/legacy_mapping.hpp"
#include "agents/accounts/registry.hpp"
#include "agents/accounts/trading_account.hpp"
#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"

namespace vostrel::accounts {
namespace {

using Json = json::OrderedValue;

Json optional_int(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(); }

// (account id, count) rows of `sql` as a map; empty when the query fails.
std::map<std::int64_t, std::int64_t> count_by_account(history::HistoryStore& store, std::string_view sql) {
    std::map<std::int64_t, std::int64_t> counts;
    auto db = history::lock_history_db(store);
    auto read = db->query_all(sql, [&counts](const sql::Row& row) { counts[row.int64(0)] = row.int64(1); });
    if (!read) return {};
    return counts;
}

Json aliases_of(history::HistoryStore& store, std::int64_t account_id) {
    Json list = Json::array();
    auto db = history::lock_history_db(store);
    auto read = db->query_all(
        "SELECT id, platform, server, login, created_ms FROM vostrel_account_aliases WHERE account_id = ?1 "
        "ORDER BY id",
        [&list](const sql::Row& row) {
            Json alias = Json::object();
            alias["id"] = row.int64(0);
            alias["platform"] = row.text(1);
            alias["server"] = row.text(2);
            alias["login"] = row.text(3);
            alias["created_ms"] = row.int64(4);
            list.push_back(std::move(alias));
        },
        account_id);
    return read ? list : Json::array();
}

Json account_entries(history::HistoryStore& store, const std::optional<Active>& active) {
    const auto trades = trade_counts_by_account(store);
    const auto days = count_by_account(store, "SELECT account_id, COUNT(*) FROM trading_days GROUP BY account_id");
    const auto count_of = [](const std::map<std::int64_t, std::int64_t>& counts, std::int64_t id) {
        const auto it = counts.find(id);
        return it == counts.end() ? std::int64_t{0} : it->second;
    };
    Json list = Json::array();
    for (const auto& account : trading_accounts_list(store)) {
        Json entry = account_json(account);
        entry["label"] = account_display_label(account);
        entry["trades"] = count_of(trades, account.id);
        entry["days"] = count_of(days, account.id);
        entry["aliases"] = aliases_of(store, account.id);
        entry["active"] = active && active->id == account.id;
        list.push_back(std::move(entry));
    }
    return list;
}

std::optional<Json> pending_entries(history::HistoryStore& store) {
    auto db = history::lock_history_db(store);
    std::vector<PendingAccount> rows;
    auto read = db->query_all(
        "SELECT id, platform, server, login, currency, broker, first_seen_ms, last_seen_ms FROM "
        "vostrel_account_pending ORDER BY last_seen_ms DESC",
        [&rows](const sql::Row& row) {
            rows.push_back(PendingAccount{row.int64(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                          row.text(5), row.int64(6), row.int64(7)});
        });
    if (!read) return std::nullopt;
    Json list = Json::array();
    for (const auto& pending : rows) {
        auto candidates = same_login_accounts(*db, pending.platform, pending.login);
        if (!candidates) return std::nullopt;
        list.push_back(pending_json(pending, *candidates));
    }
    return list;
}

Json evidence_tallies(history::HistoryStore& store) {
    struct Tally {
        std::int64_t account_id, matched, mismatched;
    };
    std::vector<Tally> tallies;
    {
        auto db = history::lock_history_db(store);
        auto read = db->query_all(
            "SELECT e.account_id, COALESCE(SUM(e.fields_match = 1), 0), COALESCE(SUM(e.fields_match = 0), 0) "
            "FROM legacy_evidence e JOIN closed_trades t ON t.id = e.trade_id "
            "WHERE t.account_id = ?1 AND t.status = 'active' GROUP BY e.account_id ORDER BY e.account_id",
            [&tallies](const sql::Row& row) { tallies.push_back({row.int64(0), row.int64(1), row.int64(2)}); },
            kLegacyAccountId);
        if (!read) return Json::array();
    }
    Json list = Json::array();
    for (const auto& tally : tallies) {
        const auto account = load_trading_account(store, tally.account_id);
        Json entry = Json::object();
        entry["account_id"] = tally.account_id;
        entry["label"] = account ? account_display_label(*account) : std::string();
        entry["matched"] = tally.matched;
        entry["mismatched"] = tally.mismatched;
        list.push_back(std::move(entry));
    }
    return list;
}

Json legacy_summary(history::HistoryStore& store) {
    Json legacy = Json::object();
    {
        auto db = history::lock_history_db(store);
        struct Figures {
            std::int64_t trades = 0;
            std::optional<std::int64_t> first, last;
        };
        auto figures = db->query_one(
            "SELECT COUNT(*), MIN(close_ms), MAX(close_ms) FROM closed_trades WHERE account_id = ?1 AND status = "
            "'active'",
            [](const sql::Row& row) { return Figures{row.int64(0), row.optional_int64(1), row.optional_int64(2)}; },
            kLegacyAccountId);
        const Figures read = figures && *figures ? **figures : Figures{};
        legacy["trades"] = read.trades;
        auto days = db->query_one("SELECT COUNT(*) FROM trading_days WHERE account_id = ?1",
                                  [](const sql::Row& row) { return row.int64(0); }, kLegacyAccountId);
        legacy["days"] = days && *days ? **days : 0;
        legacy["first_close_ms"] = optional_int(read.first);
        legacy["last_close_ms"] = optional_int(read.last);
    }
    legacy["evidence"] = evidence_tallies(store);
    legacy["dismissed"] = history::app_kv_get(store, history::kv_key::legacy_mapping_dismissed) == "1";
    Json mappings = Json::array();
    if (auto rows = account_mappings_list(store)) {
        for (const auto& row : *rows) mappings.push_back(mapping_row_json(row));
    }
    legacy["mappings"] = std::move(mappings);
    return legacy;
}

}  // namespace

std::map<std::int64_t, std::int64_t> trade_counts_by_account(history::HistoryStore& store) {
    return count_by_account(
        store, "SELECT account_id, COUNT(*) FROM closed_trades WHERE status = 'active' GROUP BY account_id");
}

json::OrderedValue accounts_overview(history::HistoryStore& store) {
    const auto active = active_account_id(store);
    Json overview = Json::object();
    overview["accounts"] = account_entries(store, active);
    if (active) {
        Json record = Json::object();
        record["id"] = active->id;
        record["login"] = active->login;
        record["at_ms"] = active->at_ms;
        overview["active"] = std::move(record);
    } else {
        overview["active"] = nullptr;
    }
    overview["pending"] = pending_entries(store).value_or(Json::array());
    overview["legacy"] = legacy_summary(store);
    return overview;
}

}  // namespace vostrel::accounts
