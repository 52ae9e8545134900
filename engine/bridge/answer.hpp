#pragma once
// A handler's answer, independent of the HTTP library that sends it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vostrel::bridge {

inline constexpr std::string_view kTextType = "text/plain; charset=utf-8";
inline constexpr std::string_view kBytesType = "application/octet-stream";

struct Answer {
    unsigned status = 200;
    std::string content_type;  // empty together with an empty body
    std::string body;
    friend bool operator==(const Answer&, const Answer&) = default;

    static Answer empty(unsigned status) { return Answer{status, {}, {}}; }
    static Answer text(unsigned status, std::string_view body) {
        return Answer{status, std::string(kTextType), std::string(body)};
    }
    static Answer bytes(std::string body) { return Answer{200, std::string(kBytesType), std::move(body)}; }
};

}  // namespace vostrel::bridge
