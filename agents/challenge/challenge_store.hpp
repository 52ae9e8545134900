#pragma once
// Every challenge phase as one row of `challenges` in "history.db": started,
// rewritten on every change, ended, found by run, loaded back at start and
// listed for the Challenge page. Each operation holds the history store's
// lock from its first statement to its last.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/history/history_store.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/challenge/challenge_record.hpp"

namespace vostrel::challenge {

struct ChallengeRow {
    Challenge challenge;
    std::int64_t run_id = 0;
    bool active = false;
};

struct ChallengeSummary {
    std::int64_t id = 0;
    std::int64_t run_id = 0;
    std::uint32_t phase = 1;
    std::string name;
    std::string account;
    double start_balance = 0.0;
    std::int64_t start_ms = 0;
    std::string status;
    std::string reason;
    std::optional<std::int64_t> ended_ms;
    bool active = false;
    std::optional<double> balance;
    std::uint32_t trading_days = 0;
    friend bool operator==(const ChallengeSummary&, const ChallengeSummary&) = default;
};

// Ends and deactivates the active row, then inserts the new one as active.
// Without a run id the new row starts its own run. Returns the new row's id.
Result<std::int64_t> start_challenge(history::HistoryStore& store, const Challenge& challenge,
                                     std::optional<std::int64_t> run_id);

// Rewrites the row's rules, state, status, reason, end time and name, but
// only while the row is still the active one: a late save never reopens or
// rewrites an ended challenge. No row changed is still success.
Result<void> update_challenge(history::HistoryStore& store, const Challenge& challenge);

// The active row ends ("ended" at now_ms when still "active"); then no row is active.
Result<void> end_active_challenge(history::HistoryStore& store, std::int64_t now_ms);

Result<std::optional<std::int64_t>> challenge_run_id(history::HistoryStore& store, std::int64_t id);

// The newest active row, or nothing.
Result<std::optional<ChallengeRow>> load_active_challenge(history::HistoryStore& store);

// Up to `limit` rows, newest first; the first row that cannot be read fails the whole list.
Result<std::vector<ChallengeSummary>> list_challenge_history(history::HistoryStore& store, std::int32_t limit);

// One row of the 13 read columns. The documents fall back to their
// defaults; a column of the wrong type is an error.
Result<ChallengeRow> read_challenge_row(const sql::Row& row);

}  // namespace vostrel::challenge
