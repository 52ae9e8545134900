#include "app/program.hpp"

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "agents/tasks/ready.hpp"
#include "agents/tasks/supervisor.hpp"
#include "agents/history/log_sink.hpp"
#include "agents/history/startup.hpp"
#include "agents/net/http_client.hpp"
#include "agents/secrets/secret_store.hpp"
#include "agents/settings/settings_reset_store.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "app/command_executor.hpp"
#include "app/command_gate.hpp"
#include "app/command_line.hpp"
#include "app/crash_evidence.hpp"
#include "app/data_folder.hpp"
#include "app/logging_setup.hpp"
#include "app/page_server.hpp"
#include "app/program_commands.hpp"
#include "app/quit.hpp"
#include "app/settings_commands.hpp"
#include "app/settings_intake.hpp"
#include "app/shell_operations.hpp"
#include "app/single_instance.hpp"
#include "app/window_opener.hpp"
#include "core/clock.hpp"
#include "core/log.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kTarget = "vostrel_desktop_lib";
constexpr int kExitFailedStart = 101;

// A start that cannot go on: the reason on standard error and in the log;
// the crash marker stays, so the next start reports this run.
int failed_start(std::string_view message) {
    const std::string text = fmt::format("Failed to setup app: {}", message);
    log::error(kTarget, "{}", text);
    fmt::print(stderr, "{}\n", text);
    return kExitFailedStart;
}

// Everything that runs between the start and the quit. Members are destroyed
// in reverse order: nothing is served any more before the commands stop.
class RunningProgram {
public:
    RunningProgram(const CommandLine& line, std::filesystem::path data_dir, QuitRequest& quit)
        : line_(line), data_dir_(std::move(data_dir)), desktop_(detect_desktop(line.headless)), quit_(quit) {}

    // The start-up sequence of the parts that exist in this program.
    Result<void> set_up() {
        const auto& data_dir = data_dir_;
        auto in_app_log = set_up_logging(data_dir);
        set_up_crash_evidence(data_dir);

        // Before any task can reach outside: the HTTP library's one-time set-up and
        // the warning when loopback exceptions are configured.
        net::prepare_outbound_calls();

        auto secrets = secrets::open_secret_store(data_dir);
        if (!secrets) return std::unexpected(secrets.error());
        secrets_.emplace(std::move(*secrets));

        auto loaded = take_in_settings(data_dir, secrets_->store, time::now_ms());
        if (!loaded) return std::unexpected(loaded.error());

        auto history = history::open_history_at_start(data_dir, time::now_ms());
        if (!history) return std::unexpected(history.error());

        if (loaded->reset) settings::record_settings_reset(**history, *loaded->reset);

        state_ = std::make_shared<AppState>(data_dir, std::move(*history), std::move(loaded->settings));
        register_settings_commands(dispatcher_, state_);

        register_program_commands(dispatcher_, ProgramServices{quit_});

        PageServerOptions options;
        options.data_dir = data_dir;
        options.port = line_.page_port.value_or(kDefaultPagePort);
        options.on_command = gate_.sink();
        options.on_page_event = [this](const std::string& label, const std::string& name, nlohmann::json payload) {
            route_page_event(shell_, label, name, payload);
        };
        options.on_shell_operation = [this](const std::string& label, std::string_view module,
                                            std::string_view operation, const nlohmann::json& args) {
            return run_shell_operation(shell_, label, module, operation, args);
        };
        auto pages = PageServer::start(std::move(options));
        if (!pages) return std::unexpected(pages.error());
        pages_ = std::move(*pages);

        // The application state exists from here on: tasks that wait for it may go.
        tasks::mark_ready();
        if (in_app_log) {
            log_sink_.emplace(std::move(*in_app_log), state_->history,
                              [this](const nlohmann::ordered_json& entry) {
                                  if (pages_) pages_->emit(history::kLogEvent, nlohmann::json(entry));
                              });
        }
        log::info(kTarget, "Kestrow Vostrel {} started", VOSTREL_VERSION);
        show_main_window();

        auto listener = InstanceListener::start(data_dir, [this] { show_main_window(); });
        if (listener) {
            instance_ = std::move(*listener);
        } else {
            log::warn(kTarget, "a second start can't bring this window forward: {}", listener.error().message);
        }
        return {};
    }

