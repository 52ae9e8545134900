#pragma once
// The data quality report: how far the data behind the analysis can be
// trusted. One build runs a pass of the stored-price checks, audits every
// stored series, lists the experiments whose prices changed and describes
// each outside source. The parts fail independently; each failure becomes
// one sentence in `errors` and the report is still made.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/bars/change_notice.hpp"
#include "agents/bars/data_quality_sources.hpp"
#include "agents/bars/series_audit.hpp"
#include "agents/history/history_store.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars {

struct DataQualityReport {
    std::int64_t checked_ms = 0;
    std::vector<SourceStatus> sources;
    PriceHistoryAudit history;
    std::vector<ChangedExperiment> changed;
    std::uint64_t compared = 0;       // packages the check pass loaded and compared
    std::vector<std::string> errors;  // in the order they happened
};

// One pass of the stored-price checks on a held connection: packages compared.
using PriceCheckPass = std::function<Result<std::uint64_t>(sql::Connection& db, std::int64_t now_ms)>;

// The pieces the report is built from; tests replace some.
struct DataQualityParts {
    PriceCheckPass check_prices;        // check_package_prices with the stored-package reader
    SourceStatusesBuilder sources;      // data_source_statuses
};
DataQualityParts default_data_quality_parts();

// Takes the store's lock once per step and never across two, so other
// features use the store in between. Blocks; run it off the command threads.
DataQualityReport build_data_quality_report(history::HistoryStore& store, const DataQualityFacts& facts,
                                            const DataQualityParts& parts = default_data_quality_parts());

// Keys "checked_ms", "sources", "history", "changed", "compared", "errors".
nlohmann::ordered_json data_quality_report_json(const DataQualityReport& report);

}  // namespace vostrel::bars
