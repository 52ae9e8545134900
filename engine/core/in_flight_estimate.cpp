#include "engine/core/in_flight_estimate.hpp"

#include <cmath>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"

namespace vostrel::engine::in_flight {
namespace {

void write_number(json::Writer& out, std::string_view key, const std::optional<double>& value) {
    out.key(key);
    if (value && std::isfinite(*value)) {
        out.decimal(*value);
    } else {
        out.null();
    }
}

std::optional<double> number_member(const json::Value& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

std::string text_member(const json::Value& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace

std::string estimate_json(const Estimate& estimate) {
    json::Writer out(json::Style::compact);
    out.begin_object();
    out.key("v");
    out.integer(1);
    out.key("account");
    out.string(estimate.account);
    write_number(out, "risk", estimate.risk);
    write_number(out, "margin", estimate.margin);
    write_number(out, "notional", estimate.notional);
    out.key("base");
    out.string(estimate.base);
    out.key("profit");
    out.string(estimate.profit);
    out.key("margin_ccy");
    out.string(estimate.margin_ccy);
    out.key("calc");
    out.string(estimate.calc);
    out.key("cap");
    if (estimate.cap) {
        out.string(*estimate.cap);
    } else {
        out.null();
    }
    out.key("at_ms");
    out.integer(estimate.at_ms);
    if (estimate.point && std::isfinite(*estimate.point)) write_number(out, "point", estimate.point);
    out.end_object();
    return out.take();
}

std::optional<Estimate> read_estimate(std::string_view text) {
    auto tree = json::parse_json(text);
    if (!tree || !tree->is_object()) return std::nullopt;
    const json::Value& object = *tree;
    Estimate estimate;
    estimate.account = text_member(object, "account");
    estimate.risk = number_member(object, "risk");
    estimate.margin = number_member(object, "margin");
    estimate.notional = number_member(object, "notional");
    estimate.point = number_member(object, "point");
    estimate.base = text_member(object, "base");
    estimate.profit = text_member(object, "profit");
    estimate.margin_ccy = text_member(object, "margin_ccy");
    estimate.calc = text_member(object, "calc");
    if (const auto cap = object.find("cap"); cap != object.end() && cap->is_string()) {
        estimate.cap = cap->get<std::string>();
    }
    if (const auto at = object.find("at_ms"); at != object.end() && at->is_number_integer()) {
        estimate.at_ms = at->get<std::int64_t>();
    }
    return estimate;
}

}  // namespace vostrel::engine::in_flight
