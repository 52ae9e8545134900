#pragma once
// Which chart indicators' readings are handed to the AI agents.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"

namespace vostrel::settings {

// The 21 default indicator ids, in order, as a new list each call.
std::vector<std::string> default_agent_indicators();

struct IndicatorPrefs {
    std::vector<std::string> agent_set = default_agent_indicators();
    friend bool operator==(const IndicatorPrefs&, const IndicatorPrefs&) = default;
};

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::IndicatorPrefs> {
    static constexpr std::string_view name = "IndicatorPrefs";
    static constexpr auto fields = std::tuple{field("agent_set", &settings::IndicatorPrefs::agent_set)};
};

}  // namespace vostrel::json
