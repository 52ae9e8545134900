#pragma once
// Counted nouns in messages: "1 trade", "0 trades", "3 trades".

#include <cstdint>
#include <string>
#include <string_view>

namespace vostrel::history {

inline std::string counted(std::int64_t n, std::string_view singular, std::string_view plural) {
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

}  // namespace vostrel::history
