#pragma once
// Where the one-time settings notice waits for the page: the history
// store's key-value table, under "settings_reset".

#include <optional>

#include "agents/history/history_store.hpp"
#include "agents/settings/settings_reset.hpp"

namespace vostrel::settings {

// Replaces the stored record. A failure to write is dropped: the notice is a
// courtesy, and the set-aside file and the log already tell the story.
void record_settings_reset(history::HistoryStore& store, const SettingsReset& reset);

// The record for the page, once: nothing when none is stored, it cannot be
// read, or it was shown already; otherwise the record marked shown (and
// stored so).
std::optional<SettingsReset> take_settings_reset_notice(history::HistoryStore& store);

}  // namespace vostrel::settings
