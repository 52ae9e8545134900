#pragma once
// A news blackout: a window in which new orders on some symbols (or on all)
// are refused.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::risk {

struct Blackout {
    std::int64_t id = 0;
    std::int64_t start_ms = 0;          // first instant inside
    std::int64_t end_ms = 0;            // first instant after
    std::vector<std::string> symbols;   // upper-case symbols or parts; empty = every symbol
    std::string reason;                 // may be empty
    std::string source = "manual";
    friend bool operator==(const Blackout&, const Blackout&) = default;
};

// Inside the window, and the upper-cased symbol holds one of the entries
// anywhere ("USD" covers "EURUSD" and "XAUUSD.m"); no entries cover all.
bool blackout_applies(const Blackout& blackout, std::string_view symbol, std::int64_t t_ms);

}  // namespace vostrel::risk
