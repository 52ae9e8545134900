#include "engine/core/engine_event.hpp"
#include "core/json_value.hpp"

#include <cmath>
#include <type_traits>

namespace vostrel::engine {
namespace {

using nlohmann::ordered_json;

ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json fields_json(const bridge::ReplyFields& fields) {
    ordered_json object = ordered_json::object();
    for (const auto& [key, value] : fields) object[key] = value;
    return object;
}

}  // namespace

ordered_json ack_json(const bridge::Ack& ack) {
    ordered_json records = ordered_json::array();
    for (const auto& record : ack.records) records.push_back(fields_json(record));
    ordered_json out = ordered_json::object();
    out["status"] = ack.is_err ? "err" : "ok";
    out["kind"] = ack.kind;
    out["detail"] = optional_text(ack.detail);
    out["req_id"] = optional_text(ack.req_id);
    out["fields"] = fields_json(ack.fields);
    out["records"] = std::move(records);
    out["raw"] = ack.raw;
    return out;
}

ordered_json engine_event_json(const EngineEvent& event) {
    return std::visit(
        [](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            ordered_json out = ordered_json::object();
            if constexpr (std::is_same_v<E, event::Command>) {
                out["type"] = "command";
                out["id"] = e.id;
                out["source"] = e.source;
                out["wire"] = e.wire;
                out["state"] = e.state;
                out["ack"] = e.ack ? ack_json(*e.ack) : ordered_json(nullptr);
            } else if constexpr (std::is_same_v<E, event::Tick>) {
                out["type"] = "tick";
                out["symbol"] = e.symbol;
                out["bid"] = ::vostrel::json::finite_or_null(e.bid);
                out["ask"] = ::vostrel::json::finite_or_null(e.ask);
                out["time"] = optional_text(e.time);
            } else if constexpr (std::is_same_v<E, event::Unsolicited>) {
                out["type"] = "unsolicited";
                out["ack"] = ack_json(e.ack);
            } else {
                out["type"] = "risk";
                out["code"] = e.code;
                out["message"] = e.message;
            }
            return out;
        },
        event);
}

}  // namespace vostrel::engine
