#include "app/tray.hpp"

#include "core/log.hpp"

namespace vostrel::app {
namespace {

const std::function<void()>* action_of(const TrayMenuActions& actions, TrayItem item) {
    switch (item) {
        case TrayItem::open: return &actions.open_main_window;
        case TrayItem::companion: return &actions.toggle_companion;
        case TrayItem::talk: return &actions.talk_to_companion;
        case TrayItem::tour: return &actions.companion_tour;
        case TrayItem::stop_skills: return &actions.stop_companion_skills;
        case TrayItem::halt: return &actions.halt_or_resume;
        case TrayItem::quit: return &actions.quit;
        case TrayItem::status: return nullptr;
    }
    return nullptr;
}

}  // namespace

bool tray_item_enabled(const TrayMenuActions& actions, TrayItem item) {
    const auto* action = action_of(actions, item);
    return action && *action;
}

void run_tray_item(const TrayMenuActions& actions, TrayItem item) {
    if (const auto* action = action_of(actions, item); action && *action) (*action)();
}

void quit_from_tray(QuitRequest& quit) {
    log::info("vostrel_desktop_lib::background", "Quit from the tray menu");
    quit.request("Quit from the tray menu");
}

}  // namespace vostrel::app
