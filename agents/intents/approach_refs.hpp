#pragma once
// Whether a saved strategy reference still points at something that exists
// and still says what it said when it was picked. Reads the history store
// only, with the lock held by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::intents {

// The reason code of a choice that is no longer what the trader saw.
inline constexpr std::string_view kApproachStale = "APPROACH_STALE";

// "APPROACH_STALE: {text}" as the sentence, with the code beside it.
Error approach_stale(std::string_view text);

// The columns of a `strat_refs` row that decide whether it is current.
struct StrategyRefRow {
    std::int64_t id = 0;
    std::string kind;
    std::string source_id;
    std::string version_id;
    std::string snapshot_hash;
};

struct PlanRow {
    std::int64_t id = 0;
    std::string symbol;
    std::string side;
    std::int64_t created_ms = 0;
};

Result<std::optional<StrategyRefRow>> strategy_ref_row(sql::Connection& db, std::int64_t ref_id);
Result<std::optional<PlanRow>> plan_row(sql::Connection& db, std::int64_t plan_id);

// The snapshot hash a playbook version would get now: SHA-256 of the
// canonical text (keys sorted, compact) of the version and its checklist.
// Also the playbook id, as the reference's source id. Fails with
// "APPROACH_STALE: that playbook version no longer exists" when it is gone.
struct PlaybookVersionRef {
    std::string source_id;
    std::string snapshot_hash;
};
Result<PlaybookVersionRef> playbook_version_ref(sql::Connection& db, std::int64_t version_id);

// Success, or the APPROACH_STALE sentence (store errors keep their own text).
Result<void> check_ref_current(sql::Connection& db, const StrategyRefRow& ref);

}  // namespace vostrel::intents
