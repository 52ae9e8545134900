#include "agents/challenge/challenge_store.hpp"

#include <algorithm>
#include <limits>

#include "agents/history/rows.hpp"
#include "core/clock.hpp"
#include "core/number_text.hpp"
#include "core/text_utf8.hpp"
#include "engine/challenge/challenge_documents.hpp"

namespace vostrel::challenge {
namespace {

constexpr std::string_view kColumns =
    "id, run_id, phase, name, account, start_balance, start_ms, rules, state, status, reason, ended_ms, active";

std::string column_name(const sql::Row& row, int column) { return std::string(row.column_name(column)); }

Result<std::string> text_column(const sql::Row& row, int column) {
    if (row.is_null(column)) return fail("The column \"" + column_name(row, column) + "\" is NULL where text belongs.");
    std::string text = row.text(column);
    if (!text::is_valid_utf8(text)) return fail("The column \"" + column_name(row, column) + "\" is not valid UTF-8 text.");
    return text;
}

Result<double> real_column(const sql::Row& row, int column) {
    if (row.is_null(column)) return fail("The column \"" + column_name(row, column) + "\" is NULL where a number belongs.");
    // INTEGER and REAL values read back as number text; a TEXT value does not.
    if (!parse_wire_decimal(row.text(column))) {
        return fail("The column \"" + column_name(row, column) + "\" does not hold a number.");
    }
    return row.real(column);
}

Result<void> end_active(sql::Connection& db, std::int64_t now_ms) {
    if (auto ended = db.execute("UPDATE challenges SET status = 'ended', ended_ms = ?1 WHERE active = 1 AND "
                                "status = 'active'",
                                now_ms);
        !ended) {
        return ended;
    }
    return db.execute("UPDATE challenges SET active = 0 WHERE active = 1");
}

}  // namespace

Result<std::int64_t> start_challenge(history::HistoryStore& store, const Challenge& challenge,
                                     std::optional<std::int64_t> run_id) {
    const std::int64_t now = time::now_ms();
    auto db = history::lock_history_db(store);
    if (auto ended = end_active(*db, now); !ended) return std::unexpected(ended.error());
    const std::string rules = write_rules_document(challenge.rules);
    const std::string state = write_state_document(challenge.state);
    auto inserted = db->execute(
        "INSERT INTO challenges (run_id, phase, name, account, start_balance, start_ms, rules, state, status, "
        "reason, ended_ms, active, created_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL, 1, ?11)",
        run_id.value_or(0), challenge.phase, challenge.name, challenge.account, challenge.start_balance,
        challenge.start_ms, rules, state, challenge.state.status, challenge.state.reason, now);
    if (!inserted) return std::unexpected(inserted.error());
    const std::int64_t id = db->last_insert_rowid();
    if (!run_id) {
        if (auto set = db->execute("UPDATE challenges SET run_id = ?1 WHERE id = ?1", id); !set) {
            return std::unexpected(set.error());
        }
    }
    return id;
}

Result<void> update_challenge(history::HistoryStore& store, const Challenge& challenge) {
    const std::string rules = write_rules_document(challenge.rules);
    const std::string state = write_state_document(challenge.state);
    auto db = history::lock_history_db(store);
    return db->execute(
        "UPDATE challenges SET rules = ?2, state = ?3, status = ?4, reason = ?5, ended_ms = ?6, name = ?7 "
        "WHERE id = ?1 AND active = 1",
        challenge.id, rules, state, challenge.state.status, challenge.state.reason, challenge.state.ended_ms,
        challenge.name);
}

Result<void> end_active_challenge(history::HistoryStore& store, std::int64_t now_ms) {
    auto db = history::lock_history_db(store);
    return end_active(*db, now_ms);
}

Result<std::optional<std::int64_t>> challenge_run_id(history::HistoryStore& store, std::int64_t id) {
    auto db = history::lock_history_db(store);
    return db->query_one("SELECT run_id FROM challenges WHERE id = ?1",
                         [](const sql::Row& row) { return history::integer_column(row, 0); }, id);
}

Result<std::optional<ChallengeRow>> load_active_challenge(history::HistoryStore& store) {
    auto db = history::lock_history_db(store);
    return db->query_one("SELECT " + std::string(kColumns) + " FROM challenges WHERE active = 1 ORDER BY id DESC LIMIT 1",
                         read_challenge_row);
}

Result<std::vector<ChallengeSummary>> list_challenge_history(history::HistoryStore& store, std::int32_t limit) {
    std::vector<ChallengeSummary> list;
    auto db = history::lock_history_db(store);
    auto done = db->query_all(
        "SELECT " + std::string(kColumns) + " FROM challenges ORDER BY id DESC LIMIT ?1",
        [&list](const sql::Row& row) -> Result<void> {
            auto read = read_challenge_row(row);
            if (!read) return std::unexpected(read.error());
            const Challenge& c = read->challenge;
            list.push_back(ChallengeSummary{
                c.id, read->run_id, c.phase, c.name, c.account, c.start_balance, c.start_ms, c.state.status,
                c.state.reason, c.state.ended_ms, read->active, c.state.balance,
                static_cast<std::uint32_t>(std::count_if(c.state.days.begin(), c.state.days.end(),
                                                         [](const ChallengeDay& d) { return d.traded; }))});
            return {};
        },
        limit);
    if (!done) return std::unexpected(done.error());
    return list;
}

Result<ChallengeRow> read_challenge_row(const sql::Row& row) {
    auto rules_text = text_column(row, 7);
    if (!rules_text) return std::unexpected(rules_text.error());
    auto state_text = text_column(row, 8);
    if (!state_text) return std::unexpected(state_text.error());
    ChallengeRow out;
    Challenge& c = out.challenge;
    c.state = read_state_document(*state_text);
    auto status = text_column(row, 9);
    if (!status) return std::unexpected(status.error());
    auto reason = text_column(row, 10);
    if (!reason) return std::unexpected(reason.error());
    auto ended = history::optional_integer_column(row, 11);
    if (!ended) return std::unexpected(ended.error());
    c.state.status = std::move(*status);
    c.state.reason = std::move(*reason);
    c.state.ended_ms = *ended;

    auto id = history::integer_column(row, 0);
    if (!id) return std::unexpected(id.error());
    auto phase = history::integer_column(row, 2);
    if (!phase) return std::unexpected(phase.error());
    if (*phase < 0 || *phase > std::numeric_limits<std::uint32_t>::max()) {
        return fail("The column \"phase\" holds a number out of range.");
    }
    auto name = text_column(row, 3);
    if (!name) return std::unexpected(name.error());
    auto account = text_column(row, 4);
    if (!account) return std::unexpected(account.error());
    auto start_balance = real_column(row, 5);
    if (!start_balance) return std::unexpected(start_balance.error());
    auto start_ms = history::integer_column(row, 6);
    if (!start_ms) return std::unexpected(start_ms.error());
    c.id = *id;
    c.phase = static_cast<std::uint32_t>(*phase);
    c.name = std::move(*name);
    c.account = std::move(*account);
    c.start_balance = *start_balance;
    c.start_ms = *start_ms;
    c.rules = read_rules_document(*rules_text);

    auto run_id = history::integer_column(row, 1);
    if (!run_id) return std::unexpected(run_id.error());
    auto active = history::integer_column(row, 12);
    if (!active) return std::unexpected(active.error());
    out.run_id = *run_id;
    out.active = *active != 0;
    return out;
}

}  // namespace vostrel::challenge
