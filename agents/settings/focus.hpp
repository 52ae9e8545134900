#pragma once
// Focus mode: the market sessions that turn it on by itself and the programs
// whose windows are minimised when it starts.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct Focus {
    std::vector<std::string> sessions;
    // Linux program file names (the last part of the executable's path).
    std::vector<std::string> minimize{"discord", "telegram-desktop", "whatsapp-for-linux", "slack"};
    friend bool operator==(const Focus&, const Focus&) = default;
};

// The bounds a page save must meet: known session names, then the program names.
Result<void> validate_focus(const Focus& focus);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Focus> {
    using F = settings::Focus;
    static constexpr std::string_view name = "Focus";
    static constexpr auto fields = std::tuple{
        field("sessions", &F::sessions),
        field("minimize", &F::minimize),
    };
};

}  // namespace vostrel::json
