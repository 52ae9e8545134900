#include "app/shell_permissions.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace vostrel::app {
namespace {

// Who may call what. Columns: module, operation, main, companion, served here.
constexpr bool Y = true;   // granted / served
constexpr bool N = false;

constexpr std::array kShellOperations = std::to_array<ShellOperation>({
    // Shell core default set, both windows.
    {"application", "bundle_type", Y, Y, N},
    {"application", "identifier", Y, Y, N},
    {"application", "name", Y, Y, N},
    {"application", "register_listener", Y, Y, N},
    {"application", "remove_listener", Y, Y, N},
    {"application", "supports_multiple_windows", Y, Y, N},
    {"application", "shell_version", Y, Y, N},
    {"application", "program_version", Y, Y, Y},

    {"events", "emit", Y, Y, Y},
    {"events", "emit_to", Y, Y, Y},
    {"events", "listen", Y, Y, Y},
    {"events", "unlisten", Y, Y, Y},

    {"images", "from_bytes", Y, Y, N},
    {"images", "from_path", Y, Y, N},
    {"images", "new", Y, Y, N},
    {"images", "rgba", Y, Y, N},
    {"images", "size", Y, Y, N},

    {"menus", "append", Y, Y, N},
    {"menus", "create_default", Y, Y, N},
    {"menus", "get", Y, Y, N},
    {"menus", "insert", Y, Y, N},
    {"menus", "is_checked", Y, Y, N},
    {"menus", "is_enabled", Y, Y, N},
    {"menus", "items", Y, Y, N},
    {"menus", "new", Y, Y, N},
    {"menus", "popup", Y, Y, N},
    {"menus", "prepend", Y, Y, N},
    {"menus", "remove", Y, Y, N},
    {"menus", "remove_at", Y, Y, N},
    {"menus", "set_accelerator", Y, Y, N},
    {"menus", "set_as_app_menu", Y, Y, N},
    {"menus", "set_as_help_menu", Y, Y, N},
    {"menus", "set_as_window_menu", Y, Y, N},
    {"menus", "set_as_windows_menu", Y, Y, N},
    {"menus", "set_checked", Y, Y, N},
    {"menus", "set_enabled", Y, Y, N},
    {"menus", "set_icon", Y, Y, N},
    {"menus", "set_text", Y, Y, N},
    {"menus", "text", Y, Y, N},

    {"paths", "basename", Y, Y, N},
    {"paths", "dirname", Y, Y, N},
    {"paths", "extname", Y, Y, N},
    {"paths", "is_absolute", Y, Y, N},
    {"paths", "join", Y, Y, N},
    {"paths", "normalize", Y, Y, N},
    {"paths", "resolve", Y, Y, N},
    {"paths", "resolve_directory", Y, Y, N},

    {"resources", "close", Y, Y, Y},

    {"tray", "get_by_id", Y, Y, N},
    {"tray", "new", Y, Y, N},
    {"tray", "remove_by_id", Y, Y, N},
    {"tray", "set_icon", Y, Y, N},
    {"tray", "set_icon_as_template", Y, Y, N},
    {"tray", "set_icon_with_as_template", Y, Y, N},
    {"tray", "set_menu", Y, Y, N},
    {"tray", "set_show_menu_on_left_click", Y, Y, N},
    {"tray", "set_temp_dir_path", Y, Y, N},
    {"tray", "set_title", Y, Y, N},
    {"tray", "set_tooltip", Y, Y, N},
    {"tray", "set_visible", Y, Y, N},

    {"webviews", "list_webviews", Y, Y, N},
    {"webviews", "toggle_devtools", Y, Y, N},
    {"webviews", "webview_position", Y, Y, N},
    {"webviews", "webview_size", Y, Y, N},

    // A page in a browser cannot be placed, sized or focused by the program,
    // nor can the program read where the browser put it.
    {"windows", "activity_name", Y, Y, N},
    {"windows", "available_monitors", Y, Y, N},
    {"windows", "current_monitor", Y, Y, N},
    {"windows", "cursor_position", Y, Y, N},
    {"windows", "list_windows", Y, Y, N},
    {"windows", "inner_position", Y, Y, N},
    {"windows", "inner_size", Y, Y, N},
    {"windows", "toggle_maximize", Y, Y, N},
    {"windows", "is_always_on_top", Y, Y, N},
    {"windows", "is_closable", Y, Y, N},
    {"windows", "is_decorated", Y, Y, N},
    {"windows", "is_enabled", Y, Y, N},
    {"windows", "is_focused", Y, Y, N},
    {"windows", "is_fullscreen", Y, Y, N},
    {"windows", "is_maximizable", Y, Y, N},
    {"windows", "is_maximized", Y, Y, N},
    {"windows", "is_minimizable", Y, Y, N},
    {"windows", "is_minimized", Y, Y, N},
    {"windows", "is_resizable", Y, Y, N},
    {"windows", "is_visible", Y, Y, N},
    {"windows", "monitor_from_point", Y, Y, N},
    {"windows", "outer_position", Y, Y, N},
    {"windows", "outer_size", Y, Y, N},
    {"windows", "primary_monitor", Y, Y, N},
    {"windows", "scale_factor", Y, Y, N},
    {"windows", "scene_identifier", Y, Y, N},
    {"windows", "theme", Y, Y, N},
    {"windows", "title", Y, Y, N},
    // The companion window only.
    {"windows", "set_focus", N, Y, N},
    {"windows", "set_position", N, Y, N},
    {"windows", "set_size", N, Y, N},
    {"windows", "start_dragging", N, Y, N},

    // The main window only.
    {"opener", "open_url", Y, N, Y},
    {"opener", "reveal_item_in_dir", Y, N, N},
    {"process", "restart", Y, N, Y},
    {"updater", "check", Y, N, Y},
    {"updater", "download", Y, N, Y},
    // Installing is the system package manager's job on this platform.
    {"updater", "download_and_install", Y, N, N},
    {"updater", "install", Y, N, N},
});

static_assert(std::ranges::count(kShellOperations, true, &ShellOperation::main) == 99);
static_assert(std::ranges::count(kShellOperations, true, &ShellOperation::companion) == 96);

constexpr std::array kOpenerScope = std::to_array<std::string_view>({
    "mailto:*",
    "tel:*",
    "http://*",
    "https://*",
});

constexpr std::array kPageEvents = std::to_array<PageEvent>({
    {"navigate", std::nullopt},
    {"companion-antic", "companion"},
    {"companion-docked-reply", "companion"},
    {"companion-docked-thinking", "companion"},
});

// "*" matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

const ShellOperation* find_operation(std::string_view module, std::string_view operation) {
    const auto it = std::ranges::find_if(kShellOperations, [&](const ShellOperation& op) {
        return op.module == module && op.operation == operation;
    });
    return it == kShellOperations.end() ? nullptr : &*it;
}

bool granted(const ShellOperation& op, std::string_view label) {
    return (label == "main" && op.main) || (label == "companion" && op.companion);
}

}  // namespace

