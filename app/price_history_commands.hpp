#pragma once
// The price history page: list the stored series, import a price file into
// a series, delete a series, and download series from MetaTrader. The
// download is one of the long tool jobs: it holds the tools flag while it
// runs and reports its progress as "tools-progress" events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/bars/bar_fetch.hpp"
#include "agents/bars/tools_busy.hpp"
#include "agents/history/history_store.hpp"
#include "app/app_state.hpp"
#include "app/command_call.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// Every stored series, ordered by symbol and then timeframe.
Result<AnswerJson> history_series(history::HistoryStore& store);

// Reads a price file into the series named by the trimmed, upper-cased
// symbol and timeframe; digits absent means those found in the file.
Result<AnswerJson> history_import(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe,
                                  std::string_view content, std::optional<std::uint32_t> digits);

// Removes a series named exactly as listed; answers null.
Result<AnswerJson> history_delete(history::HistoryStore& store, std::string_view symbol,
                                  std::string_view timeframe);

// Downloads each symbol in each timeframe, one after the other; a failed
// pair is reported in its record and never stops the rest. Refuses to start
// while another long tool job runs.
Result<AnswerJson> history_download(const bars::BarRequests& requests, history::HistoryStore& store,
                                    bars::ToolsBusy& tools_busy, const bars::EventSink& emit,
                                    const std::vector<std::string>& symbols,
                                    const std::vector<std::string>& timeframes, std::uint64_t count);

// history_series, history_import, history_delete and history_download.
// `tools_busy` is the process-wide flag of the long tool jobs; `emit` sends
// an event to every window.
void register_price_history_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                     std::shared_ptr<bars::ToolsBusy> tools_busy, bars::EventSink emit);

}  // namespace vostrel::app
