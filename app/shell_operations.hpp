#pragma once
// The shell operations the program carries out for its pages, and where the
// events that pages send go. Permissions are checked before these run.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/quit.hpp"
#include "app/window_opener.hpp"
#include "core/result.hpp"

namespace vostrel::app {

struct ShellServices {
    Desktop desktop;
    QuitRequest& quit;
    std::atomic<bool>& restart_after_quit;
    // Sends an event to every window (label empty) or to one label.
    std::function<void(std::string_view label, std::string_view event, const nlohmann::json& payload)> emit;
};

Result<nlohmann::json> run_shell_operation(ShellServices& services, const std::string& label,
                                           std::string_view module, std::string_view operation,
                                           const nlohmann::json& args);

// A page event the permission table let through goes where the table routes it.
void route_page_event(ShellServices& services, const std::string& label, const std::string& name,
                      const nlohmann::json& payload);

}  // namespace vostrel::app
