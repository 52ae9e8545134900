#include "app/account_tasks.hpp"

#include <chrono>
#include <utility>
#include <variant>

#include "core/interval.hpp"
#include "core/log.hpp"
#include "engine/risk/off_quotes_pause.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kTarget = "vostrel_desktop_lib";

// The last four characters, or the whole text when it is shorter.
std::string_view last_four(std::string_view text) {
    std::size_t start = text.size();
    for (int kept = 0; kept < 4 && start > 0;) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++kept;
    }
    return text.substr(start);
}

}  // namespace

tasks::MakeWork make_execution_watch_work(std::shared_ptr<engine::Engine> engine) {
    return [engine]() -> tasks::Work {
        return [engine](std::stop_token stop) {
            auto events = engine->subscribe();
            risk::RejectionCount rejections;
            for (;;) {
                auto received = events.recv(stop);
                if (const auto* event = std::get_if<engine::EngineEvent>(&received)) {
                    risk::observe_for_off_quotes(*engine, rejections, *event);
                } else if (!std::holds_alternative<Lagged>(received)) {
                    return;  // closed, or the program is quitting
                }
            }
        };
    };
}

bool remember_trading_account(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                              const std::string& account) {
    auto guard = settings::lock_settings(settings);
    if (!guard->vostrel_account.empty()) return false;
    guard->vostrel_account = account;
    if (auto saved = settings::save_settings(*guard, data_dir); !saved) {
        log::warn(kTarget, "could not save the trading account: {}", saved.error().message);
    } else {
        log::info(kTarget, "trading account \u2026{} remembered: other connected terminals get no orders",
                  last_four(account));
    }
    return true;
}

tasks::MakeWork make_trading_account_work(std::shared_ptr<engine::Engine> engine,
                                          std::shared_ptr<settings::SettingsCell> settings,
                                          std::filesystem::path data_dir) {
    return [engine, settings, data_dir]() -> tasks::Work {
        return [engine, settings, data_dir](std::stop_token stop) {
            Interval every(std::chrono::seconds(5));
            while (every.tick(stop)) {
                const auto bound = engine::status_slot_get(*engine);
                if (!bound) continue;
                remember_trading_account(*settings, data_dir, *bound);
                return;
            }
        };
    };
}

}  // namespace vostrel::app