    // Commands are served from here on.
    void mark_ready() { gate_.open(); }

    bool restart_after_quit() const { return restart_after_quit_; }

    void shut_down(std::string_view reason) {
        log::info(kTarget, "quitting: {}", reason);
        instance_.reset();
        log_sink_.reset();
        if (pages_) pages_->stop();
        executor_.stop();
        supervisor_.stop_all();
        remove_running_marker();
    }

private:
    void show_main_window() { open_window_address(desktop_, "main", pages_->main_url()); }

    const CommandLine line_;
    const std::filesystem::path data_dir_;
    const Desktop desktop_;
    QuitRequest& quit_;
    std::atomic<bool> restart_after_quit_ = false;
    ShellServices shell_{desktop_, quit_, restart_after_quit_,
                         [this](std::string_view label, std::string_view event, const nlohmann::json& payload) {
                             if (!pages_) return;
                             if (label.empty()) {
                                 pages_->emit(event, payload);
                             } else {
                                 pages_->emit_to(label, event, payload);
                             }
                         }};
    std::optional<secrets::OpenedSecretStore> secrets_;
    std::shared_ptr<AppState> state_;
    const time::SystemWallClock wall_clock_;
    const time::SystemMonotonicClock monotonic_clock_;
    tasks::HealthTable task_health_;
    tasks::Supervisor supervisor_{task_health_, {wall_clock_, monotonic_clock_}};
    CommandExecutor executor_;
    CommandDispatcher dispatcher_{executor_};
    CommandGate gate_{dispatcher_.sink()};
    std::unique_ptr<PageServer> pages_;
    std::optional<history::LogSinkThread> log_sink_;
    std::unique_ptr<InstanceListener> instance_;
};

}  // namespace

int run(int argc, char** argv) {
    // Before any thread exists, so the quit signals reach only the watcher.
    block_quit_signals();
    // A console whose reader has gone must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    auto line = parse_command_line(args);
    if (!line) {
        fmt::print(stderr, "{}\n{}\n", line.error().message, kUsage);
        return 2;
    }

    auto data_dir = resolve_data_folder(line->data_dir);
    if (data_dir) {
        if (auto created = create_data_folder(*data_dir); !created) data_dir = std::unexpected(created.error());
    }
    if (!data_dir) {
        fmt::print(stderr, "Failed to setup app: {}\n", data_dir.error().message);
        return kExitFailedStart;
    }

    // Taken before the crash marker and any database are touched.
    auto lock = InstanceLock::try_acquire(*data_dir);
    if (!lock) {
        fmt::print(stderr, "Failed to setup app: {}\n", lock.error().message);
        return kExitFailedStart;
    }
    if (!*lock) {
        if (auto asked = ask_running_instance_to_show(*data_dir); !asked) {
            fmt::print(stderr, "Vostrel is already running for {}, but {}\n", data_dir->string(),
                       asked.error().message);
            return 1;
        }
        fmt::print("Vostrel is already running for {}: its main window was asked to show.\n", data_dir->string());
        return 0;
    }

    QuitRequest quit;
    QuitSignalWatcher signals(quit);
    RunningProgram program(*line, *data_dir, quit);
    if (auto started = program.set_up(); !started) return failed_start(started.error().message);
    program.mark_ready();

    const std::string reason = quit.wait();
    program.shut_down(reason);
    if (program.restart_after_quit()) {
        // The same program with the same arguments; the instance lock is
        // released on exec, so the new image takes it again.
        ::execv("/proc/self/exe", argv);
        fmt::print(stderr, "Vostrel could not restart itself: start it again.\n");
    }
    return 0;
}

}  // namespace vostrel::app
