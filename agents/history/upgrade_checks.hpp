#pragma once
// The two table rebuilds that prove they lost nothing: the account upgrade
// (step 44) and the Radar upgrade (step 61) count rows and sums before their
// script and after it, and fail their step when the pictures differ.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "agents/history/migrate.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// Reason code of a failed check: SQLite's own code for an abort.
inline constexpr std::string_view kUpgradeAbortCode = "ABORT";

struct NamedCount {
    std::string name;
    std::int64_t count = 0;
    friend bool operator==(const NamedCount&, const NamedCount&) = default;
};

// What the account upgrade must not change.
struct RekeyCounts {
    std::vector<NamedCount> rows;     // closed trades, journal and the account-bearing tables
    std::int64_t net_cents = 0;       // profit + swap + commission of the closed trades, in cents
    std::vector<NamedCount> orphans;  // journal rows whose trade key matches no closed trade
    std::int64_t day_ids = 0;         // sum of trading_days.id
    std::int64_t fk_violations = 0;
    friend bool operator==(const RekeyCounts&, const RekeyCounts&) = default;
};

// `script_ran`: the journal is keyed by `trade_id` -> closed_trades.id after
// step 44's script and by `ticket` -> closed_trades.ticket before it.
Result<RekeyCounts> rekey_counts(sql::Connection& db, bool script_ran);

// "RekeyCounts { rows: [("closed_trades", 3), ...], net_cents: 1250, ... }".
std::string render(const RekeyCounts& counts);

struct RadarTableCounts {
    std::string name;
    std::int64_t rows = 0;
    std::int64_t id_sum = 0;
    std::int64_t key_sum = 0;
    friend bool operator==(const RadarTableCounts&, const RadarTableCounts&) = default;
};

struct RadarCounts {
    std::vector<RadarTableCounts> tables;  // radar_scans, radar_candidates
    std::int64_t fk_violations = 0;
};

Result<RadarCounts> radar_upgrade_counts(sql::Connection& db);

// "[("radar_scans", 2, 3, 4100), ("radar_candidates", 0, 0, 0)]".
std::string render(const std::vector<RadarTableCounts>& tables);

// After the script: compares with `before`, checks that no trade changed its
// identity, and drops the old table closed_trades_v43 when all is well.
Result<void> finish_account_upgrade(sql::Connection& db, const RekeyCounts& before);
// After the script: the row pictures must match and no reference may break.
Result<void> check_radar_upgrade(sql::Connection& db, const RadarCounts& before);

std::unique_ptr<StepHooks> account_upgrade_hooks();
std::unique_ptr<StepHooks> radar_upgrade_hooks();

}  // namespace vostrel::history
