#include "app/shell_permissions.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vostrel::app {
namespace {

// Error text, or empty when the operation goes ahead.
std::string outcome(const Result<void>& r) { return r ? std::string() : r.error().message; }

TEST(ShellPermissions, OperationsByWindow) {
    struct Row {
        std::string_view label, module, operation;
        std::string expected;
    };
    const std::vector<Row> rows{
        // What the pages really use.
        {"main", "events", "listen", ""},
        {"companion", "events", "unlisten", ""},
        {"main", "events", "emit_to", ""},
        {"main", "application", "program_version", ""},
        {"main", "updater", "check", ""},
        {"main", "process", "restart", ""},
        {"main", "resources", "close", ""},
        // Granted only to the other window.
        {"main", "windows", "set_position", "Command windows.set_position not allowed by ACL"},
        {"main", "windows", "start_dragging", "Command windows.start_dragging not allowed by ACL"},
        {"companion", "updater", "check", "Command updater.check not allowed by ACL"},
        {"companion", "process", "restart", "Command process.restart not allowed by ACL"},
        {"companion", "opener", "open_url", "Command opener.open_url not allowed by ACL"},
        // Granted to no page.
        {"main", "notifications", "notify", "Command notifications.notify not allowed by ACL"},
        {"companion", "autostart", "enable", "Command autostart.enable not allowed by ACL"},
        {"main", "windows", "close", "Command windows.close not allowed by ACL"},
        {"main", "process", "exit", "Command process.exit not allowed by ACL"},
        {"main", "opener", "open_path", "Command opener.open_path not allowed by ACL"},
        // Only the two known windows hold grants; labels match whole and by case.
        {"settings", "events", "listen", "Command events.listen not allowed by ACL"},
        {"Main", "events", "listen", "Command events.listen not allowed by ACL"},
        {"", "application", "program_version", "Command application.program_version not allowed by ACL"},
        // Granted, but a browser page cannot be placed or focused: no false success.
        {"companion", "windows", "set_position", "windows.set_position isn't available in a browser window."},
        {"companion", "windows", "outer_size", "windows.outer_size isn't available in a browser window."},
        {"main", "updater", "install", "updater.install isn't available in a browser window."},
        {"main", "menus", "popup", "menus.popup isn't available in a browser window."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.label) + " " + std::string(row.module) + "." +
                     std::string(row.operation));
        EXPECT_EQ(outcome(check_shell_operation(row.label, row.module, row.operation)), row.expected);
    }
}

TEST(ShellPermissions, OpenerAcceptsOnlyItsFourAddressForms) {
    struct Row {
        std::string_view label, url;
        std::string expected;
    };
    const std::string scope_refusal =
        " can't be opened: only web, mail and telephone addresses are allowed.";
    const std::vector<Row> rows{
        {"main", "https://example.com/a?b=c", ""},
        {"main", "http://example.com", ""},
        {"main", "mailto:someone@example.com", ""},
        {"main", "tel:+441234", ""},
        {"main", "http://", ""},
        {"main", "file:///etc/passwd", "file:///etc/passwd" + scope_refusal},
        {"main", "javascript:alert(1)", "javascript:alert(1)" + scope_refusal},
        {"main", "https:example.com", "https:example.com" + scope_refusal},
        {"main", "HTTPS://example.com", "HTTPS://example.com" + scope_refusal},
        {"main", " https://example.com", " https://example.com" + scope_refusal},
        {"main", "", scope_refusal},
        {"companion", "https://example.com", "Command opener.open_url not allowed by ACL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.label) + " " + std::string(row.url));
        EXPECT_EQ(outcome(check_open_url(row.label, row.url)), row.expected);
    }
}

TEST(ShellPermissions, PageEventsOnlyFromMainAndOnlyListedNames) {
    struct Row {
        std::string_view label, name;
        bool allowed;
        std::optional<std::string_view> target;
    };
    const std::vector<Row> rows{
        {"main", "navigate", true, std::nullopt},
        {"main", "companion-antic", true, "companion"},
        {"main", "companion-docked-reply", true, "companion"},
        {"main", "companion-docked-thinking", true, "companion"},
        {"companion", "navigate", false, std::nullopt},
        {"companion", "companion-antic", false, std::nullopt},
        {"main", "companion-say", false, std::nullopt},
        {"main", "engine-event", false, std::nullopt},
        {"main", "Navigate", false, std::nullopt},
        {"other", "navigate", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.label) + " " + std::string(row.name));
        EXPECT_EQ(page_event_allowed(row.label, row.name), row.allowed);
        const auto route = page_event_route(row.label, row.name);
        ASSERT_EQ(route.has_value(), row.allowed);
        if (route) {
            EXPECT_EQ(route->target, row.target);
        }
    }
}

}  // namespace
}  // namespace vostrel::app
