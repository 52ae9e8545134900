#include "engine/challenge/challenge_documents.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/json_writer.hpp"
#include "core/number_text.hpp"
#include "engine/challenge/challenge_json.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::challenge {
namespace {

// One compact object; members are appended in call order.
class Document {
public:
    Document() { out_ = "{"; }

    Document& text(std::string_view key, std::string_view value) {
        open(key);
        json::append_string_literal(out_, value);
        return *this;
    }
    Document& flag(std::string_view key, bool value) {
        open(key);
        out_ += value ? "true" : "false";
        return *this;
    }
    Document& whole(std::string_view key, std::int64_t value) {
        open(key);
        out_ += std::to_string(value);
        return *this;
    }
    Document& number(std::string_view key, double value) {
        open(key);
        out_ += document_float(value);
        return *this;
    }
    template <class T>
    Document& optional(std::string_view key, const std::optional<T>& value) {
        if (!value) {
            open(key);
            out_ += "null";
            return *this;
        }
        if constexpr (std::is_floating_point_v<T>) {
            return number(key, *value);
        } else {
            return whole(key, static_cast<std::int64_t>(*value));
        }
    }
    Document& raw(std::string_view key, std::string_view json_text) {
        open(key);
        out_ += json_text;
        return *this;
    }
    std::string done() { return std::move(out_) + "}"; }

private:
    void open(std::string_view key) {
        if (out_.size() > 1) out_ += ',';
        json::append_string_literal(out_, key);
        out_ += ':';
    }
    std::string out_;
};

// A compact array of the items, each written by `write_one`.
template <class Item, class WriteOne>
std::string list_document(const std::vector<Item>& items, WriteOne write_one) {
    std::string out = "[";
    for (const Item& item : items) {
        if (out.size() > 1) out += ',';
        out += write_one(item);
    }
    return out + "]";
}

std::string day_document(const ChallengeDay& day) {
    return Document()
        .text("day", day.day)
        .number("start_balance", day.start_balance)
        .number("start_equity", day.start_equity)
        .number("balance", day.balance)
        .flag("traded", day.traded)
        .flag("start_flat", day.start_flat)
        .flag("estimated", day.estimated)
        .done();
}

}  // namespace

std::string document_float(double value) {
    if (!std::isfinite(value)) return "null";
    return float_text_for_messages(value);
}

std::string write_rules_document(const ChallengeRules& rules) {
    return Document()
        .text("preset", rules.preset)
        .raw("targets_pct", list_document(rules.targets_pct, document_float))
        .number("daily_loss_pct", rules.daily_loss_pct)
        .text("daily_basis", daily_basis_name(rules.daily_basis))
        .flag("daily_of_day_start", rules.daily_of_day_start)
        .number("max_loss_pct", rules.max_loss_pct)
        .text("drawdown", drawdown_name(rules.drawdown))
        .flag("trail_locks_at_start", rules.trail_locks_at_start)
        .text("zone", zone_name(rules.zone))
        .whole("reset_hour", rules.reset_hour)
        .whole("reset_minute", rules.reset_minute)
        .whole("min_trading_days", rules.min_trading_days)
        .whole("max_days", rules.max_days)
        .number("consistency_pct", rules.consistency_pct)
        .flag("no_news", rules.no_news)
        .whole("news_minutes", rules.news_minutes)
        .flag("no_weekend", rules.no_weekend)
        .whole("weekend_cutoff_hour", rules.weekend_cutoff_hour)
        .number("max_lots", rules.max_lots)
        .whole("max_positions", rules.max_positions)
        .number("buffer_pct", rules.buffer_pct)
        .number("auto_flatten_pct", rules.auto_flatten_pct)
        .done();
}

std::string write_state_document(const ChallengeState& state) {
    return Document()
        .text("status", state.status)
        .text("reason", state.reason)
        .optional("ended_ms", state.ended_ms)
        .optional("equity_high", state.equity_high)
        .raw("days", list_document(state.days, day_document))
        .optional("balance", state.balance)
        .optional("equity", state.equity)
        .optional("open_pl", state.open_pl)
        .optional("positions", state.positions)
        .whole("last_ms", state.last_ms)
        .text("flattened_day", state.flattened_day)
        .text("weekend_warned", state.weekend_warned)
        .done();
}

ChallengeRules read_rules_document(std::string_view text) {
    auto rules = json::read_text<ChallengeRules>(text);
    return rules ? std::move(*rules) : default_challenge_rules();
}

ChallengeState read_state_document(std::string_view text) {
    auto state = json::read_text<ChallengeState>(text);
    return state ? std::move(*state) : default_challenge_state();
}

}  // namespace vostrel::challenge
