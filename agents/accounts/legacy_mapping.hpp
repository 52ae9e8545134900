#pragma once
// Carrying out an earlier-history assignment in one transaction, with a
// row-by-row record of what each moved row was before; moving it back as far
// as nothing changed those rows since; the log of assignments; and the
// trader's hiding of the prompt to assign.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/accounts/legacy_plan.hpp"
#include "agents/history/history_store.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace vostrel::accounts {

// One entry of the assignment log as the page receives it.
struct MappingRow {
    std::int64_t id = 0;
    std::int64_t created_ms = 0;
    std::int64_t account_id = 0;
    std::string label;  // "" when the account no longer exists
    std::string mode;
    std::string ext_kind;
    std::int64_t trades = 0;
    std::int64_t days = 0;
    std::int64_t live_rows = 0;
    std::optional<std::int64_t> reverted_ms;
    std::string note;
};

struct RevertOutcome {
    std::int64_t trades = 0;
    std::int64_t days = 0;
    std::int64_t live_rows = 0;
    std::vector<std::string> kept;  // what stayed, in the order it arose
};

// Newest first. The lock is held for the query only; labels are read after.
Result<std::vector<MappingRow>> account_mappings_list(history::HistoryStore& store);
json::OrderedValue mapping_row_json(const MappingRow& row);

Result<MappingRow> apply_legacy_mapping(history::HistoryStore& store, std::int64_t account_id, MappingMode mode,
                                        std::int64_t now_ms);
Result<RevertOutcome> revert_legacy_mapping(history::HistoryStore& store, std::int64_t mapping_id,
                                            std::int64_t now_ms);
json::OrderedValue revert_outcome_json(const RevertOutcome& outcome);

// "1" when dismissed, "0" when shown again; a failed write is dropped.
void dismiss_legacy_mapping(history::HistoryStore& store, bool dismissed);

}  // namespace vostrel::accounts
