// vostrel-ea-sim: stands in for a MetaTrader terminal running the Expert
// Advisor, against the bridge of a running Vostrel, until interrupted.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <pthread.h>

#include "core/clock.hpp"
#include "core/durable_file.hpp"
#include "core/time.hpp"
#include "tools/ea-sim/bridge_transport.hpp"
#include "tools/ea-sim/ea_client.hpp"
#include "tools/ea-sim/sim_config.hpp"
#include "tools/ea-sim/symbols.hpp"
#include "tools/ea-sim/terminal.hpp"

namespace {

using namespace vostrel;
using namespace vostrel::ea_sim;

// SIGINT and SIGTERM are blocked and waited for between polls, so the
// loop ends cleanly without a signal handler.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    }
    // Waits up to `duration`; true when a stop signal arrived.
    bool wait_for(std::chrono::nanoseconds duration) const {
        if (duration <= std::chrono::nanoseconds::zero()) return false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>((duration - seconds).count())};
        return sigtimedwait(&set_, nullptr, &timeout) > 0;
    }

private:
    sigset_t set_{};
};

void print_line(std::string_view text) {
    const std::int64_t now = time::now_ms();
    if (const auto clock = time::utc_time(now)) {
        fmt::print("{:02}:{:02}:{:02}.{:03} {}\n", clock->hour, clock->minute, clock->second, clock->millisecond, text);
    } else {
        fmt::print("{}\n", text);
    }
    std::fflush(stdout);
}

EaSettings ea_settings(const SimConfig& config) {
    EaSettings settings;
    settings.key = config.key_fault == KeyFault::Wrong ? "wrong-" + config.key : config.key;
    settings.empty_key = config.key_fault == KeyFault::Empty;
    if (settings.empty_key) settings.key.clear();
    settings.login = config.login;
    settings.server = config.server;
    settings.platform = config.platform;
    settings.version = config.version;
    settings.chart = config.chart;
    settings.outdated = config.outdated;
    settings.repeat_frames = config.repeat_frames;
    return settings;
}

// "EURUSD-H1" runs on EURUSD: the symbol is what stands before the last "-".
std::string chart_symbol(const std::string& chart) {
    const auto dash = chart.rfind('-');
    return dash == std::string::npos || dash == 0 ? chart : chart.substr(0, dash);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto config = build_config(args, [](const std::filesystem::path& path) { return file::read_file(path); });
    if (!config) {
        const bool help = config.error().code == "HELP";
        std::fputs(config.error().message.c_str(), help ? stdout : stderr);
        if (!help) std::fputs("\n", stderr);
        return help ? 0 : 2;
    }
    const auto address = parse_bridge_url(config->bridge_url);
    if (!address) {
        fmt::print(stderr, "{}\n", address.error().message);
        return 2;
    }

    const StopSignals stop_signals;
    const std::int64_t start_ms = time::now_ms();
    TerminalSetup setup;
    setup.identity = {config->login, config->server, config->platform, config->currency};
    setup.balance = config->equity;
    setup.chart_symbol = chart_symbol(config->chart);
    setup.seed = config->seed;
    Terminal terminal(setup, standard_symbols(), FaultPlan(config->faults), start_ms);
    HttpTransport transport(*address);
    EaClient client(ea_settings(*config), terminal, transport, config->events, start_ms, print_line);

    print_line(fmt::format("vostrel-ea-sim: account {} on {} ({}), bridge {}", config->login, config->server,
                           config->platform, config->bridge_url));
    const auto interval = std::chrono::seconds(config->poll_seconds);
    auto next = std::chrono::steady_clock::now();
    while (true) {
        client.step(time::now_ms());
        // A step that ran long (a slow bridge) moves the schedule rather than
        // bunching the polls that fell due meanwhile.
        next += interval;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now + interval;
        if (stop_signals.wait_for(next - now)) break;
    }
    print_line("vostrel-ea-sim: stopped");
    return 0;
}
