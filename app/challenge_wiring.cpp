#include "app/challenge_wiring.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "agents/challenge/challenge_store.hpp"
#include "core/log.hpp"
#include "core/number_text.hpp"
#include "core/stop_sleep.hpp"
#include "core/text_unicode.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_rules.hpp"
#include "engine/risk/blackout_store.hpp"

namespace vostrel::app {
namespace {

constexpr std::int64_t kLookBackMs = 21'600'000;     // 6 hours
constexpr std::int64_t kLookAheadMs = 691'200'000;   // 8 days
constexpr auto kRefreshPeriod = std::chrono::seconds(300);

std::string_view title_case(challenge::DailyBasis basis) {
    switch (basis) {
        case challenge::DailyBasis::Balance: return "Balance";
        case challenge::DailyBasis::Equity: return "Equity";
        case challenge::DailyBasis::Higher: break;
    }
    return "Higher";
}

bool is_all(std::string_view currency) {
    return currency.size() == 3 && (currency[0] | 0x20) == 'a' && (currency[1] | 0x20) == 'l' &&
           (currency[2] | 0x20) == 'l';
}

}  // namespace

Result<std::vector<CalendarRelease>> no_calendar_releases(std::int64_t, std::int64_t) {
    return std::vector<CalendarRelease>{};
}

void save_changed_challenge(history::HistoryStore& history, const challenge::Challenge& challenge) {
    if (auto saved = challenge::update_challenge(history, challenge); !saved) {
        log::warn(kChallengeTarget, "challenge not saved: {}", saved.error().message);
    }
}

void install_challenge_hook(engine::Engine& engine, history::SharedHistoryStore history) {
    *engine.challenge_hook.lock() = [history](const challenge::Challenge& changed) {
        save_changed_challenge(*history, changed);
    };
    auto loaded = challenge::load_active_challenge(*history);
    if (!loaded) {
        log::error(kChallengeTarget, "could not load the challenge: {}", loaded.error().message);
        return;
    }
    if (!*loaded) return;
    const challenge::Challenge& found = (*loaded)->challenge;
    log::info(kChallengeTarget, "challenge \"{}\" phase {} on account {} is active ({})", found.name, found.phase,
              found.account, found.state.status);
    challenge::set_challenge(engine, found);
}

void log_challenge_rules(std::string_view label, const challenge::Challenge& c) {
    const challenge::ChallengeRules& r = c.rules;
    const auto target = challenge::phase_target_pct(r, c.phase);
    const std::string target_text = target ? "Some(" + float_text_for_messages(*target) + ")" : "None";
    log::info(kChallengeTarget,
              "{}: \"{}\" phase {} on account {}, start balance {:.2f}: target {}%, daily loss {}% ({}), maximum loss "
              "{}% ({}), {} trading days, buffer {}%",
              label, c.name, c.phase, c.account, c.start_balance, target_text, decimal_sentence_text(r.daily_loss_pct),
              title_case(r.daily_basis), decimal_sentence_text(r.max_loss_pct),
              r.drawdown == challenge::DrawdownMode::Trailing ? "Trailing" : "Static", r.min_trading_days,
              decimal_sentence_text(r.buffer_pct));
    if (r.auto_flatten_pct > 0) {
        log::warn(kChallengeTarget,
                  "challenge auto-flatten is ON: every open position is closed once today's loss reaches {}% of the "
                  "daily limit",
                  decimal_sentence_text(r.auto_flatten_pct));
    }
}

risk::Blackout challenge_blackout_from_event(const CalendarRelease& release, std::uint32_t news_minutes) {
    const std::int64_t window = static_cast<std::int64_t>(news_minutes == 0 ? 1 : news_minutes) * 60'000;
    risk::Blackout blackout;
    blackout.id = 0;
    blackout.start_ms = release.at_ms - window;
    blackout.end_ms = release.at_ms + window;
    if (!release.currency.empty() && !is_all(release.currency)) blackout.symbols = {release.currency};
    blackout.reason = std::string(text::trim(release.currency + " " + release.title));
    blackout.source = "challenge";
    return blackout;
}

void refresh_challenge_blackouts(engine::Engine& engine, const CalendarReader& calendar) {
    const auto running = challenge::challenge_get(engine);
    std::vector<risk::Blackout> list;
    if (running && running->rules.no_news) {
        const std::int64_t now = engine.wall_ms();
        auto releases = calendar(now - kLookBackMs, now + kLookAheadMs);
        if (releases) {
            for (const CalendarRelease& release : *releases) {
                if (release.impact != "high") continue;
                list.push_back(challenge_blackout_from_event(release, running->rules.news_minutes));
            }
        }
    }
    risk::set_challenge_blackouts(engine, std::move(list));
}

tasks::MakeWork challenge_news_task(std::shared_ptr<engine::Engine> engine, CalendarReader calendar) {
    return [engine = std::move(engine), calendar = std::move(calendar)]() -> tasks::Work {
        return [engine, calendar](std::stop_token stop) {
            while (!stop.stop_requested()) {
                refresh_challenge_blackouts(*engine, calendar);
                if (!sleep_for(stop, kRefreshPeriod)) return;
            }
        };
    };
}

}  // namespace vostrel::app
