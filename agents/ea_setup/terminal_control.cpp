#include "agents/ea_setup/terminal_control.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "agents/ea_setup/child_process.hpp"
#include "agents/ea_setup/discovery.hpp"
#include "agents/ea_setup/wine_processes.hpp"

namespace vostrel::ea_setup {
namespace fs = std::filesystem;
namespace {

constexpr int kCloseTests = 60;
constexpr std::chrono::milliseconds kCloseWait{500};

struct Window {
    std::string id;
    pid_t pid = 0;
};

// `wmctrl -l -p`: "<id> <desktop> <pid> <machine> <title>", in the window manager's order.
std::vector<Window> list_windows(const SetupEnv& env) {
    std::vector<Window> windows;
    if (!env.has_display) return windows;
    const auto listed = run_and_wait(command(env.wmctrl, {"-l", "-p"}));
    if (!listed || listed->exit_code != 0) return windows;
    std::istringstream lines(listed->out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Window window;
        std::string desktop, pid_text;
        if (!(words >> window.id >> desktop >> pid_text)) continue;
        const auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), window.pid);
        if (ec == std::errc() && window.pid > 0) windows.push_back(window);
    }
    return windows;
}

}  // namespace

Result<void> close_terminal(const SetupEnv& env, const fs::path& data_dir) {
    if (!find_install_dir(data_dir)) return fail("this MetaTrader's program folder was not found");
    const auto pids = terminal_processes(env, data_dir);
    bool asked = false;
    for (const auto& window : pids.empty() ? std::vector<Window>{} : list_windows(env)) {
        if (std::find(pids.begin(), pids.end(), window.pid) == pids.end()) continue;
        asked = run_and_wait(command(env.wmctrl, {"-i", "-c", window.id})).has_value() || asked;
    }
    for (int test = 0; test < kCloseTests; ++test) {
        if (!terminal_running(env, data_dir)) return {};
        // Without a close request (no display, no window) waiting cannot help.
        if (!asked) break;
        if (env.pause) env.pause(kCloseWait);
    }
    return fail("MetaTrader did not close; close it yourself and press Connect again");
}

Result<void> start_terminal(const SetupEnv& env, const fs::path& data_dir, Platform platform,
                            const std::optional<fs::path>& startup_file) {
    const std::string_view exe = terminal_exe_name(platform);
    const auto install = find_install_dir(data_dir);
    if (!install) return fail(fmt::format("{} was not found next to this MetaTrader's data", exe));
    const fs::path prefix = wine_prefix_of(data_dir).value_or(fs::path());
    std::vector<std::string> args{(*install / exe).string()};
    if (startup_file) {
        const std::string ini = windows_path_of(prefix, *startup_file);
        args.push_back(platform == Platform::mt5 ? "/config:" + ini : ini);
    }
    std::vector<std::pair<std::string, std::string>> extra;
    if (!prefix.empty()) extra.emplace_back("WINEPREFIX", prefix.string());
    ChildRun run = command(env.wine, std::move(args));
    run.env = std::move(extra);
    run.working_dir = *install;
    auto started = start_detached(run);
    if (!started) return fail(started.error().message);
    return {};
}

Result<std::string> bring_terminal_forward(const SetupEnv& env) {
    const auto terminals = discover_terminals(env);
    if (terminals.empty()) {
        return fail("I couldn't find MetaTrader on this computer. Settings → Connect shows how to install it.");
    }
    const auto running = std::find_if(terminals.begin(), terminals.end(), [](const auto& t) { return t.running; });
    const TerminalInfo& chosen = running != terminals.end() ? *running : terminals.front();
    if (!chosen.running) {
        auto started = start_terminal(env, chosen.data_dir, chosen.platform, std::nullopt);
        if (!started) return std::unexpected(started.error());
        return fmt::format("Starting {}. It takes a few seconds.", chosen.name);
    }
    const std::string_view exe = terminal_exe_name(chosen.platform);
    const auto processes = list_processes(env.proc_root);
    for (const auto& window : list_windows(env)) {
        const auto owner = std::find_if(processes.begin(), processes.end(),
                                        [&](const WineProcess& p) { return p.pid == window.pid; });
        if (owner == processes.end() || owner->program_name != exe) continue;
        // wmctrl -a restores a minimized window and raises it.
        const auto raised = run_and_wait(command(env.wmctrl, {"-i", "-a", window.id}));
        if (raised && raised->exit_code == 0) return fmt::format("Brought {} to the front.", chosen.name);
        break;
    }
    return fmt::format("{} is already running.", chosen.name);
}

}  // namespace vostrel::ea_setup
