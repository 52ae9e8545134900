#include "agents/accounts/legacy_mapping.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "agents/accounts/trading_account.hpp"
#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "core/log.hpp"
#include "core/sqlite_transaction.hpp"

namespace vostrel::accounts {
namespace {

using Json = json::OrderedValue;
constexpr std::string_view kJournal = "journal";

Result<void> insert_item(sql::Connection& db, std::int64_t mapping_id, std::string_view table, std::int64_t row_id,
                         std::optional<std::string> prev_ext_kind) {
    return db.execute(
        "INSERT INTO account_mapping_items (mapping_id, tbl, row_id, prev_account_id, prev_ext_kind) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        mapping_id, table, row_id, kLegacyAccountId, prev_ext_kind);
}

Result<std::int64_t> apply_plan(sql::Connection& db, const LegacyMappingPlan& plan, std::int64_t now_ms) {
    auto logged = db.execute(
        "INSERT INTO account_mappings (created_ms, account_id, mode, ext_kind, trades, days, live_rows) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        now_ms, plan.account_id, mapping_mode_word(plan.mode), plan.ext_kind,
        static_cast<std::int64_t>(plan.trade_ids.size()), static_cast<std::int64_t>(plan.days_move.size()),
        static_cast<std::int64_t>(plan.live_rows.size()));
    if (!logged) return std::unexpected(logged.error());
    const std::int64_t mapping_id = db.last_insert_rowid();
    for (const std::int64_t trade_id : plan.trade_ids) {
        auto kind = db.query_one("SELECT ext_kind FROM closed_trades WHERE id = ?1",
                                 [](const sql::Row& row) { return row.text(0); }, trade_id);
        if (!kind) return std::unexpected(kind.error());
        auto moved = db.execute("UPDATE closed_trades SET account_id = ?2, ext_kind = ?3 WHERE id = ?1 AND account_id = ?4",
                                trade_id, plan.account_id, plan.ext_kind, kLegacyAccountId);
        if (!moved) return std::unexpected(moved.error());
        if (auto item = insert_item(db, mapping_id, "closed_trades", trade_id, *kind); !item) {
            return std::unexpected(item.error());
        }
    }
    for (const auto& day : plan.days_move) {
        auto moved = db.execute("UPDATE trading_days SET account_id = ?2 WHERE id = ?1 AND account_id = ?3", day.id,
                                plan.account_id, kLegacyAccountId);
        if (!moved) return std::unexpected(moved.error());
        if (auto item = insert_item(db, mapping_id, "trading_days", day.id, std::nullopt); !item) {
            return std::unexpected(item.error());
        }
    }
    for (const auto& row : plan.live_rows) {
        auto moved =
            db.execute(fmt::format("UPDATE {} SET account_id = ?2 WHERE rowid = ?1", row.table), row.rowid, plan.account_id);
        if (!moved) return std::unexpected(moved.error());
        if (auto item = insert_item(db, mapping_id, row.table, row.rowid, std::nullopt); !item) {
            return std::unexpected(item.error());
        }
    }
    return mapping_id;
}

struct Item {
    std::string table;
    std::int64_t row_id = 0;
    std::int64_t prev = kLegacyAccountId;
    std::optional<std::string> prev_ext_kind;
};

struct Assignment {
    std::int64_t account_id = 0;
    std::string ext_kind;
    std::optional<std::int64_t> reverted_ms;
};

Result<void> revert_trade(sql::Connection& db, const Assignment& assignment, const Item& item, RevertOutcome& outcome) {
    auto moved = db.execute(
        "UPDATE closed_trades SET account_id = ?2, ext_kind = ?3 WHERE id = ?1 AND account_id = ?4 AND ext_kind = ?5",
        item.row_id, item.prev, item.prev_ext_kind.value_or("legacy"), assignment.account_id, assignment.ext_kind);
    if (!moved) return moved;
    if (db.changes() == 1) {
        ++outcome.trades;
    } else {
        outcome.kept.push_back(fmt::format("trade {} was changed since and stays where it is", item.row_id));
    }
    return {};
}

Result<void> revert_day(sql::Connection& db, const Assignment& assignment, const Item& item, RevertOutcome& outcome) {
    struct Day {
        std::int64_t account_id;
        std::string login, day;
    };
    auto day = db.query_one("SELECT account_id, legacy_login, day FROM trading_days WHERE id = ?1",
                            [](const sql::Row& row) { return Day{row.int64(0), row.text(1), row.text(2)}; },
                            item.row_id);
    if (!day) return std::unexpected(day.error());
    if (!*day) return {};
    if ((*day)->account_id != assignment.account_id) {
        outcome.kept.push_back(fmt::format("the day {} was moved since and stays where it is", (*day)->day));
        return {};
    }
    auto again = db.query_one(
        "SELECT 1 FROM trading_days WHERE account_id = ?1 AND legacy_login = ?2 AND day = ?3 AND id <> ?4",
        [](const sql::Row& row) { return row.int64(0); }, item.prev, (*day)->login, (*day)->day, item.row_id);
    if (!again) return std::unexpected(again.error());
    if (*again) {
        outcome.kept.push_back(fmt::format(
            "the day {} stays with the account: earlier history has a record of that day again", (*day)->day));
        return {};
    }
    auto moved = db.execute("UPDATE trading_days SET account_id = ?2 WHERE id = ?1", item.row_id, item.prev);
    if (!moved) return moved;
    ++outcome.days;
    return {};
}

Result<RevertOutcome> revert_in(sql::Connection& db, std::int64_t mapping_id, std::int64_t now_ms) {
    auto assignment = db.query_one(
        "SELECT account_id, ext_kind, reverted_ms FROM account_mappings WHERE id = ?1",
        [](const sql::Row& row) { return Assignment{row.int64(0), row.text(1), row.optional_int64(2)}; },
        mapping_id);
    if (!assignment) return std::unexpected(assignment.error());
    if (!*assignment) return fail("no such assignment");
    if ((*assignment)->reverted_ms) return fail("this assignment was already moved back");
    std::vector<Item> items;
    auto read = db.query_all(
        "SELECT tbl, row_id, prev_account_id, prev_ext_kind FROM account_mapping_items WHERE mapping_id = ?1",
        [&items](const sql::Row& row) {
            items.push_back({row.text(0), row.int64(1), row.optional_int64(2).value_or(kLegacyAccountId),
                             row.optional_text(3)});
        },
        mapping_id);
    if (!read) return std::unexpected(read.error());
    RevertOutcome outcome;
    for (const auto& item : items) {
        Result<void> done;
        if (item.table == "closed_trades") {
            done = revert_trade(db, **assignment, item, outcome);
        } else if (item.table == "trading_days") {
            done = revert_day(db, **assignment, item, outcome);
        } else if (std::find(std::begin(kLiveTicketTables), std::end(kLiveTicketTables), item.table) !=
                   std::end(kLiveTicketTables)) {
            done = db.execute(fmt::format("UPDATE {} SET account_id = ?2 WHERE rowid = ?1 AND account_id = ?3",
                                          item.table),
                              item.row_id, item.prev, (*assignment)->account_id);
            if (done) outcome.live_rows += db.changes();
        }
        if (!done) return std::unexpected(done.error());
    }
    std::string note;
    for (const auto& kept : outcome.kept) note += (note.empty() ? "" : "; ") + kept;
    auto closed = db.execute("UPDATE account_mappings SET reverted_ms = ?2, note = ?3 WHERE id = ?1", mapping_id,
                             now_ms, note);
    if (!closed) return std::unexpected(closed.error());
    return outcome;
}

// Every assignment, newest first, or only the one with `only_id`. The lock
// is held for the query only; labels are read after.
Result<std::vector<MappingRow>> mapping_rows(history::HistoryStore& store, std::optional<std::int64_t> only_id) {
    std::vector<MappingRow> rows;
    {
        auto db = history::lock_history_db(store);
        auto read = db->query_all(
            "SELECT id, created_ms, account_id, mode, ext_kind, trades, days, live_rows, reverted_ms, note "
            "FROM account_mappings WHERE ?1 IS NULL OR id = ?1 ORDER BY id DESC",
            [&rows](const sql::Row& row) {
                rows.push_back({row.int64(0), row.int64(1), row.int64(2), "", row.text(3), row.text(4), row.int64(5),
                                row.int64(6), row.int64(7), row.optional_int64(8), row.text(9)});
            },
            only_id);
        if (!read) return std::unexpected(read.error());
    }
    for (auto& row : rows) {
        if (auto account = load_trading_account(store, row.account_id)) row.label = account_display_label(*account);
    }
    return rows;
}

}  // namespace

Result<std::vector<MappingRow>> account_mappings_list(history::HistoryStore& store) {
    return mapping_rows(store, std::nullopt);
}

json::OrderedValue mapping_row_json(const MappingRow& row) {
    Json out = Json::object();
    out["id"] = row.id;
    out["created_ms"] = row.created_ms;
    out["account_id"] = row.account_id;
    out["label"] = row.label;
    out["mode"] = row.mode;
    out["ext_kind"] = row.ext_kind;
    out["trades"] = row.trades;
    out["days"] = row.days;
    out["live_rows"] = row.live_rows;
    out["reverted_ms"] = row.reverted_ms ? Json(*row.reverted_ms) : Json();
    out["note"] = row.note;
    return out;
}

Result<MappingRow> apply_legacy_mapping(history::HistoryStore& store, std::int64_t account_id, MappingMode mode,
                                        std::int64_t now_ms) {
    std::int64_t mapping_id = 0;
    {
        auto db = history::lock_history_db(store);
        auto transaction = sql::Transaction::begin(*db);
        if (!transaction) return std::unexpected(transaction.error());
        auto plan = build_legacy_plan(*db, account_id, mode);
        if (!plan) return std::unexpected(plan.error());
        if (plan->trade_ids.empty() && plan->days_move.empty()) return fail("there is nothing to assign");
        auto applied = apply_plan(*db, *plan, now_ms);
        if (!applied) return std::unexpected(applied.error());
        if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
        mapping_id = *applied;
    }
    auto rows = mapping_rows(store, mapping_id);
    if (!rows || rows->empty()) return fail("the assignment was not recorded");
    MappingRow& row = rows->front();
    log::info(kJournal, "earlier history: {} trade(s) and {} day(s) assigned to {} ({})", row.trades, row.days,
              row.label, row.mode);
    return std::move(row);
}

Result<RevertOutcome> revert_legacy_mapping(history::HistoryStore& store, std::int64_t mapping_id,
                                            std::int64_t now_ms) {
    RevertOutcome outcome;
    {
        auto db = history::lock_history_db(store);
        auto transaction = sql::Transaction::begin(*db);
        if (!transaction) return std::unexpected(transaction.error());
        auto reverted = revert_in(*db, mapping_id, now_ms);
        if (!reverted) return std::unexpected(reverted.error());
        if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
        outcome = std::move(*reverted);
    }
    log::info(kJournal, "earlier history: assignment {} moved back ({} trade(s), {} day(s))", mapping_id,
              outcome.trades, outcome.days);
    return outcome;
}

json::OrderedValue revert_outcome_json(const RevertOutcome& outcome) {
    Json out = Json::object();
    out["trades"] = outcome.trades;
    out["days"] = outcome.days;
    out["live_rows"] = outcome.live_rows;
    out["kept"] = outcome.kept;
    return out;
}

void dismiss_legacy_mapping(history::HistoryStore& store, bool dismissed) {
    history::app_kv_set(store, history::kv_key::legacy_mapping_dismissed, dismissed ? "1" : "0");
}

}  // namespace vostrel::accounts
