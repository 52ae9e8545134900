#pragma once
// The order log as the trader reads it: the newest commands, the ones whose
// outcome was never learned, and marking one of those as looked at. Each
// runs under the engine's database lock for its one statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "engine/core/command_rows.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::app {

inline constexpr std::uint32_t kRecentCommandsDefault = 50;
inline constexpr std::int64_t kUnresolvedCommandsLimit = 50;

// A command that needs the trader's review.
struct UnresolvedCommand {
    std::string id;
    std::string source;
    std::string wire;
    std::string action;  // the wire line's first "|" token
    std::string target;  // its second token; empty when there is none
    std::string kind;    // "outcome_unknown" or "never_sent_restart"
    std::string state;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> dispatched_at;
    std::optional<std::string> note;  // the ack
    friend bool operator==(const UnresolvedCommand&, const UnresolvedCommand&) = default;
};

// Newest first (created_at, then id, both descending), at most `limit`.
// A database failure reads "database error: ...".
Result<std::vector<engine::CommandRow>> recent_commands(engine::Engine& engine, std::uint32_t limit);

// The commands needing review, newest first, at most 50.
Result<std::vector<UnresolvedCommand>> unresolved_commands(engine::Engine& engine);

// Stamps `reviewed_at` with the engine's clock while the command still needs
// review; true when a row changed.
Result<bool> review_unresolved_command(engine::Engine& engine, std::string_view id);

// The answers' JSON forms.
nlohmann::ordered_json command_row_json(const engine::CommandRow& row);
nlohmann::ordered_json unresolved_command_json(const UnresolvedCommand& command);

}  // namespace vostrel::app
