#pragma once
// One standing instruction of an AI role: a short text given to the role's
// model while the skill is switched on. Built-in skills come from the role
// catalogue; the trader may edit them, switch them off or add their own.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"

namespace vostrel::settings {

struct Skill {
    std::string id;  // unique only by convention; compared byte for byte
    std::string name;
    std::string text;
    bool enabled = false;
    bool builtin = false;
    friend bool operator==(const Skill&, const Skill&) = default;
};

// A catalogue skill as a role's profile starts with it: on, and built in.
inline Skill builtin_skill(std::string_view id, std::string_view name, std::string_view text) {
    return Skill{std::string(id), std::string(name), std::string(text), true, true};
}

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Skill> {
    using S = settings::Skill;
    static constexpr std::string_view name = "Skill";
    static constexpr auto fields = std::tuple{
        required("id", &S::id),
        required("name", &S::name),
        required("text", &S::text),
        required("enabled", &S::enabled),
        field("builtin", &S::builtin),
    };
};

}  // namespace vostrel::json
