#include "agents/intents/intent_store.hpp"

#include <array>
#include <cstdint>

#include "core/crypto.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/log.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::intents {
namespace {

constexpr std::string_view kOrdersTarget = "orders";

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

}  // namespace

std::string_view channel_text(Channel channel) {
    switch (channel) {
        case Channel::Manual: return "manual";
        case Channel::Rule: return "rule";
        case Channel::Ai: return "ai";
        case Channel::System: return "system";
    }
    return "manual";
}

std::string new_uuid_v4() {
    std::array<std::uint8_t, 16> bytes{};
    crypto::random_fill(bytes);
    bytes[6] = static_cast<std::uint8_t>(0x40 | (bytes[6] & 0x0f));
    bytes[8] = static_cast<std::uint8_t>(0x80 | (bytes[8] & 0x3f));
    const std::string hex = crypto::hex_encode(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::optional<std::string> parse_side(std::string_view text) {
    const std::string side = ascii_upper(text::trim(text));
    if (side == "BUY" || side == "SELL") return side;
    return std::nullopt;
}

std::string normalized_symbol(std::string_view text) { return text::to_upper(text::trim(text)); }

bool strat_intent_matches(const StratIntent& intent, std::string_view symbol, std::string_view side) {
    const auto parsed = parse_side(side);
    return parsed && *parsed == intent.side && normalized_symbol(intent.symbol) == normalized_symbol(symbol);
}

Result<std::string> strat_intent_prepare(sql::Connection& db, const IntentInput& input, std::int64_t now_ms) {
    const auto side = parse_side(input.side);
    if (!side) return fail("an entry is a BUY or a SELL");
    const std::string symbol = normalized_symbol(input.symbol);
    if (symbol.empty()) return fail("an entry needs a symbol");
    std::string id = new_uuid_v4();
    const std::string requested = json::write_tree(input.requested, json::Style::compact);
    auto inserted = db.execute(
        "INSERT INTO strat_intents (id, created_ms, account_id, channel, proposal_id, command_id, symbol, side, "
        "requested, ref_id, plan_id, none_planned, state, state_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 'prepared', ?2)",
        id, now_ms, input.account_id, channel_text(input.channel), input.proposal_id, input.command_id, symbol, *side,
        requested, input.ref_id, input.plan_id, input.none_planned);
    if (!inserted) return std::unexpected(inserted.error());
    return id;
}

Result<void> strat_intent_mark_submitted(sql::Connection& db, std::string_view intent_id, std::int64_t now_ms) {
    return db.execute("UPDATE strat_intents SET state = 'submitted', state_ms = ?2 WHERE id = ?1 AND state = 'prepared'",
                      intent_id, now_ms);
}

Result<StratIntent> map_strat_intent_row(const sql::Row& row) {
    if (row.column_count() != 16) return fail("an entry intent row needs its sixteen columns");
    StratIntent intent;
    intent.id = row.text(0);
    intent.created_ms = row.int64(1);
    intent.account_id = row.optional_int64(2);
    intent.channel = row.text(3);
    intent.proposal_id = row.optional_int64(4);
    intent.command_id = row.optional_text(5);
    intent.symbol = row.text(6);
    intent.side = row.text(7);
    auto requested = json::parse_json(row.text(8));
    intent.requested = requested ? std::move(*requested) : json::Value(nullptr);
    intent.ref_id = row.optional_int64(9);
    intent.plan_id = row.optional_int64(10);
    intent.none_planned = row.int64(11) != 0;
    intent.state = row.text(12);
    intent.ticket = row.optional_int64(13);
    intent.state_ms = row.int64(14);
    intent.detail = row.text(15);
    return intent;
}

Result<std::optional<StratIntent>> strat_intent_from_row(sql::Connection& db, std::string_view intent_id) {
    return db.query_one("SELECT " + std::string(kIntentColumns) + " FROM strat_intents WHERE id = ?1",
                        map_strat_intent_row, intent_id);
}

std::optional<std::int64_t> strat_intents_mark_interrupted(history::HistoryStore& store, std::int64_t now_ms) {
    auto db = history::lock_history_db(store);
    auto marked = db->execute(
        "UPDATE strat_intents SET state = 'unknown', state_ms = ?1, detail = 'The app stopped before the outcome "
        "was known. Check MetaTrader for an order with comment vq-' || COALESCE(command_id, '?') || '.' "
        "WHERE state IN ('prepared', 'submitted')",
        now_ms);
    if (!marked) {
        log::warn(kOrdersTarget, "the entry intents left in flight couldn't be marked unknown: {}",
                  marked.error().message);
        return std::nullopt;
    }
    return db->changes();
}

}  // namespace vostrel::intents
