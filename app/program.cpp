#include "app/program.hpp"

#include <chrono>
#include <csignal>
#include <mutex>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "agents/tasks/ready.hpp"
#include "agents/tasks/event_forwarder.hpp"
#include "agents/tasks/watchdog.hpp"
#include "app/autostart.hpp"
#include "app/background_prefs.hpp"
#include "agents/intents/intent_store.hpp"
#include "agents/accounts/journal_account.hpp"
#include "app/account_commands.hpp"
#include "app/account_tasks.hpp"
#include "app/background_tasks.hpp"
#include "app/blackout_commands.hpp"
#include "app/book_risk_commands.hpp"
#include "app/challenge_commands.hpp"
#include "app/challenge_wiring.hpp"
#include "app/emergency_commands.hpp"
#include "app/order_commands.hpp"
#include "app/position_commands.hpp"
#include "app/symbol_commands.hpp"
#include "app/data_quality_commands.hpp"
#include "app/terms_commands.hpp"
#include "app/ea_setup_commands.hpp"
#include "agents/ea_setup/setup_env.hpp"
#include "app/price_history_commands.hpp"
#include "engine/monitor/risk_monitor.hpp"
#include "app/close_to_tray.hpp"
#include "app/tray.hpp"
#include "app/tray_notifier.hpp"
#include "app/tray_status.hpp"
#include "engine/bridge/bridge_task.hpp"
#include "engine/core/bridge_link.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/engine_event.hpp"
#include "engine/core/trading_db.hpp"
#include "engine/risk/risk_limits.hpp"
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
#include "app/risk_commands.hpp"
#include "app/settings_commands.hpp"
#include "app/status_commands.hpp"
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
constexpr std::chrono::seconds kRiskMonitorPeriod{5};

// Orders whose outcome the last run never learned are told apart from the
// ones still on their way, so the trader checks them.
void mark_interrupted_intents(history::HistoryStore& store) {
    const std::optional<std::int64_t> marked = intents::strat_intents_mark_interrupted(store, time::now_ms());
    if (marked && *marked > 0) {
        log::warn("orders", "{} order(s) sent before the app stopped have an unknown outcome: check them on the Trade page",
                  *marked);
    }
}

// A start that cannot go on: the reason on standard error and in the log;
// the crash marker stays, so the next start reports this run.
int failed_start(std::string_view message) {
    const std::string text = fmt::format("Failed to setup app: {}", message);
    log::error(kTarget, "{}", text);
    fmt::print(stderr, "{}\n", text);
    return kExitFailedStart;
}

