#include "engine/monitor/emergency.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log.hpp"
#include "engine/monitor/risk_event.hpp"

namespace vostrel::engine {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 6> kPhaseNames{"requested",       "closing",       "partially_closed",
                                                      "outcome_unknown", "verified_flat", "resolved"};

std::string_view trigger_name(EmergencyTrigger trigger) {
    return trigger == EmergencyTrigger::Challenge ? "challenge" : "daily_loss";
}

Json position_json(const OpenPosition& position) {
    Json json;
    json["ticket"] = position.ticket;
    json["symbol"] = position.symbol;
    json["side"] = position.side;
    json["lots"] = std::isfinite(position.lots) ? Json(position.lots) : Json(nullptr);
    return json;
}

template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Strict readers of one key: a missing key or a wrong type fails.
class RecordReader {
public:
    explicit RecordReader(const Json& object) : object_(object) {}

    Result<const Json*> required(std::string_view key) const {
        const auto found = object_.find(key);
        if (found == object_.end()) return fail(fmt::format("`{}` is missing", key));
        return &*found;
    }
    // Nothing when missing or null.
    const Json* optional(std::string_view key) const {
        const auto found = object_.find(key);
        return found == object_.end() || found->is_null() ? nullptr : &*found;
    }

private:
    const Json& object_;
};

Result<std::string> text_of(const Json* value, std::string_view key) {
    if (!value->is_string()) return fail(fmt::format("`{}` must be text", key));
    return value->get<std::string>();
}

Result<std::int64_t> int_of(const Json* value, std::string_view key) {
    if (!value->is_number_integer()) return fail(fmt::format("`{}` must be a whole number", key));
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
        return fail(fmt::format("`{}` is too large", key));
    }
    return value->get<std::int64_t>();
}

Result<std::uint32_t> count_of(const Json* value, std::string_view key) {
    auto number = int_of(value, key);
    if (!number) return std::unexpected(number.error());
    if (*number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) {
        return fail(fmt::format("`{}` is out of range", key));
    }
    return static_cast<std::uint32_t>(*number);
}

// The key's value read by `read`; a missing key fails.
template <class Read>
auto required_value(const RecordReader& reader, std::string_view key, Read read)
    -> decltype(read(static_cast<const Json*>(nullptr), key)) {
    auto value = reader.required(key);
    if (!value) return std::unexpected(value.error());
    return read(*value, key);
}

Result<OpenPosition> position_of(const Json& json) {
    if (!json.is_object()) return fail("a remaining position must be an object");
    const RecordReader reader(json);
    OpenPosition position;
    auto ticket = required_value(reader, "ticket", int_of);
    auto symbol = required_value(reader, "symbol", text_of);
    auto side = required_value(reader, "side", text_of);
    auto lots = reader.required("lots");
    if (!ticket) return std::unexpected(ticket.error());
    if (!symbol) return std::unexpected(symbol.error());
    if (!side) return std::unexpected(side.error());
    if (!lots) return std::unexpected(lots.error());
    if ((*lots)->is_null()) {
        position.lots = std::numeric_limits<double>::quiet_NaN();
    } else if ((*lots)->is_number()) {
        position.lots = (*lots)->get<double>();
    } else {
        return fail("`lots` must be a number");
    }
    position.ticket = *ticket;
    position.symbol = std::move(*symbol);
    position.side = std::move(*side);
    return position;
}

}  // namespace

std::string_view trigger_label(EmergencyTrigger trigger) {
    return trigger == EmergencyTrigger::Challenge ? "Challenge auto-flatten" : "Daily loss limit";
}

bool is_active(EmergencyPhase phase) {
    return phase != EmergencyPhase::VerifiedFlat && phase != EmergencyPhase::Resolved;
}

std::string_view phase_name(EmergencyPhase phase) { return kPhaseNames[static_cast<std::size_t>(phase)]; }

std::string count_text(std::size_t count) { return count == 1 ? "1 position" : fmt::format("{} positions", count); }