std::span<const ShellOperation> shell_operations() { return kShellOperations; }

Result<void> check_shell_operation(std::string_view label, std::string_view module,
                                   std::string_view operation) {
    const ShellOperation* op = find_operation(module, operation);
    if (op == nullptr || !granted(*op, label)) {
        return fail(fmt::format("Command {}.{} not allowed by ACL", module, operation));
    }
    if (!op->served) {
        return fail(fmt::format("{}.{} isn't available in a browser window.", module, operation));
    }
    return {};
}

bool opener_url_in_scope(std::string_view url) {
    return std::ranges::any_of(kOpenerScope,
                               [&](std::string_view pattern) { return glob_match(pattern, url); });
}

Result<void> check_open_url(std::string_view label, std::string_view url) {
    if (auto allowed = check_shell_operation(label, "opener", "open_url"); !allowed) {
        return allowed;
    }
    if (!opener_url_in_scope(url)) {
        return fail(fmt::format(
            "{} can't be opened: only web, mail and telephone addresses are allowed.", url));
    }
    return {};
}

std::span<const PageEvent> page_events() { return kPageEvents; }

bool page_event_allowed(std::string_view label, std::string_view name) {
    return page_event_route(label, name).has_value();
}

std::optional<PageEvent> page_event_route(std::string_view label, std::string_view name) {
    if (label != "main") return std::nullopt;
    const auto it = std::ranges::find(kPageEvents, name, &PageEvent::name);
    if (it == kPageEvents.end()) return std::nullopt;
    return *it;
}

}  // namespace vostrel::app
