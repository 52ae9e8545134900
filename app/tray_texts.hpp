#pragma once
// What the tray shows: its menu as built, and the texts the status pass
// writes into the tooltip and three menu items. Pure: no desktop needed.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agents/settings/companion_settings.hpp"

namespace vostrel::app {

inline constexpr std::string_view kTrayProductName = "Kestrow Vostrel";

enum class TrayItem { open, companion, talk, tour, stop_skills, status, halt, quit };

// One line of the menu, top to bottom; a separator has no item.
struct TrayMenuEntry {
    std::optional<TrayItem> item;
    std::string_view id;
    std::string_view label;  // until the first status pass
    bool enabled = false;
};

// The ten entries of the menu.
std::span<const TrayMenuEntry> tray_menu_entries();

// The item a menu id names, matched exactly; nullopt for any other text.
std::optional<TrayItem> tray_item_from_id(std::string_view id);

// What the status pass reads of the engine.
struct TrayEngineView {
    bool ea_online = false;
    std::optional<double> start_equity;
    std::optional<double> equity;
    bool loss_halted = false;     // today's loss limit stopped trading
    bool trading_halted = false;  // the trader's halt switch in the risk limits
};

struct TrayTexts {
    std::string tooltip;
    std::string status;
    std::string halt;
    std::string companion;
    friend bool operator==(const TrayTexts&, const TrayTexts&) = default;
};

// "MetaTrader connected" or "MetaTrader offline".
std::string tray_connection_text(bool ea_online);

// " · +0.53% today" when both equities are known and the day's start is
// above 0; otherwise empty.
std::string tray_day_suffix(std::optional<double> start_equity, std::optional<double> equity);

// "Zov Ovuv" for "bear", "Dev Ozoz" for "bull", "Voz" for anything else.
std::string_view companion_display_name(std::string_view character);

TrayTexts tray_texts(const TrayEngineView& engine, const settings::CompanionSettings& companion);

}  // namespace vostrel::app
