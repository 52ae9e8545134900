#pragma once
// The strategy approach an order is placed under: the page's argument, the
// one choice it stands for, and the check that the choice is still current
// for the symbol and side, which gives the token the order preview hands out
// and the order command asks back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_schema.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::intents {

// An object with any of the three keys (no others), or an array of up to
// three values in this order; null members are absent.
struct ApproachArg {
    std::optional<std::int64_t> ref_id;
    std::optional<std::int64_t> plan_id;
    std::optional<bool> none_planned;
    friend bool operator==(const ApproachArg&, const ApproachArg&) = default;
};

json::ReadResult<ApproachArg> read_approach_arg(const json::Value& value);

enum class ApproachKind { Skip, Reference, Plan, NonePlanned };

struct ApproachChoice {
    ApproachKind kind = ApproachKind::Skip;
    std::optional<std::int64_t> id;  // the reference or the plan
    friend bool operator==(const ApproachChoice&, const ApproachChoice&) = default;
};

inline constexpr std::string_view kChooseOneApproach =
    "choose one approach: a saved one, a quick plan, no planned strategy, or skip";

// No argument, or nothing set, is Skip; two or more set members fail with kChooseOneApproach.
Result<ApproachChoice> approach_choice(const std::optional<ApproachArg>& arg);

// The first 32 lower-case hexadecimal digits of SHA-256 of
// "approach-v1|{key}|{SYMBOL}|{SIDE}" (SIDE "?" when not BUY or SELL).
std::string approach_token(std::string_view approach_key, std::string_view symbol, std::string_view side);

// Nothing for Skip; else the token, or the APPROACH_STALE sentence (a
// store failure keeps its own text). The caller holds the history lock.
Result<std::optional<std::string>> check_strategy_approach(sql::Connection& db, const ApproachChoice& choice,
                                                           std::string_view symbol, std::string_view side);

}  // namespace vostrel::intents

namespace vostrel::json {

template <>
struct Codec<intents::ApproachArg> {
    static ReadResult<intents::ApproachArg> read(TextReader& reader);
    static ReadResult<intents::ApproachArg> from_value(const Value& value) { return intents::read_approach_arg(value); }
    static void write(Writer& writer, const intents::ApproachArg& arg);
    static OrderedValue to_value(const intents::ApproachArg& arg);
};

}  // namespace vostrel::json
