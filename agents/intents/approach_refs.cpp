#include "agents/intents/approach_refs.hpp"

#include <fmt/format.h>

#include "core/crypto.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"
#include "core/number_text.hpp"

namespace vostrel::intents {
namespace {

Result<void> stale(std::string_view text) { return std::unexpected(approach_stale(text)); }

}  // namespace

Error approach_stale(std::string_view text) {
    return Error(std::string(kApproachStale), fmt::format("{}: {}", kApproachStale, text));
}

Result<std::optional<StrategyRefRow>> strategy_ref_row(sql::Connection& db, std::int64_t ref_id) {
    return db.query_one(
        "SELECT id, kind, source_id, version_id, snapshot_hash FROM strat_refs WHERE id = ?1",
        [](const sql::Row& row) {
            return StrategyRefRow{row.int64(0), row.text(1), row.text(2), row.text(3), row.text(4)};
        },
        ref_id);
}

Result<std::optional<PlanRow>> plan_row(sql::Connection& db, std::int64_t plan_id) {
    return db.query_one(
        "SELECT id, symbol, side, created_ms FROM strat_plans WHERE id = ?1",
        [](const sql::Row& row) { return PlanRow{row.int64(0), row.text(1), row.text(2), row.int64(3)}; }, plan_id);
}

Result<PlaybookVersionRef> playbook_version_ref(sql::Connection& db, std::int64_t version_id) {
    auto version = db.query_one(
        "SELECT playbook_id, version, name, description, rationale, market_context FROM playbook_versions "
        "WHERE id = ?1",
        [](const sql::Row& row) {
            json::Value snapshot = json::Value::object();
            snapshot["playbook_id"] = row.int64(0);
            snapshot["version"] = row.int64(1);
            snapshot["name"] = row.text(2);
            snapshot["description"] = row.text(3);
            snapshot["rationale"] = row.text(4);
            snapshot["market_context"] = row.text(5);
            return snapshot;
        },
        version_id);
    if (!version) return std::unexpected(version.error());
    if (!*version) return std::unexpected(approach_stale("that playbook version no longer exists"));
    json::Value snapshot = std::move(**version);
    json::Value rules = json::Value::array();
    auto read = db.query_all(
        "SELECT id, grp, position, text, required FROM playbook_rules WHERE version_id = ?1 ORDER BY position, id",
        [&rules](const sql::Row& row) {
            json::Value rule = json::Value::object();
            rule["id"] = row.int64(0);
            rule["group"] = row.text(1);
            rule["position"] = row.int64(2);
            rule["text"] = row.text(3);
            rule["required"] = row.int64(4) != 0;
            rules.push_back(std::move(rule));
        },
        version_id);
    if (!read) return std::unexpected(read.error());
    snapshot["rules"] = std::move(rules);
    const std::string canonical = json::write_tree(snapshot, json::Style::compact);
    return PlaybookVersionRef{std::to_string(snapshot["playbook_id"].get<std::int64_t>()),
                              crypto::hex_encode(crypto::sha256(canonical))};
}

Result<void> check_ref_current(sql::Connection& db, const StrategyRefRow& ref) {
    if (ref.kind == "rule") {
        const auto rule_id = parse_wire_integer(ref.source_id);
        const auto version_row = parse_wire_integer(ref.version_id);
        if (!rule_id || !version_row) return stale("the rule version is unreadable");
        auto version = db.query_one("SELECT version FROM rule_versions WHERE id = ?1 AND rule_id = ?2",
                                    [](const sql::Row& row) { return row.int64(0); }, *version_row, *rule_id);
        if (!version) return std::unexpected(version.error());
        if (!*version) return stale("that rule version no longer exists");
        return {};
    }
    if (ref.kind == "playbook") {
        const auto version_row = parse_wire_integer(ref.version_id);
        if (!version_row) return stale("the playbook version is unreadable");
        auto built = playbook_version_ref(db, *version_row);
        if (!built) return std::unexpected(built.error());
        if (built->source_id != ref.source_id || built->snapshot_hash != ref.snapshot_hash) {
            return stale("that playbook version's wording changed since you picked it");
        }
        return {};
    }
    if (ref.kind == "plan") {
        const auto plan_id = parse_wire_integer(ref.version_id);
        if (!plan_id) return stale("the plan is unreadable");
        auto plan = plan_row(db, *plan_id);
        if (!plan) return std::unexpected(plan.error());
        if (!*plan) return stale("that plan no longer exists");
        return {};
    }
    if (ref.kind == "system") {
        if (ref.source_id == "trend_desk") return {};
        return stale("that code desk is unknown");
    }
    return stale("unknown kind");
}

}  // namespace vostrel::intents
