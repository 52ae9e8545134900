#include "agents/intents/intent_outcome.hpp"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "agents/intents/entry_capture.hpp"
#include "agents/intents/intent_store.hpp"
#include "core/sqlite_transaction.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::intents {
namespace {

using engine::EngineError;

IntentOutcome outcome_of_error(const EngineError& error) {
    switch (error.kind()) {
        case EngineError::Kind::Blocked:
            return outcome::Refused{fmt::format("blocked before sending: {}", error.detail())};
        case EngineError::Kind::Offline: return outcome::Refused{"not sent: the EA is offline"};
        case EngineError::Kind::Expired: return outcome::Refused{"not sent: the EA didn't pick it up in time"};
        case EngineError::Kind::AccountChanged:
            return outcome::Refused{
                "AccountChanged: the MetaTrader account changed before it was picked up; never sent"};
        case EngineError::Kind::NoAck:
            return outcome::Unknown{
                fmt::format("no answer from MetaTrader after it took the order (comment vq-{})", error.detail())};
        case EngineError::Kind::Database:
            return outcome::Unknown{
                fmt::format("the order log failed ({}); the outcome isn't known", error.detail())};
        case EngineError::Kind::Abandoned:
            // The wait ended with the program; whether the order went is not known.
            return outcome::Unknown{fmt::format(
                "The app stopped before the outcome was known. Check MetaTrader for an order with comment vq-{}.",
                error.detail())};
    }
    return outcome::Unknown{error.text()};
}

std::optional<std::int64_t> positive_whole_number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

std::string field_or_empty(const bridge::Ack& reply, std::string_view key) {
    const auto found = reply.fields.find(key);
    return found == reply.fields.end() ? std::string() : found->second;
}

IntentOutcome outcome_of_reply(const bridge::Ack& reply) {
    if (reply.is_err) {
        const std::string text = fmt::format("MetaTrader refused it: {} {}", reply.kind, reply.detail.value_or(""));
        return outcome::Refused{std::string(text::trim(text))};
    }
    if (field_or_empty(reply, "FILL_STATE") == "PLACED") {
        return outcome::Unknown{
            fmt::format("MetaTrader accepted the order (#{}) but hadn't filled it yet; check whether it filled",
                        field_or_empty(reply, "TICKET"))};
    }
    if (const auto ticket = positive_whole_number(field_or_empty(reply, "TICKET"))) return outcome::Filled{*ticket};
    return outcome::Unknown{"MetaTrader answered OK without a ticket"};
}

}  // namespace

IntentOutcome intent_outcome_of(const engine::EngineResult<bridge::Ack>& submitted) {
    return submitted ? outcome_of_reply(*submitted) : outcome_of_error(submitted.error());
}

std::string outcome_text(const IntentOutcome& outcome) {
    return std::visit(
        [](const auto& o) -> std::string {
            using O = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<O, outcome::Filled>) {
                return fmt::format("Filled ({})", o.ticket);
            } else if constexpr (std::is_same_v<O, outcome::Refused>) {
                return fmt::format("Refused (\"{}\")", o.detail);
            } else {
                return fmt::format("Unknown (\"{}\")", o.detail);
            }
        },
        outcome);
}

Result<void> record_intent_outcome(sql::Connection& db, std::string_view intent_id, const IntentOutcome& outcome,
                                   std::int64_t now_ms) {
    auto transaction = sql::Transaction::begin(db);
    if (!transaction) return std::unexpected(transaction.error());
    if (const auto* filled = std::get_if<outcome::Filled>(&outcome)) {
        auto updated = db.execute(
            "UPDATE strat_intents SET state = 'filled', ticket = ?2, state_ms = ?3, detail = '' "
            "WHERE id = ?1 AND state IN ('prepared', 'submitted')",
            intent_id, filled->ticket, now_ms);
        if (!updated) return std::unexpected(updated.error());
        if (db.changes() == 1) {
            auto intent = strat_intent_from_row(db, intent_id);
            if (!intent) return std::unexpected(intent.error());
            if (*intent) {
                auto captured = strat_entry_capture(db, **intent, filled->ticket, capture_state_for(**intent),
                                                    std::nullopt, now_ms);
                if (!captured) return std::unexpected(captured.error());
            }
        }
    } else {
        const bool refused = std::holds_alternative<outcome::Refused>(outcome);
        const std::string& detail = refused ? std::get<outcome::Refused>(outcome).detail
                                            : std::get<outcome::Unknown>(outcome).detail;
        auto updated = db.execute(
            "UPDATE strat_intents SET state = ?4, state_ms = ?3, detail = ?2 "
            "WHERE id = ?1 AND state IN ('prepared', 'submitted')",
            intent_id, detail, now_ms, refused ? "refused" : "unknown");
        if (!updated) return std::unexpected(updated.error());
    }
    return transaction->commit();
}

}  // namespace vostrel::intents
