#pragma once
// POST "/open": the Expert Advisor sends a 64-byte opening block and a first
// sealed frame holding its key and identity; an accepted opening stores a
// session and is answered with a sealed "ok".

#include <array>
#include <string>

#include "engine/bridge/answer.hpp"
#include "engine/bridge/bridge_state.hpp"

namespace vostrel::bridge {

// The five lines of the opening plaintext: key, login, platform, version,
// chart. Lines are trimmed; missing ones are empty; later ones are ignored.
struct OpeningLines {
    std::string key;
    std::string login;
    std::string platform;
    std::string version;
    std::string chart;
};

OpeningLines read_opening_lines(ByteView plaintext);

Answer handle_open(BridgeState& state, ByteView body);

}  // namespace vostrel::bridge
