#pragma once
// The JSON shape of the challenge records: key names, key order and the
// written forms of the enumerations, for the strict readers of core.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"
#include "engine/challenge/challenge_record.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::challenge::detail {

// An enumeration read from and written as its written form, matched exactly.
template <class E, std::optional<E> (*From)(std::string_view), std::string_view (*Name)(E)>
struct EnumCodec {
    static json::ReadResult<E> check(std::string text) {
        if (auto value = From(text)) return *value;
        return json::read_failure("unknown variant `" + text + "`");
    }
    static json::ReadResult<E> read(json::TextReader& reader) {
        auto text = json::Codec<std::string>::read(reader);
        if (!text) return std::unexpected(std::move(text.error()));
        auto value = check(std::move(*text));
        if (!value) return std::unexpected(reader.placed(std::move(value.error())));
        return value;
    }
    static json::ReadResult<E> from_value(const json::Value& value) {
        auto text = json::Codec<std::string>::from_value(value);
        if (!text) return std::unexpected(std::move(text.error()));
        return check(std::move(*text));
    }
    static void write(json::Writer& writer, E value) { writer.string(Name(value)); }
    static json::OrderedValue to_value(E value) { return std::string(Name(value)); }
};

}  // namespace vostrel::challenge::detail

namespace vostrel::json {

template <>
struct Codec<challenge::DailyBasis>
    : challenge::detail::EnumCodec<challenge::DailyBasis, challenge::daily_basis_from, challenge::daily_basis_name> {};
template <>
struct Codec<challenge::DrawdownMode>
    : challenge::detail::EnumCodec<challenge::DrawdownMode, challenge::drawdown_from, challenge::drawdown_name> {};
template <>
struct Codec<challenge::ChallengeZone>
    : challenge::detail::EnumCodec<challenge::ChallengeZone, challenge::zone_from, challenge::zone_name> {};

template <>
struct Schema<challenge::ChallengeRules> {
    using R = challenge::ChallengeRules;
    static constexpr std::string_view name = "ChallengeRules";
    static R defaults() { return challenge::default_challenge_rules(); }
    static constexpr auto fields = std::tuple{
        field("preset", &R::preset),
        field("targets_pct", &R::targets_pct),
        field("daily_loss_pct", &R::daily_loss_pct),
        field("daily_basis", &R::daily_basis),
        field("daily_of_day_start", &R::daily_of_day_start),
        field("max_loss_pct", &R::max_loss_pct),
        field("drawdown", &R::drawdown),
        field("trail_locks_at_start", &R::trail_locks_at_start),
        field("zone", &R::zone),
        field("reset_hour", &R::reset_hour),
        field("reset_minute", &R::reset_minute),
        field("min_trading_days", &R::min_trading_days),
        field("max_days", &R::max_days),
        field("consistency_pct", &R::consistency_pct),
        field("no_news", &R::no_news),
        field("news_minutes", &R::news_minutes),
        field("no_weekend", &R::no_weekend),
        field("weekend_cutoff_hour", &R::weekend_cutoff_hour),
        field("max_lots", &R::max_lots),
        field("max_positions", &R::max_positions),
        field("buffer_pct", &R::buffer_pct),
        field("auto_flatten_pct", &R::auto_flatten_pct),
    };
};

template <>
struct Schema<challenge::ChallengeDay> {
    using D = challenge::ChallengeDay;
    static constexpr std::string_view name = "ChallengeDay";
    static constexpr auto fields = std::tuple{
        field("day", &D::day),
        field("start_balance", &D::start_balance),
        field("start_equity", &D::start_equity),
        field("balance", &D::balance),
        field("traded", &D::traded),
        field("start_flat", &D::start_flat),
        field("estimated", &D::estimated),
    };
};

template <>
struct Schema<challenge::ChallengeState> {
    using S = challenge::ChallengeState;
    static constexpr std::string_view name = "ChallengeState";
    static constexpr auto fields = std::tuple{
        field("status", &S::status),
        field("reason", &S::reason),
        field("ended_ms", &S::ended_ms),
        field("equity_high", &S::equity_high),
        field("days", &S::days),
        field("balance", &S::balance),
        field("equity", &S::equity),
        field("open_pl", &S::open_pl),
        field("positions", &S::positions),
        field("last_ms", &S::last_ms),
        field("flattened_day", &S::flattened_day),
        field("weekend_warned", &S::weekend_warned),
    };
};

}  // namespace vostrel::json
