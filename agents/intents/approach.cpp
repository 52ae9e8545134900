#include "agents/intents/approach.hpp"

#include <fmt/format.h>

#include "agents/intents/approach_refs.hpp"
#include "agents/intents/intent_store.hpp"
#include "core/crypto.hpp"

namespace vostrel::intents {
namespace {

constexpr std::string_view kRecordName = "struct ApproachArg";

template <class T>
json::ReadResult<std::optional<T>> member(const json::Value& value) {
    if (value.is_null()) return std::optional<T>{};
    auto read = json::Codec<T>::from_value(value);
    if (!read) return std::unexpected(std::move(read.error()));
    return std::optional<T>(*read);
}

json::ReadResult<void> set_member(ApproachArg& arg, std::size_t index, const json::Value& value) {
    if (index == 0 || index == 1) {
        auto id = member<std::int64_t>(value);
        if (!id) return std::unexpected(std::move(id.error()));
        (index == 0 ? arg.ref_id : arg.plan_id) = *id;
        return {};
    }
    auto flag = member<bool>(value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    arg.none_planned = *flag;
    return {};
}

}  // namespace

json::ReadResult<ApproachArg> read_approach_arg(const json::Value& value) {
    static constexpr std::string_view keys[] = {"ref_id", "plan_id", "none_planned"};
    ApproachArg arg;
    if (value.is_object()) {
        for (const auto& [key, member_value] : value.items()) {
            std::size_t index = 0;
            while (index < 3 && keys[index] != key) ++index;
            if (index == 3) {
                return json::read_failure(fmt::format("unknown field `{}`, expected one of `{}`, `{}`, `{}`", key,
                                                      keys[0], keys[1], keys[2]));
            }
            if (auto set = set_member(arg, index, member_value); !set) return std::unexpected(std::move(set.error()));
        }
        return arg;
    }
    if (value.is_array()) {
        if (value.size() > 3) {
            return json::read_failure(json::message::invalid_length(value.size(), "struct ApproachArg with 3 elements"));
        }
        for (std::size_t index = 0; index < value.size(); ++index) {
            if (auto set = set_member(arg, index, value[index]); !set) return std::unexpected(std::move(set.error()));
        }
        return arg;
    }
    return json::read_failure(json::message::invalid_type(json::found::of(value), kRecordName));
}

Result<ApproachChoice> approach_choice(const std::optional<ApproachArg>& arg) {
    if (!arg) return ApproachChoice{};
    const bool none_planned = arg->none_planned.value_or(false);
    const int set = (arg->ref_id ? 1 : 0) + (arg->plan_id ? 1 : 0) + (none_planned ? 1 : 0);
    if (set > 1) return fail(std::string(kChooseOneApproach));
    if (arg->ref_id) return ApproachChoice{ApproachKind::Reference, arg->ref_id};
    if (arg->plan_id) return ApproachChoice{ApproachKind::Plan, arg->plan_id};
    if (none_planned) return ApproachChoice{ApproachKind::NonePlanned, std::nullopt};
    return ApproachChoice{};
}

std::string approach_token(std::string_view approach_key, std::string_view symbol, std::string_view side) {
    const std::string text = fmt::format("approach-v1|{}|{}|{}", approach_key, normalized_symbol(symbol),
                                         parse_side(side).value_or("?"));
    return crypto::hex_encode(crypto::sha256(text)).substr(0, 32);
}

Result<std::optional<std::string>> check_strategy_approach(sql::Connection& db, const ApproachChoice& choice,
                                                           std::string_view symbol, std::string_view side) {
    std::string key;
    switch (choice.kind) {
        case ApproachKind::Skip: return std::optional<std::string>{};
        case ApproachKind::Reference: {
            auto ref = strategy_ref_row(db, choice.id.value_or(0));
            if (!ref) return std::unexpected(ref.error());
            if (!*ref) return std::unexpected(approach_stale("the approach you picked no longer exists"));
            if (auto current = check_ref_current(db, **ref); !current) return std::unexpected(current.error());
            key = fmt::format("ref:{}|{}|{}", (*ref)->id, (*ref)->version_id, (*ref)->snapshot_hash);
            break;
        }
        case ApproachKind::Plan: {
            auto plan = plan_row(db, choice.id.value_or(0));
            if (!plan) return std::unexpected(plan.error());
            if (!*plan) return std::unexpected(approach_stale("the plan you wrote no longer exists"));
            const auto order_side = parse_side(side);
            if (normalized_symbol((*plan)->symbol) != normalized_symbol(symbol) || !order_side ||
                *order_side != (*plan)->side) {
                return std::unexpected(approach_stale(fmt::format("your plan is for {} {}; write one for this order",
                                                                  (*plan)->side, (*plan)->symbol)));
            }
            key = fmt::format("plan:{}|{}", (*plan)->id, (*plan)->created_ms);
            break;
        }
        case ApproachKind::NonePlanned: key = "none"; break;
    }
    return std::optional<std::string>(approach_token(key, symbol, side));
}

}  // namespace vostrel::intents

namespace vostrel::json {

ReadResult<intents::ApproachArg> Codec<intents::ApproachArg>::read(TextReader& reader) {
    auto value = reader.read_value<Value>();
    if (!value) return std::unexpected(std::move(value.error()));
    return intents::read_approach_arg(*value);
}

void Codec<intents::ApproachArg>::write(Writer& writer, const intents::ApproachArg& arg) {
    write_tree(writer, to_value(arg));
}

OrderedValue Codec<intents::ApproachArg>::to_value(const intents::ApproachArg& arg) {
    OrderedValue object = OrderedValue::object();
    object["ref_id"] = arg.ref_id ? OrderedValue(*arg.ref_id) : OrderedValue(nullptr);
    object["plan_id"] = arg.plan_id ? OrderedValue(*arg.plan_id) : OrderedValue(nullptr);
    object["none_planned"] = arg.none_planned ? OrderedValue(*arg.none_planned) : OrderedValue(nullptr);
    return object;
}

}  // namespace vostrel::json