// What the tray shows of the engine. The day's equity and loss halt come
// with the risk monitor's day tracker.
TrayEngineView tray_engine_view(engine::Engine& trading_engine, settings::SettingsCell& settings) {
    TrayEngineView view;
    view.ea_online = engine::ea_online(trading_engine);
    view.trading_halted = settings::lock_settings(settings)->limits.trading_halted;
    return view;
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
        const settings::Settings& taken = loaded->settings;

        auto trading_db = engine::open_trading_db(data_dir);
        if (!trading_db) {
            log::error(kTarget, "{}", trading_db.error().message);
            return std::unexpected(trading_db.error());
        }
        auto trading_engine = engine::make_engine({}, std::move(*trading_db), risk::limits_for_engine(taken.limits));
        engine::set_heartbeat_account(*trading_engine, taken.vostrel_account);

        // The windows' server stands where a desktop shell would: it exists before
        // the rest, and holds every command at the gate until the start is done.
        if (auto started = start_page_server(); !started) return started;

        if (auto started = start_engine_tasks(trading_engine, taken); !started) return started;

        auto history = history::open_history_at_start(data_dir, time::now_ms());
        if (!history) return std::unexpected(history.error());
        if (loaded->reset) settings::record_settings_reset(**history, *loaded->reset);
        mark_interrupted_intents(**history);
        install_challenge_hook(*trading_engine, *history);

        state_ = std::make_shared<AppState>(data_dir, trading_engine, std::move(*history), std::move(loaded->settings));
        state_->bridge_error = bridge_error_;
        state_->bound_port = bound_port_;
        register_settings_commands(dispatcher_, state_);
        register_program_commands(dispatcher_, ProgramServices{quit_});
        register_background_prefs_commands(dispatcher_, *state_, *autostart_);
        register_risk_commands(dispatcher_, state_, state_->loss);
        register_status_commands(dispatcher_, state_);
        register_blackout_commands(dispatcher_, state_);
        register_book_risk_commands(dispatcher_, state_);
        register_position_commands(dispatcher_, state_);
        register_emergency_commands(dispatcher_, state_);
        register_order_commands(dispatcher_, state_);
        register_challenge_commands(dispatcher_, state_);
        register_terms_commands(dispatcher_, state_);
        register_price_history_commands(dispatcher_, state_, state_->tools_busy,
                                        [this](std::string_view event, const nlohmann::json& payload) {
                                            if (pages_) pages_->emit(event, payload);
                                        });
        register_account_commands(dispatcher_, state_);
        auto ea_setup = std::make_shared<EaSetup>();
        ea_setup->env = ea_setup::system_setup_env(state_->data_dir);
        register_ea_setup_commands(dispatcher_, state_, ea_setup);
        register_symbol_commands(dispatcher_, state_);
        register_data_quality_commands(dispatcher_, state_, secrets_->store);

        // The application state exists from here on: tasks that wait for it may go.
        tasks::mark_ready();
        if (in_app_log) {
            log_sink_.emplace(std::move(*in_app_log), state_->history,
                              [this](const nlohmann::ordered_json& entry) {
                                  pages_->emit(history::kLogEvent, nlohmann::json(entry));
                              });
        }
        log::info(kTarget, "Kestrow Vostrel {} started", VOSTREL_VERSION);

        set_up_tray();
        const settings::AppPrefs prefs = settings::lock_settings(state_->settings)->prefs;
        if (!keep_main_window_hidden_at_start(line_.minimized, prefs)) show_main_window();
        close_to_tray_.emplace(CloseToTrayServices{state_->settings, data_dir, *notifier_, quit_, tray_ != nullptr});
        {
            // Pages may have connected while the start went on: tell it of them.
            std::lock_guard lock(presence_mutex_);
            close_to_tray_watch_ = &*close_to_tray_;
            if (main_pages_ == 0 && main_page_left_early_) {
                // The main page came and went during the start: it went away as the window closes.
                close_to_tray_watch_->window_opened("main");
                close_to_tray_watch_->window_closed("main");
            }
            for (int page = 0; page < main_pages_; ++page) close_to_tray_watch_->window_opened("main");
        }

        task_bodies_.tray_status = make_tray_status_work(
            tray_, std::shared_ptr<settings::SettingsCell>(state_, &state_->settings),
            [engine = state_->engine, state = state_] { return tray_engine_view(*engine, state->settings); });
        task_bodies_.journal = accounts::make_journal_account_work(state_->engine, state_->history);
        task_bodies_.execution_watch = make_execution_watch_work(state_->engine);
        task_bodies_.trading_account = make_trading_account_work(
            state_->engine, std::shared_ptr<settings::SettingsCell>(state_, &state_->settings), state_->data_dir);
        task_bodies_.challenge_news = challenge_news_task(state_->engine, no_calendar_releases);
        auto watchdog = watchdog_inputs(state_, std::make_shared<tasks::WatchdogState>(), supervisor_);
        task_bodies_.auto_mode_watchdog = tasks::watchdog_work(std::move(watchdog));
        for (const StartPoint point : {StartPoint::after_ready, StartPoint::after_tray, StartPoint::companion,
                                       StartPoint::alert_channels, StartPoint::after_companion_window,
                                       StartPoint::after_usage_recorder}) {
            if (auto started = start_background_tasks(point, task_bodies_, spawner()); !started) return started;
        }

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
        {
            std::lock_guard lock(presence_mutex_);
            close_to_tray_watch_ = nullptr;
        }
        instance_.reset();
        log_sink_.reset();
        if (pages_) pages_->stop();
        // Commands and tasks waiting on the terminal give up, so the joins below are quick.
        if (state_) state_->engine->end_waits();
        executor_.stop();
        supervisor_.stop_all();
        remove_running_marker();
    }

