#pragma once
// The plain-text record of acceptances: one line per acceptance, appended to
// and never rewritten, so it shows who accepted which exact text and when.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::terms {

inline constexpr std::string_view acceptance_record_file_name = "terms-acceptances.log";

// RFC 3339 in UTC with the offset written "+00:00"; a fraction of 3, 6 or 9
// digits (the fewest that hold it exactly) only when it is not zero.
std::string rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> at);

// "{accepted_at} accepted terms version {version} sha256 {digest} app {app_version}\n"
std::string acceptance_record_line(std::chrono::sys_time<std::chrono::nanoseconds> accepted_at,
                                   std::string_view version, std::string_view digest,
                                   std::string_view app_version);

// Appends `line` to `file` (created when missing) in one write, so lines of
// concurrent acceptances never mix. The error is the system's own text.
Result<void> append_record_line(const std::filesystem::path& file, std::string_view line);

}  // namespace vostrel::terms