std::string emergency_json(const Emergency& r) {
    Json json;
    json["account"] = r.account;
    json["trigger"] = trigger_name(r.trigger);
    json["key"] = r.key;
    json["reason"] = r.reason;
    json["phase"] = phase_name(r.phase);
    json["started_ms"] = r.started_ms;
    json["updated_ms"] = r.updated_ms;
    json["attempts"] = r.attempts;
    json["next_ms"] = optional_json(r.next_ms);
    json["total"] = optional_json(r.total);
    json["closed"] = r.closed;
    if (r.remaining) {
        Json list = Json::array();
        for (const auto& position : *r.remaining) list.push_back(position_json(position));
        json["remaining"] = std::move(list);
    } else {
        json["remaining"] = nullptr;
    }
    json["last_error"] = optional_json(r.last_error);
    json["gave_up"] = r.gave_up;
    json["note"] = r.note;
    return json.dump();
}

Result<Emergency> emergency_from_json(std::string_view text) {
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return fail("the emergency close record is not a JSON object");
    const RecordReader reader(json);
    Emergency r;
    const auto text_field = [&](std::string_view key, std::string& into) -> Result<void> {
        auto value = required_value(reader, key, text_of);
        if (!value) return std::unexpected(value.error());
        into = std::move(*value);
        return {};
    };
    const auto int_field = [&](std::string_view key, std::int64_t& into) -> Result<void> {
        auto value = required_value(reader, key, int_of);
        if (!value) return std::unexpected(value.error());
        into = *value;
        return {};
    };
    const auto count_field = [&](std::string_view key, std::uint32_t& into) -> Result<void> {
        auto value = required_value(reader, key, count_of);
        if (!value) return std::unexpected(value.error());
        into = *value;
        return {};
    };
    std::string trigger;
    std::string phase;
    for (auto read : {text_field("account", r.account), text_field("trigger", trigger), text_field("key", r.key),
                      text_field("reason", r.reason), text_field("phase", phase), int_field("started_ms", r.started_ms),
                      int_field("updated_ms", r.updated_ms), count_field("attempts", r.attempts),
                      count_field("closed", r.closed), text_field("note", r.note)}) {
        if (!read) return std::unexpected(read.error());
    }
    if (trigger == "daily_loss") {
        r.trigger = EmergencyTrigger::DailyLoss;
    } else if (trigger == "challenge") {
        r.trigger = EmergencyTrigger::Challenge;
    } else {
        return fail(fmt::format("unknown trigger `{}`", trigger));
    }
    const auto named = std::ranges::find(kPhaseNames, phase);
    if (named == kPhaseNames.end()) return fail(fmt::format("unknown phase `{}`", phase));
    r.phase = static_cast<EmergencyPhase>(named - kPhaseNames.begin());
    auto gave_up = reader.required("gave_up");
    if (!gave_up) return std::unexpected(gave_up.error());
    if (!(*gave_up)->is_boolean()) return fail("`gave_up` must be true or false");
    r.gave_up = (*gave_up)->get<bool>();

    if (const auto* next = reader.optional("next_ms")) {
        auto value = int_of(next, "next_ms");
        if (!value) return std::unexpected(value.error());
        r.next_ms = *value;
    }
    if (const auto* total = reader.optional("total")) {
        auto value = count_of(total, "total");
        if (!value) return std::unexpected(value.error());
        r.total = *value;
    }
    if (const auto* error = reader.optional("last_error")) {
        auto value = text_of(error, "last_error");
        if (!value) return std::unexpected(value.error());
        r.last_error = std::move(*value);
    }
    if (const auto* remaining = reader.optional("remaining")) {
        if (!remaining->is_array()) return fail("`remaining` must be a list");
        std::vector<OpenPosition> positions;
        for (const auto& item : *remaining) {
            auto position = position_of(item);
            if (!position) return std::unexpected(position.error());
            positions.push_back(std::move(*position));
        }
        r.remaining = std::move(positions);
    }
    return r;
}

