#include "agents/settings/settings_reset_store.hpp"

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"

namespace vostrel::settings {

void record_settings_reset(history::HistoryStore& store, const SettingsReset& reset) {
    history::app_kv_set(store, history::kv_key::settings_reset, settings_reset_text(reset));
}

std::optional<SettingsReset> take_settings_reset_notice(history::HistoryStore& store) {
    const auto stored = history::app_kv_get(store, history::kv_key::settings_reset);
    if (!stored) return std::nullopt;
    auto reset = settings_reset_from_text(*stored);
    if (!reset || reset->shown) return std::nullopt;
    reset->shown = true;
    record_settings_reset(store, *reset);
    return *reset;
}

}  // namespace vostrel::settings
