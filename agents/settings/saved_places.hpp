#pragma once
// The trader's saved links and site logins. A login holds only the site and
// the user name: its password lives in the secret store, never in settings.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"

namespace vostrel::settings {

struct Link {
    std::string name;
    std::string url;
    friend bool operator==(const Link&, const Link&) = default;
};

struct Login {
    std::string name;
    std::string url;
    std::string username;
    friend bool operator==(const Login&, const Login&) = default;
};

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Link> {
    static constexpr std::string_view name = "Link";
    static constexpr auto fields = std::tuple{
        field("name", &settings::Link::name),
        field("url", &settings::Link::url),
    };
};

template <>
struct Schema<settings::Login> {
    static constexpr std::string_view name = "Login";
    static constexpr auto fields = std::tuple{
        field("name", &settings::Login::name),
        field("url", &settings::Login::url),
        field("username", &settings::Login::username),
    };
};

}  // namespace vostrel::json
