#pragma once
// Whole-file writes that survive a crash or power cut: the target holds either
// its old content or the complete new content, never a torn mix.
// Errors carry the operating system's text: "<description> (os error N)".

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/result.hpp"

namespace vostrel::file {

// Fault points along a durable write, in the order they are passed.
inline constexpr std::string_view fault_before_temp_write = "durable.before_temp_write";
inline constexpr std::string_view fault_after_temp_write = "durable.after_temp_write";
inline constexpr std::string_view fault_after_fsync = "durable.after_fsync";
inline constexpr std::string_view fault_after_rename = "durable.after_rename";

// Reason code of a read or remove that found no such file.
inline constexpr std::string_view not_found_code = "NOT_FOUND";

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// Writes `bytes` to a new temporary file beside `path` (created exclusively,
// with exactly `mode`), syncs it, renames it over `path` and syncs the folder.
// The result has `mode` whatever the old file's mode or the umask was. On a
// failure before the rename the old file is untouched and the temporary file
// is removed; a failure after it (syncing the folder) leaves the new content
// in place, just not yet certain to survive a power cut.
Result<void> write_durably(const std::filesystem::path& path, std::span<const std::byte> bytes,
                           mode_t mode = 0600);
Result<void> write_durably(const std::filesystem::path& path, std::string_view text,
                           mode_t mode = 0600);

// The whole file. A missing file gives the code not_found_code.
Result<std::string> read_file(const std::filesystem::path& path);

// Removes a file; a file that is already gone is not an error.
Result<void> remove_if_exists(const std::filesystem::path& path);

}  // namespace vostrel::file
