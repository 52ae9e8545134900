#pragma once
// The history database's part of the program start.

#include <cstdint>
#include <filesystem>
#include <string>

#include "agents/history/history_store.hpp"
#include "core/result.hpp"

namespace vostrel::history {

// Where the trader's records and their copies are, and how to go back to a copy.
std::string recovery_help_text(const std::filesystem::path& data_dir);

// Opens "history.db" of the data folder. When it cannot be opened the start
// must stop; the error is the text for the start-up dialog: the store's own
// sentence, a blank line, then the recovery help.
Result<SharedHistoryStore> open_history_at_start(const std::filesystem::path& data_dir, std::int64_t now_ms);

}  // namespace vostrel::history
