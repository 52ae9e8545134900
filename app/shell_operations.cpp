#include "app/shell_operations.hpp"

#include <fmt/format.h>

#include "app/shell_permissions.hpp"

namespace vostrel::app {

Result<nlohmann::json> run_shell_operation(ShellServices& services, const std::string& label,
                                           std::string_view module, std::string_view operation,
                                           const nlohmann::json& args) {
    if (module == "application" && operation == "program_version") return nlohmann::json(VOSTREL_VERSION);
    if (module == "resources" && operation == "close") return nlohmann::json(nullptr);  // pages hold none here
    if (module == "events") {
        if (operation == "listen" || operation == "unlisten") return nlohmann::json(nullptr);  // every window hears every event
        const auto event = args.find("event");
        if (event == args.end() || !event->is_string()) return fail("An event needs a name.");
        route_page_event(services, label, event->get<std::string>(), args.value("payload", nlohmann::json()));
        return nlohmann::json(nullptr);
    }
    if (module == "opener" && operation == "open_url") {
        const auto url = args.find("url");
        if (url == args.end() || !url->is_string()) return fail("The link to open is missing.");
        if (auto allowed = check_open_url(label, url->get<std::string>()); !allowed) {
            return std::unexpected(allowed.error());
        }
        if (!services.desktop.available) {
            return fail(fmt::format("There is no desktop to open {} on: open it in your browser.", url->get<std::string>()));
        }
        open_window_address(services.desktop, "link", url->get<std::string>());
        return nlohmann::json(nullptr);
    }
    if (module == "process" && operation == "restart") {
        services.restart_after_quit = true;
        services.quit.request("restart asked by the page");
        return nlohmann::json(nullptr);
    }
    return fail(fmt::format("Command {}.{} not found", module, operation));
}

void route_page_event(ShellServices& services, const std::string& label, const std::string& name,
                      const nlohmann::json& payload) {
    const auto route = page_event_route(label, name);
    if (!route) return;
    services.emit(route->target.value_or(std::string_view()), name, payload);
}

}  // namespace vostrel::app
