#pragma once
// Where the MetaTrader setup looks and which programs it calls. The program
// builds one from the environment; tests build their own with fake prefixes,
// a fake /proc, a fake hosts file and small recording scripts.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vostrel::ea_setup {

struct SetupEnv {
    // Wine prefixes searched for terminals, in this order, duplicates allowed.
    std::vector<std::filesystem::path> wine_prefixes;
    std::filesystem::path proc_root = "/proc";
    std::filesystem::path hosts_path = "/etc/hosts";
    // Holds "Corvale.ex4" and "Corvale.ex5", the compiled EA the program carries.
    std::filesystem::path payload_dir;
    std::string wine = "wine";
    std::string wmctrl = "wmctrl";
    std::string pkexec = "pkexec";
    // An X display the window tools can reach.
    bool has_display = false;
    std::function<void(std::chrono::milliseconds)> pause;
    // Today's local date as "%Y%m%d", the name of the day's MetaTrader logs.
    std::function<std::string()> today;
};

// $WINEPREFIX, ~/.wine and ~/.mt5; "<app data>/ea-payload"; DISPLAY or
// WAYLAND_DISPLAY; real sleeps and the local date.
SetupEnv system_setup_env(const std::filesystem::path& app_data_dir);

}  // namespace vostrel::ea_setup
