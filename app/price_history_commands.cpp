#include "app/price_history_commands.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "agents/bars/bar_store.hpp"
#include "agents/bars/mt_time.hpp"
#include "agents/bars/price_checks.hpp"
#include "agents/bars/price_csv.hpp"
#include "core/clock.hpp"
#include "core/command_args.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kDownloadTask = "download";

// After stored bars change, the experiment packages are checked against
// them; a failed check is not the trader's concern here.
void recheck_packages(history::HistoryStore& store) {
    auto guard = history::lock_history_db(store);
    (void)bars::check_package_prices(*guard, time::now_ms());
}

std::string normalised(std::string_view typed) { return text::to_upper(text::trim(typed)); }

AnswerJson optional_json(const std::optional<std::uint64_t>& value) {
    return value ? AnswerJson(*value) : AnswerJson(nullptr);
}

AnswerJson download_record(std::string_view symbol, std::string_view timeframe, const Result<bars::BarFetch>& fetched) {
    AnswerJson record = AnswerJson::object();
    record["symbol"] = symbol;
    record["timeframe"] = timeframe;
    if (fetched) {
        record["fetched"] = fetched->fetched;
        record["cached"] = fetched->cached;
        record["available"] = optional_json(fetched->available);
        record["first"] = fetched->first;
        record["last"] = fetched->last;
        record["note"] = fetched->note ? AnswerJson(*fetched->note) : AnswerJson(nullptr);
    } else {
        record["fetched"] = 0;
        record["cached"] = 0;
        record["available"] = nullptr;
        record["first"] = "";
        record["last"] = "";
        record["note"] = fetched.error().message;
    }
    return record;
}

// Daily and longer bars go back decades; asking for more than this only
// makes the terminal page through history nobody tests on.
std::uint64_t bars_to_ask(std::string_view timeframe, std::uint64_t count) {
    if (timeframe == "D1") return std::min<std::uint64_t>(count, 3000);
    if (timeframe == "W1") return std::min<std::uint64_t>(count, 1000);
    if (timeframe == "H4") return std::min<std::uint64_t>(count, 12000);
    return count;
}

}  // namespace

Result<AnswerJson> history_series(history::HistoryStore& store) {
    auto series = bars::bar_series_summary(store);
    if (!series) return std::unexpected(series.error());
    AnswerJson list = AnswerJson::array();
    for (const auto& row : *series) {
        AnswerJson item = AnswerJson::object();
        item["symbol"] = row.symbol;
        item["timeframe"] = row.timeframe;
        item["count"] = row.count;
        item["first"] = row.first;
        item["last"] = row.last;
        item["digits"] = row.digits;
        item["source"] = row.source;
        item["has_volume"] = row.has_volume;
        item["updated_at"] = row.updated_at;
        list.push_back(std::move(item));
    }
    return list;
}

Result<AnswerJson> history_import(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe,
                                  std::string_view content, std::optional<std::uint32_t> digits) {
    const std::string name = normalised(symbol);
    const std::string tf = normalised(timeframe);
    if (name.empty()) return fail("enter the symbol these bars are for");
    if (!bars::timeframe_secs(tf)) return fail("unknown timeframe " + tf);
    if (digits && *digits > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return fail("digits " + std::to_string(*digits) + " is more than a price can have");
    }
    auto file = bars::parse_price_csv(content);
    if (!file) return std::unexpected(file.error());
    const std::uint32_t used = digits.value_or(file->digits);
    auto imported = bars::import_bars(store, name, tf, static_cast<std::int32_t>(used), bars::kSourceCsvImport, file->bars);
    if (!imported) return std::unexpected(imported.error());
    recheck_packages(store);

    AnswerJson answer = AnswerJson::object();
    answer["imported"] = imported->written;
    answer["first"] = file->bars.empty() ? std::string() : file->bars.front().time;
    answer["last"] = file->bars.empty() ? std::string() : file->bars.back().time;
    answer["digits"] = used;
    return answer;
}