private:
    void show_main_window() { open_window_address(desktop_, "main", pages_->main_url()); }

    SpawnTask spawner() {
        return [this](std::string name, tasks::MakeWork make_work) { supervisor_.spawn(std::move(name), std::move(make_work)); };
    }

    Result<void> start_page_server() {
        PageServerOptions options;
        options.data_dir = data_dir_;
        options.port = line_.page_port.value_or(kDefaultPagePort);
        options.on_command = gate_.sink();
        options.on_page_event = [this](const std::string& label, const std::string& name, nlohmann::json payload) {
            route_page_event(shell_, label, name, payload);
        };
        options.on_shell_operation = [this](const std::string& label, std::string_view module,
                                            std::string_view operation, const nlohmann::json& args) {
            return run_shell_operation(shell_, label, module, operation, args);
        };
        options.on_window_opened = [this](const std::string& label) {
            std::lock_guard lock(presence_mutex_);
            if (label == "main") ++main_pages_;
            if (close_to_tray_watch_) close_to_tray_watch_->window_opened(label);
        };
        options.on_window_closed = [this](const std::string& label) {
            std::lock_guard lock(presence_mutex_);
            if (label == "main") --main_pages_;
            if (close_to_tray_watch_) {
                close_to_tray_watch_->window_closed(label);
            } else if (label == "main" && main_pages_ == 0) {
                main_page_left_early_ = true;
            }
        };
        auto pages = PageServer::start(std::move(options));
        if (!pages) return std::unexpected(pages.error());
        pages_ = std::move(*pages);
        return {};
    }

    // The tasks that start right after the engine: the bridge for the Expert
    // Advisor and the engine's events to the pages.
    Result<void> start_engine_tasks(const std::shared_ptr<engine::Engine>& trading_engine,
                                    const settings::Settings& taken) {
        bridge::BridgeTaskInputs bridge_inputs;
        bridge_inputs.port = taken.bridge_port;
        bridge_inputs.api_key = taken.api_key;
        bridge_inputs.engine = std::make_shared<engine::EngineBridgeLink>(trading_engine);
        bridge_inputs.error_text = bridge_error_;
        bridge_inputs.listen_port = bound_port_;
        bridge_inputs.wait_until_ready = [](std::stop_token stop) { return tasks::wait_until_ready(stop); };
        bridge_inputs.shared = std::make_shared<bridge::BridgeShared>(std::make_shared<time::SystemWallClock>());
        bridge_inputs.send_alert = [this](const bridge::BridgeAlert& alert) {
            // The trade-alert path comes with the alerts; until then the desktop notice and the log.
            if (notifier_) notifier_->notify(alert.title, alert.body);
            log::error(kTarget, "{}: {}", alert.title, alert.body);
        };
        task_bodies_.risk_monitor = [trading_engine] {
            return [trading_engine](std::stop_token stop) {
                engine::run_risk_monitor(*trading_engine, kRiskMonitorPeriod, stop);
            };
        };
        task_bodies_.metatrader_bridge = [bridge_inputs] {
            return [bridge_inputs](std::stop_token stop) { bridge::bridge_server(stop, bridge_inputs); };
        };
        task_bodies_.engine_events_to_screen = tasks::event_forwarder_work<engine::EngineEvent>(
            "Engine events to the screen", trading_engine->subscribe(), [this](const engine::EngineEvent& event) {
                pages_->emit("engine-event", nlohmann::json(engine::engine_event_json(event)));
            });
        return start_background_tasks(StartPoint::after_engine, task_bodies_, spawner());
    }

    void set_up_tray() {
        notifier_ = make_desktop_notifier(desktop_.available);
        if (!desktop_.available) return;
        auto actions = std::make_shared<TrayMenuActions>();
        actions->open_main_window = [this] { show_main_window(); };
        actions->quit = [this] { quit_from_tray(quit_); };
        auto tray = create_tray(actions);
        if (!tray) {
            log::error(kTarget, "could not create the tray icon: {}", tray.error().message);
            return;
        }
        tray_ = std::move(*tray);
    }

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
    std::shared_ptr<TextCell> bridge_error_ = std::make_shared<TextCell>();
    std::shared_ptr<std::atomic<std::uint16_t>> bound_port_ = std::make_shared<std::atomic<std::uint16_t>>(0);
    std::shared_ptr<AppState> state_;
    std::unique_ptr<XdgAutostart> autostart_ = XdgAutostart::for_this_program();
    std::unique_ptr<Notifier> notifier_;
    std::shared_ptr<Tray> tray_;
    TaskBodies task_bodies_;
    const time::SystemWallClock wall_clock_;
    const time::SystemMonotonicClock monotonic_clock_;
    tasks::HealthTable task_health_;
    tasks::Supervisor supervisor_{task_health_, {wall_clock_, monotonic_clock_}};
    CommandExecutor executor_;
    CommandDispatcher dispatcher_{executor_};
    CommandGate gate_{dispatcher_.sink()};
    std::unique_ptr<PageServer> pages_;
    // Set once the settings exist; the page server's threads read it.
    std::optional<CloseToTray> close_to_tray_;
    std::mutex presence_mutex_;  // the two below
    int main_pages_ = 0;         // main-window pages connected now
    bool main_page_left_early_ = false;
    CloseToTray* close_to_tray_watch_ = nullptr;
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
