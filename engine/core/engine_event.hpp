#pragma once
// What the engine tells the rest of the program: a command's new state, a
// tick, a line that answered no command, or a risk matter. Sent on one
// broadcast channel; the screen receives it as the page event "engine-event".

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/bridge/wire_reply.hpp"

namespace vostrel::engine {

namespace event {

struct Command {
    std::string id;
    std::string source;
    std::string wire;
    std::string state;
    std::optional<bridge::Ack> ack;
    friend bool operator==(const Command&, const Command&) = default;
};

struct Tick {
    std::string symbol;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<std::string> time;
    friend bool operator==(const Tick&, const Tick&) = default;
};

struct Unsolicited {
    bridge::Ack ack;
    friend bool operator==(const Unsolicited&, const Unsolicited&) = default;
};

struct Risk {
    std::string code;
    std::string message;
    friend bool operator==(const Risk&, const Risk&) = default;
};

}  // namespace event

using EngineEvent = std::variant<event::Command, event::Tick, event::Unsolicited, event::Risk>;

// A parsed reply as the screen reads it: "status" ("ok"/"err"), "kind",
// "detail", "req_id", "fields", "records", "raw"; absent values as null.
nlohmann::ordered_json ack_json(const bridge::Ack& ack);

// The kind under "type" ("command", "tick", "unsolicited", "risk"), then the
// fields under their own names.
nlohmann::ordered_json engine_event_json(const EngineEvent& event);

}  // namespace vostrel::engine
