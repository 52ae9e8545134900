#include "app/data_quality_commands.hpp"

#include <exception>
#include <utility>

#include "engine/core/engine_status.hpp"

namespace vostrel::app {

bars::DataQualityFacts gather_data_quality_facts(AppState& state, const secrets::SecretStore& secrets) {
    bars::DataQualityFacts facts;
    {
        const auto settings = settings::lock_settings(state.settings);
        facts.news_on = settings->news.enabled;
        facts.news_interval_min = settings->news.poll_minutes;
        facts.calendar_on = settings->calendar.enabled;
        facts.flows_on = settings->prefs.market_flows;
    }
    const engine::EngineStatus link = engine::engine_status(*state.engine);
    facts.last_seen_ms_ago = link.last_seen_ms_ago;
    facts.ea_online = link.ea_online;
    facts.now_ms = state.engine->clocks.wall->now_ms();
    // Only whether an entry is there counts; the values are never kept.
    facts.finnhub_key_saved = secrets.get("finnhub_api_key").has_value();
    facts.myfxbook_login_saved = secrets.get("myfxbook_login").has_value();
    facts.tiingo_key_saved = secrets.get("tiingo_api_key").has_value();
    return facts;
}

Result<AnswerJson> data_quality_report(const std::shared_ptr<AppState>& state, const secrets::SecretStore& secrets,
                                       const bars::DataQualityParts& parts) {
    if (!state || !state->history) return fail("the app is still starting");
    const bars::DataQualityFacts facts = gather_data_quality_facts(*state, secrets);
    try {
        return bars::data_quality_report_json(bars::build_data_quality_report(*state->history, facts, parts));
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
}

void register_data_quality_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                    secrets::SecretStore secrets) {
    dispatcher.register_handler(
        "data_quality_report",
        [state = std::move(state), secrets = std::move(secrets)](const CommandContext&,
                                                                  const nlohmann::json&) -> Result<AnswerJson> {
            return data_quality_report(state, secrets);
        });
}

}  // namespace vostrel::app
