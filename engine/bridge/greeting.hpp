#pragma once
// GET "/hello": the Expert Advisor names its account and proves it holds the
// bridge key. Too-old greetings are told to update; wrong proofs count
// toward the key lockout.

#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/answer.hpp"
#include "engine/bridge/bridge_state.hpp"
#include "engine/bridge/query_string.hpp"

namespace vostrel::bridge {

struct HelloQuery {
    std::optional<std::string> login;
    std::optional<std::string> server;
    std::optional<std::string> platform;
    std::optional<std::string> proof;
    std::optional<std::string> chart;
};

Result<HelloQuery> decode_hello_query(std::string_view query);

// HMAC-SHA-256 keyed with SHA-256(api key) over
// label | login | "\n" | server | "\n" | platform, as 64 lowercase hex digits.
std::string hello_proof(std::string_view api_key, std::string_view login, std::string_view server,
                        std::string_view platform);

Answer handle_hello(BridgeState& state, const HelloQuery& query);

}  // namespace vostrel::bridge
