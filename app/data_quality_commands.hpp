#pragma once
// The data quality page's "data_quality_report" command: gathers the facts
// held in memory (settings, the Expert Advisor link, which secrets are
// saved), then builds the report on the history store.

#include <cstdint>
#include <memory>

#include "agents/bars/data_quality.hpp"
#include "agents/secrets/secret_store.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// Each fact copied under its own short lock; none is held afterwards. The
// retail-sentiment reader and the memory model are not part of this program
// yet, so their facts read as "nothing read" and "not loaded".
bars::DataQualityFacts gather_data_quality_facts(AppState& state, const secrets::SecretStore& secrets);

// The report as the page reads it; "the app is still starting" without a state.
Result<AnswerJson> data_quality_report(const std::shared_ptr<AppState>& state, const secrets::SecretStore& secrets,
                                       const bars::DataQualityParts& parts = bars::default_data_quality_parts());

void register_data_quality_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                    secrets::SecretStore secrets);

}  // namespace vostrel::app
