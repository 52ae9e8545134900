#include "agents/bars/change_notice.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agents/bars/mt_time.hpp"
#include "agents/history/counted.hpp"
#include "agents/history/rows.hpp"

namespace vostrel::bars {
namespace {

constexpr std::string_view kPortfolioPrefix = "portfolio:";
constexpr char kNameSymbolSeparator = '\x1f';

Result<std::uint64_t> count_column(const sql::Row& row, int column) {
    auto value = history::integer_column(row, column);
    if (!value) return std::unexpected(value.error());
    if (*value < 0) return fail(fmt::format("The {} column holds a negative count.", row.column_name(column)));
    return static_cast<std::uint64_t>(*value);
}

Result<std::string> text_column(const sql::Row& row, int column) {
    if (row.is_null(column)) {
        return fail(fmt::format("The {} column is NULL where a text belongs.", row.column_name(column)));
    }
    return row.text(column);
}

}  // namespace

std::string price_history_change_note(std::int64_t changed, std::int64_t missing, std::int64_t added,
                                      std::string_view series, std::optional<std::int64_t> from_t,
                                      std::optional<std::int64_t> to_t) {
    std::vector<std::string> items;
    if (changed > 0) {
        items.push_back(history::counted(changed, "bar now has different prices", "bars now have different prices"));
    }
    if (missing > 0) {
        items.push_back(history::counted(missing, "bar is no longer in the price history",
                                     "bars are no longer in the price history"));
    }
    if (added > 0) {
        items.push_back(history::counted(added, "bar was added in its period that it didn't have",
                                     "bars were added in its period that it didn't have"));
    }
    std::string range;
    if (from_t && to_t) {
        range = *from_t == *to_t ? fmt::format(", at {}", format_mt_time(*from_t))
                                 : fmt::format(", between {} and {}", format_mt_time(*from_t), format_mt_time(*to_t));
    }
    return fmt::format(
        "The price history changed since this test: {} ({}{}, broker time). Rerun still uses the prices stored "
        "with it, so it repeats exactly; a new test on today's history may give a different result.",
        fmt::join(items, ", "), series, range);
}

Result<ChangedExperiment> read_changed_experiment(const sql::Row& row) {
    ChangedExperiment experiment;
    auto kind = text_column(row, 0);
    if (!kind) return std::unexpected(kind.error());
    auto owner_id = history::integer_column(row, 1);
    if (!owner_id) return std::unexpected(owner_id.error());
    auto changed = count_column(row, 2);
    if (!changed) return std::unexpected(changed.error());
    auto missing = count_column(row, 3);
    if (!missing) return std::unexpected(missing.error());
    auto added = count_column(row, 4);
    if (!added) return std::unexpected(added.error());
    auto series = text_column(row, 5);
    if (!series) return std::unexpected(series.error());
    auto from_t = history::optional_integer_column(row, 6);
    if (!from_t) return std::unexpected(from_t.error());
    auto to_t = history::optional_integer_column(row, 7);
    if (!to_t) return std::unexpected(to_t.error());
    auto checked_ms = history::integer_column(row, 8);
    if (!checked_ms) return std::unexpected(checked_ms.error());

    experiment.kind = std::move(*kind);
    experiment.owner_id = *owner_id;
    experiment.changed = *changed;
    experiment.missing = *missing;
    experiment.added = *added;
    experiment.checked_ms = *checked_ms;
    if (const auto run = row.optional_text(9)) {
        const auto separator = run->find(kNameSymbolSeparator);
        if (separator != std::string::npos) {
            experiment.name = run->substr(0, separator);
            experiment.symbol = run->substr(separator + 1);
        }
    }
    experiment.page = experiment.kind.starts_with(kPortfolioPrefix) ? "portfolio" : experiment.kind;
    // The counts were read as non-negative, so they convert back unchanged.
    experiment.note = price_history_change_note(static_cast<std::int64_t>(*changed),
                                                static_cast<std::int64_t>(*missing),
                                                static_cast<std::int64_t>(*added), *series, *from_t, *to_t);
    return experiment;
}

Result<std::vector<ChangedExperiment>> changed_experiments(sql::Connection& db) {
    std::vector<ChangedExperiment> list;
    auto read = db.query_all(kChangedExperimentsSql, [&](const sql::Row& row) -> Result<void> {
        auto experiment = read_changed_experiment(row);
        if (!experiment) return std::unexpected(experiment.error());
        list.push_back(std::move(*experiment));
        return {};
    });
    if (!read) return std::unexpected(read.error());
    return list;
}

nlohmann::ordered_json changed_experiment_json(const ChangedExperiment& experiment) {
    nlohmann::ordered_json object;
    object["kind"] = experiment.kind;
    object["owner_id"] = experiment.owner_id;
    object["name"] = experiment.name;
    object["symbol"] = experiment.symbol;
    object["page"] = experiment.page;
    object["changed"] = experiment.changed;
    object["missing"] = experiment.missing;
    object["added"] = experiment.added;
    object["note"] = experiment.note;
    object["checked_ms"] = experiment.checked_ms;
    return object;
}

}  // namespace vostrel::bars
