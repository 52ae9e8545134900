#pragma once
// The bridge's route table. Paths match exactly; a listed path asked with
// another method is refused (405) before its handler runs; anything else is
// 404. Bodies reach this point already within the size limit.

#include <optional>
#include <string_view>

#include "engine/bridge/answer.hpp"
#include "engine/bridge/bridge_state.hpp"

namespace vostrel::bridge {

// 2 MiB: a larger request body is refused by the HTTP layer.
inline constexpr std::size_t kMaxBodyBytes = 2 * 1024 * 1024;

// The method a listed path is served with ("GET"/"POST"), or nothing.
std::optional<std::string_view> route_method(std::string_view path);

// `target` is the request target: the path, optionally "?" and the query.
Answer route_request(BridgeState& state, std::string_view method, std::string_view target, std::string_view body);

}  // namespace vostrel::bridge
