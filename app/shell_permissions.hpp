#pragma once
// What each window's page may ask of the shell itself, as opposed to the
// program's commands: the fixed permission table, the opener's address scope,
// and the events a page may send to the windows.

#include <optional>
#include <span>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::app {

// One shell operation and the windows granted it. `served` is true when this
// program carries the operation out for a page; a granted operation it does
// not serve (a browser page cannot be moved, given a native menu, ...) fails
// with a sentence instead of pretending to succeed.
struct ShellOperation {
    std::string_view module;     // "application", "events", "windows", "opener", ...
    std::string_view operation;  // "program_version", "emit_to", "set_position", ...
    bool main;
    bool companion;
    bool served;
};

// Every granted operation. Anything not listed (window creation, exit,
// notifications, start at login, ...) is granted to no page.
std::span<const ShellOperation> shell_operations();

// Permission, then whether it can be done here. Errors:
//   "Command {module}.{operation} not allowed by ACL" for a window without the grant;
//   "{module}.{operation} isn't available in a browser window." for one not served.
Result<void> check_shell_operation(std::string_view label, std::string_view module,
                                   std::string_view operation);

// The opener's module-wide scope: "mailto:*", "tel:*", "http://*", "https://*",
// where "*" is any run of characters; matched case-sensitively and whole.
bool opener_url_in_scope(std::string_view url);

// Opening an address with the opener: the window's grant and the scope.
Result<void> check_open_url(std::string_view label, std::string_view url);

// Events a page may send. Only the main window sends any, and only these names
// (the events grant above is wider; this is the rule the page server applies).
struct PageEvent {
    std::string_view name;
    std::optional<std::string_view> target;  // a window label, or every window when empty
};

std::span<const PageEvent> page_events();

bool page_event_allowed(std::string_view label, std::string_view name);

// Where an allowed page event goes; nullopt when the event is not allowed.
std::optional<PageEvent> page_event_route(std::string_view label, std::string_view name);

}  // namespace vostrel::app
