#pragma once
// Routines: named lists of chat requests, run from one phrase or offered on
// chosen weekdays (0 Monday .. 6 Sunday) at a local "HH:MM".

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct Routine {
    std::string name;
    std::vector<std::string> steps;
    std::vector<std::uint8_t> days;
    std::string time;
    friend bool operator==(const Routine&, const Routine&) = default;
};

// "Start my day" and "Weekly wrap-up", neither offered by itself.
std::vector<Routine> default_routines();

// The bounds a page save must meet, checked routine by routine in list order.
Result<void> validate_routines(const std::vector<Routine>& routines);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Routine> {
    using R = settings::Routine;
    static constexpr std::string_view name = "Routine";
    static constexpr auto fields = std::tuple{
        field("name", &R::name),
        field("steps", &R::steps),
        field("days", &R::days),
        field("time", &R::time),
    };
};

}  // namespace vostrel::json
