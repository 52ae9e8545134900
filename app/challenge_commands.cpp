#include "app/challenge_commands.hpp"

#include <cmath>
#include <utility>

#include "agents/challenge/challenge_store.hpp"
#include "core/clock.hpp"
#include "core/command_args.hpp"
#include "core/log.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_json.hpp"
#include "engine/challenge/challenge_rules.hpp"
#include "engine/challenge/challenge_status.hpp"
#include "engine/risk/blackout_store.hpp"
#include "core/json_value.hpp"

namespace vostrel::app {
namespace {
using ::vostrel::json::finite_or_null;

constexpr std::int32_t kHistoryRows = 50;
constexpr std::size_t kNameLength = 60;
constexpr std::string_view kBalanceSentence = "enter the account balance the phase starts with";
constexpr std::string_view kNoChallenge = "no challenge is running";

bool balance_accepted(double balance) { return std::isfinite(balance) && balance > 0 && balance < 1e12; }

// Trimmed and cut to 60 characters; empty when nothing is left.
std::string clean_name(std::string_view name) {
    return std::string(text::cut_to_code_points(text::trim(name), kNameLength));
}

AnswerJson summary_json(const challenge::ChallengeSummary& s) {
    AnswerJson out = AnswerJson::object();
    out["id"] = s.id;
    out["run_id"] = s.run_id;
    out["phase"] = s.phase;
    out["name"] = s.name;
    out["account"] = s.account;
    out["start_balance"] = finite_or_null(s.start_balance);
    out["start_ms"] = s.start_ms;
    out["status"] = s.status;
    out["reason"] = s.reason;
    out["ended_ms"] = s.ended_ms ? AnswerJson(*s.ended_ms) : AnswerJson(nullptr);
    out["active"] = s.active;
    out["balance"] = finite_or_null(s.balance);
    out["trading_days"] = s.trading_days;
    return out;
}

// The "name" and "rules" arguments that starting and changing a challenge share.
struct NamedRules {
    std::string name;
    challenge::ChallengeRules rules;
};

Result<NamedRules> read_named_rules(const ArgsReader& reader) {
    auto name = reader.required<std::string>("name");
    if (!name) return std::unexpected(name.error());
    auto rules = reader.required<challenge::ChallengeRules>("rules");
    if (!rules) return std::unexpected(rules.error());
    return NamedRules{std::move(*name), std::move(*rules)};
}

Result<AnswerJson> status_or(engine::Engine& engine, std::string_view sentence) {
    auto status = challenge::challenge_status(engine);
    if (!status) return fail(std::string(sentence));
    return challenge::serialize_challenge_status(*status);
}

}  // namespace

AnswerJson challenge_presets_json() {
    AnswerJson list = AnswerJson::array();
    for (const auto& preset : challenge::builtin_challenge_presets()) {
        AnswerJson entry = AnswerJson::object();
        entry["id"] = preset.id;
        entry["name"] = preset.label;
        entry["summary"] = preset.summary;
        entry["rules"] = challenge::serialize_challenge_rules(preset.rules);
        list.push_back(std::move(entry));
    }
    return list;
}

Result<AnswerJson> challenge_overview(AppState& state) {
    const bool calendar_enabled = settings::lock_settings(state.settings)->calendar.enabled;
    const auto status = challenge::challenge_status(*state.engine);
    auto history = challenge::list_challenge_history(*state.history, kHistoryRows);
    if (!history) return std::unexpected(history.error());
    AnswerJson rows = AnswerJson::array();
    for (const auto& summary : *history) rows.push_back(summary_json(summary));
    AnswerJson out = AnswerJson::object();
    out["active"] = status ? challenge::serialize_challenge_status(*status) : AnswerJson(nullptr);
    out["history"] = std::move(rows);
    out["calendar_off"] = !calendar_enabled;
    return out;
}

Result<AnswerJson> challenge_start(AppState& state, const CalendarReader& calendar, const StartRequest& request) {
    if (auto invalid = challenge::validate_challenge_rules(request.rules)) return fail(*invalid);
    if (!balance_accepted(request.start_balance)) return fail(std::string(kBalanceSentence));
    const auto account = engine::current_account(*state.engine);
    if (!account || account->empty()) {
        return fail("Connect MetaTrader first: a challenge belongs to the account it runs on.");
    }
    const std::uint32_t phases = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(request.rules.targets_pct.size()));
    const std::uint32_t phase = std::clamp<std::uint32_t>(request.phase.value_or(1), 1, phases);
    const std::int64_t now = time::now_ms();
    std::int64_t start_ms = now;
    if (request.start_ms && *request.start_ms > 0 && *request.start_ms <= now) start_ms = *request.start_ms;
    const std::string name = clean_name(request.name);

    challenge::Challenge created;
    created.state = challenge::default_challenge_state();
    created.name = name.empty() ? "Challenge" : name;
    created.account = *account;
    created.rules = request.rules;
    created.start_balance = request.start_balance;
    created.start_ms = start_ms;
    created.phase = phase;
    auto id = challenge::start_challenge(*state.history, created, std::nullopt);
    if (!id) return std::unexpected(id.error());
    created.id = *id;
    log_challenge_rules("challenge started", created);
    challenge::set_challenge(*state.engine, created);
    refresh_challenge_blackouts(*state.engine, calendar);
    return status_or(*state.engine, "challenge not started");
}