Result<AnswerJson> history_delete(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe) {
    auto deleted = bars::delete_bar_series(store, symbol, timeframe, time::now_ms());
    if (!deleted) return std::unexpected(deleted.error());
    recheck_packages(store);
    return AnswerJson(nullptr);
}

Result<AnswerJson> history_download(const bars::BarRequests& requests, history::HistoryStore& store,
                                    bars::ToolsBusy& tools_busy, const bars::EventSink& emit,
                                    const std::vector<std::string>& symbols,
                                    const std::vector<std::string>& timeframes, std::uint64_t count) {
    // Held to the end of the call, whether it returns or unwinds.
    auto claim = tools_busy.claim();
    if (!claim) return std::unexpected(claim.error());

    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& symbol : symbols) {
        for (const auto& timeframe : timeframes) {
            std::string name = normalised(symbol);
            if (!name.empty()) pairs.emplace_back(std::move(name), normalised(timeframe));
        }
    }
    const std::uint64_t n = pairs.size();

    AnswerJson records = AnswerJson::array();
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto& [symbol, timeframe] = pairs[i];
        bars::emit_tools_progress(emit, kDownloadTask,
                                  "Downloading " + symbol + " " + timeframe + " (" + std::to_string(i + 1) + " of " +
                                      std::to_string(n) + ")\u2026",
                                  i, n);
        const std::string pair_name = symbol + " " + timeframe;
        auto fetched = bars::fetch_bars(
            requests, store, symbol, timeframe,
            [&](std::uint64_t done, std::uint64_t wanted) {
                bars::emit_tools_progress(emit, kDownloadTask,
                                          "Downloading " + pair_name + ": " + std::to_string(done) + " of " +
                                              std::to_string(wanted) + " bars",
                                          done, wanted);
            },
            bars_to_ask(timeframe, count));
        records.push_back(download_record(symbol, timeframe, fetched));
    }
    bars::emit_tools_progress(emit, kDownloadTask, "Done", n, n);
    return records;
}

void register_price_history_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                     std::shared_ptr<bars::ToolsBusy> tools_busy, bars::EventSink emit) {
    dispatcher.register_handler(
        "history_series", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return history_series(*state->history);
        });
    dispatcher.register_handler(
        "history_import", [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto symbol = reader.required<std::string>("symbol");
            if (!symbol) return std::unexpected(symbol.error());
            auto timeframe = reader.required<std::string>("timeframe");
            if (!timeframe) return std::unexpected(timeframe.error());
            auto content = reader.required<std::string>("content");
            if (!content) return std::unexpected(content.error());
            auto digits = reader.optional<std::uint32_t>("digits");
            if (!digits) return std::unexpected(digits.error());
            return history_import(*state->history, *symbol, *timeframe, *content, *digits);
        });
    dispatcher.register_handler(
        "history_delete", [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto symbol = reader.required<std::string>("symbol");
            if (!symbol) return std::unexpected(symbol.error());
            auto timeframe = reader.required<std::string>("timeframe");
            if (!timeframe) return std::unexpected(timeframe.error());
            return history_delete(*state->history, *symbol, *timeframe);
        });
    dispatcher.register_handler(
        "history_download", [state, tools_busy, emit = std::move(emit)](
                                const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto symbols = reader.required<std::vector<std::string>>("symbols");
            if (!symbols) return std::unexpected(symbols.error());
            auto timeframes = reader.required<std::vector<std::string>>("timeframes");
            if (!timeframes) return std::unexpected(timeframes.error());
            auto count = reader.required<std::uint64_t>("count");
            if (!count) return std::unexpected(count.error());
            return history_download(bars::engine_bar_requests(*state->engine), *state->history, *tools_busy, emit,
                                    *symbols, *timeframes, *count);
        });
}

}  // namespace vostrel::app
