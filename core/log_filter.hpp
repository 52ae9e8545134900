#pragma once
// Which records the console and the daily log files keep: the program's own
// code and its topics from INFO up, everything else from WARN up.

#include <string_view>

#include "core/log.hpp"

namespace vostrel::log {

// The lowest level kept for a target. A target matches a prefix when it
// begins with it; the longest matching prefix decides.
Level lowest_level_kept(std::string_view target);

// True when the console and file outputs write the record.
bool output_filter_keeps(Level level, std::string_view target);

}  // namespace vostrel::log
