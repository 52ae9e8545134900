#pragma once
// The tray icon and its menu: a StatusNotifierItem when the desktop session
// hosts one; otherwise no tray, and every menu action stays reachable as a
// page command.

#include <functional>
#include <memory>
#include <string>

#include "app/quit.hpp"
#include "app/tray_texts.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// The menu's actions. An action left empty belongs to a part of the program
// that is not there; its item is shown disabled rather than doing nothing.
struct TrayMenuActions {
    std::function<void()> open_main_window;
    std::function<void()> toggle_companion;
    std::function<void()> talk_to_companion;
    std::function<void()> companion_tour;
    std::function<void()> stop_companion_skills;
    std::function<void()> halt_or_resume;
    std::function<void()> quit;
};

// Whether clicking the item does something: never for the status line.
bool tray_item_enabled(const TrayMenuActions& actions, TrayItem item);

// Runs the clicked item's action; an item without one does nothing.
void run_tray_item(const TrayMenuActions& actions, TrayItem item);

// The quit step of the tray's "quit" item and of the quit_app command: logs
// "Quit from the tray menu" and asks the program to end; from then on a
// closed main window is no longer kept in the background.
void quit_from_tray(QuitRequest& quit);

// The live texts of the icon. Writes may come from any thread; a write that
// the desktop refuses is dropped, and the next status pass writes again.
class Tray {
public:
    virtual ~Tray() = default;
    virtual void set_tooltip(const std::string& text) = 0;
    virtual void set_item_text(TrayItem item, const std::string& text) = 0;
};

// Creates the icon and its menu, running the desktop's
// event loop on a thread of its own until the tray is destroyed. Fails with
// a sentence when there is no desktop session, no StatusNotifierItem host on
// the session bus, or the toolkit cannot start.
Result<std::shared_ptr<Tray>> create_tray(std::shared_ptr<const TrayMenuActions> actions);

}  // namespace vostrel::app
