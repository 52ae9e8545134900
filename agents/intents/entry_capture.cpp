#include "agents/intents/entry_capture.hpp"

#include "core/json_writer.hpp"
#include "core/text_unicode.hpp"
#include "engine/bridge/refusal.hpp"

namespace vostrel::intents {
namespace {

struct ExistingEntry {
    std::int64_t id = 0;
    bool blank = false;
};

}  // namespace

Result<std::optional<std::string>> account_platform(sql::Connection& db, std::int64_t account_id) {
    return db.query_one("SELECT platform FROM trading_accounts WHERE id = ?1",
                        [](const sql::Row& row) { return row.text(0); }, account_id);
}

std::string_view position_namespace(std::string_view platform) {
    return bridge::platform_text(text::trim(platform)) == "MT5" ? "mt5_position" : "mt4_ticket";
}

std::string_view capture_state_for(const StratIntent& intent) {
    if (intent.ref_id || intent.plan_id) return "captured";
    if (intent.none_planned) return "none_planned";
    return "not_recorded";
}

Result<std::optional<std::int64_t>> strat_entry_capture(sql::Connection& db, const StratIntent& intent,
                                                        std::int64_t ticket, std::string_view captured_state,
                                                        const std::optional<json::Value>& evidence,
                                                        std::int64_t now_ms) {
    using Found = std::optional<std::int64_t>;
    if (!intent.account_id || ticket <= 0) return Found{};
    auto platform = account_platform(db, *intent.account_id);
    if (!platform) return std::unexpected(platform.error());
    if (!*platform) return Found{};
    const std::string_view ns = position_namespace(**platform);

    auto held = db.query_one("SELECT id FROM strat_entries WHERE intent_id = ?1",
                             [](const sql::Row& row) { return row.int64(0); }, intent.id);
    if (!held) return std::unexpected(held.error());
    if (*held) return *held;

    std::optional<std::string> evidence_text;
    if (evidence) evidence_text = json::write_tree(*evidence, json::Style::compact);

    auto existing = db.query_one(
        "SELECT id, captured_state = 'not_recorded' AND intent_id IS NULL AND captured_ref_id IS NULL "
        "AND captured_plan_id IS NULL AND evidence IS NULL "
        "FROM strat_entries WHERE account_id = ?1 AND ns = ?2 AND open_ticket = ?3",
        [](const sql::Row& row) { return ExistingEntry{row.int64(0), row.int64(1) != 0}; }, *intent.account_id, ns,
        ticket);
    if (!existing) return std::unexpected(existing.error());

    if (!*existing) {
        auto inserted = db.execute(
            "INSERT INTO strat_entries (account_id, ns, open_ticket, opened_ms, intent_id, proposal_id, channel, "
            "captured_ref_id, captured_plan_id, captured_state, evidence, created_ms) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?4)",
            *intent.account_id, ns, ticket, now_ms, intent.id, intent.proposal_id, intent.channel, intent.ref_id,
            intent.plan_id, captured_state, evidence_text);
        if (!inserted) return std::unexpected(inserted.error());
        return db.last_insert_rowid();
    }
    if ((*existing)->blank) {
        auto completed = db.execute(
            "UPDATE strat_entries SET intent_id = ?2, proposal_id = ?3, channel = ?4, captured_ref_id = ?5, "
            "captured_plan_id = ?6, captured_state = ?7, evidence = ?8 WHERE id = ?1",
            (*existing)->id, intent.id, intent.proposal_id, intent.channel, intent.ref_id, intent.plan_id,
            captured_state, evidence_text);
        if (!completed) return std::unexpected(completed.error());
    }
    return (*existing)->id;
}

}  // namespace vostrel::intents
