#pragma once
// What the engine's answer to an order means for its entry intent, and
// recording it: filled with a ticket (the position's entry is captured in
// the same transaction), refused or unknown with a sentence.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine_error.hpp"

namespace vostrel::intents {

namespace outcome {
struct Filled {
    std::int64_t ticket = 0;  // at least 1
    friend bool operator==(const Filled&, const Filled&) = default;
};
struct Refused {
    std::string detail;
    friend bool operator==(const Refused&, const Refused&) = default;
};
struct Unknown {
    std::string detail;
    friend bool operator==(const Unknown&, const Unknown&) = default;
};
}  // namespace outcome

using IntentOutcome = std::variant<outcome::Filled, outcome::Refused, outcome::Unknown>;

// Never fails: every engine answer has an outcome.
IntentOutcome intent_outcome_of(const engine::EngineResult<bridge::Ack>& submitted);

// "Filled (123)", "Refused (\"...\")", "Unknown (\"...\")" for the log.
std::string outcome_text(const IntentOutcome& outcome);

// Moves a prepared or submitted intent to its outcome in one transaction;
// an intent already settled is left as it is and the call succeeds. On any
// failure nothing of the transaction stays.
Result<void> record_intent_outcome(sql::Connection& db, std::string_view intent_id, const IntentOutcome& outcome,
                                   std::int64_t now_ms);

}  // namespace vostrel::intents