Result<AnswerJson> challenge_update(AppState& state, const CalendarReader& calendar, const std::string& name,
                                    const challenge::ChallengeRules& rules) {
    if (auto invalid = challenge::validate_challenge_rules(rules)) return fail(*invalid);
    const std::string new_name = clean_name(name);
    // The change is made on the challenge in the cell, in one holding of its
    // lock: a verdict the engine reached since the last copy stays.
    std::optional<challenge::Challenge> changed;
    challenge::ChallengeRules old_rules;
    std::string old_name;
    {
        auto cell = state.engine->active_challenge.lock();
        if (*cell) {
            old_rules = (*cell)->rules;
            old_name = (*cell)->name;
            (*cell)->rules = rules;
            if (!new_name.empty()) (*cell)->name = new_name;
            changed = **cell;
        }
    }
    if (!changed) return fail(std::string(kNoChallenge));
    if (auto saved = challenge::update_challenge(*state.history, *changed); !saved) {
        auto cell = state.engine->active_challenge.lock();
        if (*cell && (*cell)->id == changed->id) {
            (*cell)->rules = std::move(old_rules);
            (*cell)->name = std::move(old_name);
        }
        return std::unexpected(saved.error());
    }
    log_challenge_rules("challenge rules changed", *changed);
    refresh_challenge_blackouts(*state.engine, calendar);
    return status_or(*state.engine, kNoChallenge);
}

Result<AnswerJson> challenge_next_phase(AppState& state, double start_balance) {
    if (!balance_accepted(start_balance)) return fail(std::string(kBalanceSentence));
    const auto current = challenge::challenge_get(*state.engine);
    if (!current) return fail(std::string(kNoChallenge));
    if (current->state.status != "passed") return fail("the next phase starts once this one has passed");
    auto stored_run = challenge::challenge_run_id(*state.history, current->id);
    if (!stored_run) return std::unexpected(stored_run.error());
    const std::int64_t run_id = stored_run->value_or(current->id);

    challenge::Challenge next;
    next.state = challenge::default_challenge_state();
    next.name = current->name;
    next.account = current->account;
    next.rules = current->rules;
    next.start_balance = start_balance;
    next.start_ms = time::now_ms();
    next.phase = current->phase + 1;
    auto id = challenge::start_challenge(*state.history, next, run_id);
    if (!id) return std::unexpected(id.error());
    next.id = *id;
    const bool has_target = next.phase <= next.rules.targets_pct.size();
    log_challenge_rules(has_target ? "challenge next phase" : "challenge funded stage", next);
    challenge::set_challenge(*state.engine, next);
    return status_or(*state.engine, kNoChallenge);
}

Result<AnswerJson> challenge_end(AppState& state) {
    const auto current = challenge::challenge_get(*state.engine);
    if (current) {
        if (auto saved = challenge::update_challenge(*state.history, *current); !saved) {
            return std::unexpected(saved.error());
        }
    }
    if (auto ended = challenge::end_active_challenge(*state.history, time::now_ms()); !ended) {
        return std::unexpected(ended.error());
    }
    challenge::set_challenge(*state.engine, std::nullopt);
    risk::set_challenge_blackouts(*state.engine, {});
    if (current) {
        log::info(kChallengeTarget, "challenge \"{}\" phase {} ended ({}); its checks no longer apply", current->name,
                  current->phase, current->state.status);
    }
    return AnswerJson(nullptr);
}

void register_challenge_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                 CalendarReader calendar) {
    dispatcher.register_handler("challenge_presets",
                                [](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
                                    return challenge_presets_json();
                                });
    dispatcher.register_handler("challenge_overview",
                                [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
                                    return challenge_overview(*state);
                                });
    dispatcher.register_handler(
        "challenge_start",
        [state, calendar](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto named = read_named_rules(reader);
            if (!named) return std::unexpected(named.error());
            auto balance = reader.required<double>("startBalance");
            if (!balance) return std::unexpected(balance.error());
            auto start_ms = reader.optional<std::int64_t>("startMs");
            if (!start_ms) return std::unexpected(start_ms.error());
            auto phase = reader.optional<std::uint32_t>("phase");
            if (!phase) return std::unexpected(phase.error());
            return challenge_start(
                *state, calendar,
                StartRequest{std::move(named->name), std::move(named->rules), *balance, *start_ms, *phase});
        });
    dispatcher.register_handler(
        "challenge_update",
        [state, calendar](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto named = read_named_rules(ArgsReader(context.command, args));
            if (!named) return std::unexpected(named.error());
            return challenge_update(*state, calendar, named->name, named->rules);
        });
    dispatcher.register_handler(
        "challenge_next_phase", [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto balance = ArgsReader(context.command, args).required<double>("startBalance");
            if (!balance) return std::unexpected(balance.error());
            return challenge_next_phase(*state, *balance);
        });
    dispatcher.register_handler("challenge_end",
                                [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
                                    return challenge_end(*state);
                                });
}

}  // namespace vostrel::app
