#include "agents/bars/data_quality.hpp"

#include <utility>

#include "agents/bars/market_hours.hpp"
#include "agents/bars/mt_time.hpp"
#include "agents/bars/price_checks.hpp"

namespace vostrel::bars {

DataQualityParts default_data_quality_parts() {
    return DataQualityParts{
        .check_prices = [](sql::Connection& db, std::int64_t now_ms) { return check_package_prices(db, now_ms); },
        .sources = data_source_statuses,
    };
}

DataQualityReport build_data_quality_report(history::HistoryStore& store, const DataQualityFacts& facts,
                                            const DataQualityParts& parts) {
    DataQualityReport report;
    report.checked_ms = facts.now_ms;

    {
        auto db = history::lock_history_db(store);
        auto compared = parts.check_prices(*db, facts.now_ms);
        if (compared) {
            report.compared = *compared;
        } else {
            report.errors.push_back("Experiments couldn't be compared with the price history: " +
                                    compared.error().message);
        }
    }

    const auto offset = broker_offset_secs(store);
    // Floor division, so an instant before 1970 still lands in its own second.
    const std::int64_t broker_now = offset ? floor_div(facts.now_ms, 1000) + *offset : 0;
    report.history = audit_price_series(store, offset.has_value(), broker_now);
    if (report.history.error) report.errors.push_back("Price history couldn't be read: " + *report.history.error);

    {
        auto db = history::lock_history_db(store);
        auto changed = changed_experiments(*db);
        if (changed) {
            report.changed = std::move(*changed);
        } else {
            report.errors.push_back("Changed experiments couldn't be listed: " + changed.error().message);
        }
    }

    report.sources = parts.sources(store, facts);
    return report;
}

nlohmann::ordered_json data_quality_report_json(const DataQualityReport& report) {
    using Json = nlohmann::ordered_json;
    Json sources = Json::array();
    for (const auto& source : report.sources) sources.push_back(source_status_json(source));
    Json changed = Json::array();
    for (const auto& experiment : report.changed) changed.push_back(changed_experiment_json(experiment));
    return Json{{"checked_ms", report.checked_ms},
                {"sources", std::move(sources)},
                {"history", price_history_audit_json(report.history)},
                {"changed", std::move(changed)},
                {"compared", report.compared},
                {"errors", report.errors}};
}

}  // namespace vostrel::bars