EngineResult<std::optional<Emergency>> load_emergency(sql::Connection& db, std::string_view account) {
    auto state = db.query_one(
        "SELECT state FROM emergency_close WHERE account = ?1", [](const sql::Row& row) { return row.text(0); },
        account);
    if (!state) return std::unexpected(EngineError::database(state.error().message));
    if (!*state) return std::optional<Emergency>();
    auto record = emergency_from_json(**state);
    if (!record) return std::unexpected(EngineError::database(record.error().message));
    return std::optional<Emergency>(std::move(*record));
}

EngineResult<void> write_emergency_row(sql::Connection& db, const Emergency& record, std::int64_t now_ms) {
    auto written = db.execute(
        "INSERT INTO emergency_close (account, phase, state, updated_at) VALUES (?1, ?2, ?3, ?4)\n"
        "ON CONFLICT (account) DO UPDATE SET phase = ?2, state = ?3, updated_at = ?4",
        record.account, phase_name(record.phase), emergency_json(record), now_ms);
    if (!written) return std::unexpected(EngineError::database(written.error().message));
    return {};
}

void save_emergency(Engine& engine, const Emergency& record) {
    auto written = [&] {
        auto db = engine.trading_db.lock();
        return write_emergency_row(*db, record, engine.wall_ms());
    }();
    if (!written) log::error(kEngineLogTarget, "failed to save the emergency close state: {}", written.error().text());
}

std::optional<Emergency> start_flatten(Engine& engine, const std::string& account, EmergencyTrigger trigger,
                                       const std::string& key, const std::string& reason) {
    auto stored = [&] {
        auto db = engine.trading_db.lock();
        return load_emergency(*db, account);
    }();
    if (stored && *stored && is_active((*stored)->phase)) {
        log::warn(kEngineLogTarget, "{}: an emergency close is already running on this account; it carries on",
                  trigger_label(trigger));
        return std::nullopt;
    }
    Emergency record;
    record.account = account;
    record.trigger = trigger;
    record.key = key;
    record.reason = reason;
    record.started_ms = record.updated_ms = engine.engine_clock().unix_ms;
    record.note = "Closing every open position now.";
    save_emergency(engine, record);
    emit_risk_event(engine, trigger == EmergencyTrigger::Challenge ? "CHALLENGE_FLATTEN" : "FLATTEN",
                    fmt::format("{}: {}; closing every open position now.", trigger_label(trigger), reason));
    return record;
}

EngineResult<std::optional<Emergency>> emergency_close_lookup(Engine& engine) {
    const auto account = current_account(engine);
    if (!account) return std::optional<Emergency>();
    auto db = engine.trading_db.lock();
    auto stored = load_emergency(*db, *account);
    if (!stored) return std::unexpected(stored.error());
    if (*stored && !is_active((*stored)->phase)) return std::optional<Emergency>();
    return stored;
}

std::optional<Emergency> emergency_close_state(Engine& engine) {
    auto found = emergency_close_lookup(engine);
    return found ? std::move(*found) : std::nullopt;
}

Result<bool> acknowledge_emergency(Engine& engine) {
    const auto permit = engine.emergency_gate.acquire();
    const auto account = current_account(engine);
    if (!permit || !account) return false;
    auto found = emergency_close_lookup(engine);
    std::optional<Emergency> record;
    if (found) {
        record = std::move(*found);
    } else {
        // A record that cannot be read holds new orders; acknowledging it
        // replaces it with a resolved one so that the trader is never stuck.
        record = Emergency{};
        record->account = *account;
        record->started_ms = engine.engine_clock().unix_ms;
    }
    if (!record) return false;
    const std::size_t open = record->remaining ? record->remaining->size() : 0;
    record->phase = EmergencyPhase::Resolved;
    record->updated_ms = engine.engine_clock().unix_ms;
    record->next_ms.reset();
    record->note = fmt::format("You acknowledged it with {} still open.", count_text(open));
    {
        auto db = engine.trading_db.lock();
        if (auto written = write_emergency_row(*db, *record, engine.wall_ms()); !written) {
            return fail(written.error().text());
        }
    }
    log::warn(kEngineLogTarget, "Emergency close acknowledged with {} position(s) still open", open);
    return true;
}

}  // namespace vostrel::engine
