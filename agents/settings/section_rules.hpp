#pragma once
// Small rules that the settings pages share when they check a section before
// saving it: times of day, bounded numbers, symbol lists and web addresses.
// Reading a section never applies them; only a page save does.

#include <string>
#include <string_view>
#include <vector>

#include "engine/risk/clock_time.hpp"

namespace vostrel::settings {

using risk::ClockTime;
// "HH:MM" on the 24-hour clock, white space around it ignored.
using risk::parse_clock_time;

// Finite and within [low, high], both ends included.
bool within(double value, double low, double high);

// Trimmed of white space and upper-cased.
std::string normalize_symbol(std::string_view symbol);
// Each entry normalised, empty entries dropped, a repeat dropped where it
// stands again (the first keeps its place).
std::vector<std::string> normalize_symbols_in_order(const std::vector<std::string>& symbols);
// Each entry normalised, empty entries dropped, sorted and without repeats.
std::vector<std::string> normalize_symbol_lists(const std::vector<std::string>& symbols);

// A plain web address: "http://" or "https://" (lower case, or "https://"
// only when https_only), then a host name, an IPv4 address or a bracketed
// IPv6 address, an optional port 1-65535, and an optional path. No user
// name or password before the host, no white space or control characters.
bool is_web_address(std::string_view address, bool https_only);

}  // namespace vostrel::settings
