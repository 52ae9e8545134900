#include "agents/history/upgrade_checks.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "agents/history/counted.hpp"
#include "agents/history/rows.hpp"

namespace vostrel::history {
namespace {

// The journal tables keyed by a closed trade.
constexpr std::array<std::string_view, 7> kJournalTables = {
    "journal_entries",      "journal_entry_tags",      "journal_images",        "journal_trade_playbooks",
    "journal_rule_answers", "trade_category_values",   "trade_review_progress",
};

// The tables the account upgrade extends with an account or rebuilds.
constexpr std::array<std::string_view, 11> kAccountTables = {
    "managed_trades",      "trade_rule_trades",           "pretrade_checks",     "trade_fills",
    "proposals",           "trading_days",                "trading_day_plans",   "trading_day_notes",
    "trading_day_reviews", "trading_day_category_values", "memory",
};

struct RadarTable {
    std::string_view name;
    std::string_view key_expression;
};

constexpr std::array<RadarTable, 2> kRadarTables = {{
    {"radar_scans", "setup_id + revision_id + account_id + started_ms"},
    {"radar_candidates", "setup_id + revision_id + account_id + bar_secs + review_rev"},
}};

constexpr std::string_view kFkViolations = "SELECT COUNT(*) FROM pragma_foreign_key_check";

Error abort_error(std::string message) { return Error(std::string(kUpgradeAbortCode), std::move(message)); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string render(const std::vector<NamedCount>& list) {
    std::vector<std::string> entries;
    for (const auto& entry : list) entries.push_back(fmt::format("(\"{}\", {})", entry.name, entry.count));
    return "[" + join(entries, ", ") + "]";
}

Result<NamedCount> count_rows(sql::Connection& db, std::string_view table) {
    auto n = query_i64(db, fmt::format("SELECT COUNT(*) FROM {}", table));
    if (!n) return std::unexpected(n.error());
    return NamedCount{std::string(table), *n};
}

class AccountUpgradeHooks final : public StepHooks {
public:
    Result<void> before(sql::Connection& db) override {
        auto counts = rekey_counts(db, false);
        if (!counts) return std::unexpected(counts.error());
        before_ = std::move(*counts);
        return {};
    }
    Result<void> after(sql::Connection& db) override { return finish_account_upgrade(db, before_); }

private:
    RekeyCounts before_;
};

class RadarUpgradeHooks final : public StepHooks {
public:
    Result<void> before(sql::Connection& db) override {
        auto counts = radar_upgrade_counts(db);
        if (!counts) return std::unexpected(counts.error());
        before_ = std::move(*counts);
        return {};
    }
    Result<void> after(sql::Connection& db) override { return check_radar_upgrade(db, before_); }

private:
    RadarCounts before_;
};

}  // namespace

Result<RekeyCounts> rekey_counts(sql::Connection& db, bool script_ran) {
    RekeyCounts counts;
    auto add_rows = [&](std::string_view table) -> Result<void> {
        auto n = count_rows(db, table);
        if (!n) return std::unexpected(n.error());
        counts.rows.push_back(std::move(*n));
        return {};
    };
    if (auto r = add_rows("closed_trades"); !r) return std::unexpected(r.error());
    for (const auto table : kJournalTables) {
        if (auto r = add_rows(table); !r) return std::unexpected(r.error());
    }
    for (const auto table : kAccountTables) {
        if (auto r = add_rows(table); !r) return std::unexpected(r.error());
    }

    auto net = query_i64(db,
                         "SELECT CAST(ROUND(COALESCE(SUM(profit + swap + commission), 0) * 100) AS INTEGER) "
                         "FROM closed_trades");
    if (!net) return std::unexpected(net.error());
    counts.net_cents = *net;

    const std::string_view column = script_ran ? "trade_id" : "ticket";
    const std::string_view key = script_ran ? "id" : "ticket";
    for (const auto table : kJournalTables) {
        auto n = query_i64(db, fmt::format("SELECT COUNT(*) FROM {} WHERE {} NOT IN (SELECT {} FROM closed_trades)",
                                           table, column, key));
        if (!n) return std::unexpected(n.error());
        counts.orphans.push_back({std::string(table), *n});
    }

    auto days = query_i64(db, "SELECT COALESCE(SUM(id), 0) FROM trading_days");
    if (!days) return std::unexpected(days.error());
    counts.day_ids = *days;

    auto violations = query_i64(db, kFkViolations);
    if (!violations) return std::unexpected(violations.error());
    counts.fk_violations = *violations;
    return counts;
}

std::string render(const RekeyCounts& counts) {
    return fmt::format("RekeyCounts {{ rows: {}, net_cents: {}, orphans: {}, day_ids: {}, fk_violations: {} }}",
                       render(counts.rows), counts.net_cents, render(counts.orphans), counts.day_ids,
                       counts.fk_violations);
}

Result<RadarCounts> radar_upgrade_counts(sql::Connection& db) {
    RadarCounts counts;
    for (const auto& table : kRadarTables) {
        RadarTableCounts entry{.name = std::string(table.name)};
        auto rows = query_i64(db, fmt::format("SELECT COUNT(*) FROM {}", table.name));
        if (!rows) return std::unexpected(rows.error());
        auto ids = query_i64(db, fmt::format("SELECT COALESCE(SUM(id), 0) FROM {}", table.name));
        if (!ids) return std::unexpected(ids.error());
        auto keys = query_i64(db, fmt::format("SELECT COALESCE(SUM({}), 0) FROM {}", table.key_expression, table.name));
        if (!keys) return std::unexpected(keys.error());
        entry.rows = *rows;
        entry.id_sum = *ids;
        entry.key_sum = *keys;
        counts.tables.push_back(std::move(entry));
    }
    auto violations = query_i64(db, kFkViolations);
    if (!violations) return std::unexpected(violations.error());
    counts.fk_violations = *violations;
    return counts;
}

std::string render(const std::vector<RadarTableCounts>& tables) {
    std::vector<std::string> entries;
    for (const auto& t : tables) {
        entries.push_back(fmt::format("(\"{}\", {}, {}, {})", t.name, t.rows, t.id_sum, t.key_sum));
    }
    return "[" + join(entries, ", ") + "]";
}

Result<void> finish_account_upgrade(sql::Connection& db, const RekeyCounts& before) {
    auto after = rekey_counts(db, true);
    if (!after) return std::unexpected(after.error());

    std::vector<std::string> problems;
    if (*after != before) {
        problems.push_back(fmt::format("counts or totals changed ({} \u2192 {})", render(before), render(*after)));
    }
    auto changed = query_i64(db,
                             "SELECT COUNT(*) FROM closed_trades t JOIN closed_trades_v43 o ON o.ticket = t.id "
                             "WHERE t.ext_id <> o.ticket OR t.account_id <> 1 OR t.close_ms <> o.close_ms "
                             "OR t.symbol <> o.symbol");
    if (!changed) return std::unexpected(changed.error());
    if (*changed > 0) problems.push_back(counted(*changed, "trade", "trades") + " changed identity");

    if (!problems.empty()) {
        return std::unexpected(abort_error("the account upgrade's check failed: " + join(problems, "; ")));
    }
    return db.exec("DROP TABLE closed_trades_v43;");
}

Result<void> check_radar_upgrade(sql::Connection& db, const RadarCounts& before) {
    auto after = radar_upgrade_counts(db);
    if (!after) return std::unexpected(after.error());

    std::vector<std::string> problems;
    if (after->tables != before.tables) {
        problems.push_back(
            fmt::format("rows changed ({} \u2192 {})", render(before.tables), render(after->tables)));
    }
    // Fewer broken references than before are fine; only new ones count.
    if (after->fk_violations > before.fk_violations) {
        problems.push_back(
            counted(after->fk_violations - before.fk_violations, "more broken reference", "more broken references"));
    }
    if (!problems.empty()) {
        return std::unexpected(abort_error("the Radar upgrade's check failed: " + join(problems, "; ")));
    }
    return {};
}

std::unique_ptr<StepHooks> account_upgrade_hooks() { return std::make_unique<AccountUpgradeHooks>(); }

std::unique_ptr<StepHooks> radar_upgrade_hooks() { return std::make_unique<RadarUpgradeHooks>(); }

}  // namespace vostrel::history
