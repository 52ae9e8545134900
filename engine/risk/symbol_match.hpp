#pragma once
// Terminal symbols name the same instrument whatever the case of their
// ASCII letters ("eurusd" and "EURUSD").

#include <algorithm>
#include <string_view>

namespace vostrel::risk {

inline bool same_symbol(std::string_view a, std::string_view b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

}  // namespace vostrel::risk
