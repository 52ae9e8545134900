#include "app/tray_texts.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

namespace vostrel::app {
namespace {

constexpr std::array<TrayMenuEntry, 10> kMenu{{
    {TrayItem::open, "open", "Open Kestrow Vostrel", true},
    {TrayItem::companion, "companion", "Show companion", true},
    {TrayItem::talk, "talk", "Talk to companion\u2026", true},
    {TrayItem::tour, "tour", "Take the tour\u2026", true},
    {TrayItem::stop_skills, "stop_skills", "Stop companion actions", true},
    {std::nullopt, "", "", false},
    {TrayItem::status, "status", "MetaTrader: starting\u2026", false},
    {TrayItem::halt, "halt", "Halt trading", true},
    {std::nullopt, "", "", false},
    {TrayItem::quit, "quit", "Quit Kestrow Vostrel", true},
}};

}  // namespace

std::span<const TrayMenuEntry> tray_menu_entries() { return kMenu; }

std::optional<TrayItem> tray_item_from_id(std::string_view id) {
    for (const auto& entry : kMenu) {
        if (entry.item && entry.id == id) return entry.item;
    }
    return std::nullopt;
}

std::string tray_connection_text(bool ea_online) {
    return ea_online ? "MetaTrader connected" : "MetaTrader offline";
}

std::string tray_day_suffix(std::optional<double> start_equity, std::optional<double> equity) {
    if (!start_equity || !equity || !std::isfinite(*start_equity) || !std::isfinite(*equity) ||
        *start_equity <= 0.0) {
        return {};
    }
    const double change = (*equity - *start_equity) / *start_equity * 100.0;
    return fmt::format(" \u00b7 {:+.2f}% today", change);
}

std::string_view companion_display_name(std::string_view character) {
    if (character == "bear") return "Zov Ovuv";
    if (character == "bull") return "Dev Ozoz";
    return "Voz";
}

TrayTexts tray_texts(const TrayEngineView& engine, const settings::CompanionSettings& companion) {
    const std::string line = tray_connection_text(engine.ea_online) +
                             tray_day_suffix(engine.start_equity, engine.equity);
    std::string_view alert;
    if (engine.trading_halted) {
        alert = "\nTrading halted";
    } else if (engine.loss_halted) {
        alert = "\nDaily loss limit hit";
    }
    return TrayTexts{
        .tooltip = fmt::format("{}\n{}{}", kTrayProductName, line, alert),
        .status = line,
        .halt = engine.trading_halted ? "Resume trading" : "Halt trading",
        .companion = fmt::format("{} {}", companion.enabled ? "Hide" : "Show",
                                 companion_display_name(companion.character)),
    };
}

}  // namespace vostrel::app
