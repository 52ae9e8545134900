#include "core/log_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::log {
namespace {

struct FilterRow {
    Level level;
    std::string target;
    bool kept;
};

TEST(LogFilter, KeepsInfoFromOwnCodeAndTopicsAndWarningsFromEverywhere) {
    const std::vector<FilterRow> rows = {
        {Level::info, "vostrel", true},
        {Level::info, "vostrel::panic", true},
        {Level::info, "vostrel_engine::lock", true},  // a prefix, not a path segment
        {Level::info, "orders", true},
        {Level::info, "risk", true},
        {Level::info, "executor", true},
        {Level::info, "desk", true},
        {Level::info, "bridge", true},
        {Level::info, "alerts", true},
        {Level::info, "bridge::session", true},
        {Level::debug, "vostrel::backup", false},
        {Level::trace, "orders", false},
        {Level::info, "notify", false},  // a topic without its own directive
        {Level::info, "Orders", false},  // prefixes are case-sensitive
        {Level::info, "hyper::client", false},
        {Level::info, "", false},
        {Level::warn, "hyper::client", true},
        {Level::warn, "", true},
        {Level::error, "anything", true},
        {Level::debug, "anything", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(output_filter_keeps(row.level, row.target), row.kept)
            << level_name(row.level) << " " << row.target;
    }
}

TEST(LogFilter, LowestLevelPerTarget) {
    EXPECT_EQ(lowest_level_kept("risk::monitor"), Level::info);
    EXPECT_EQ(lowest_level_kept("ris"), Level::warn);
    EXPECT_EQ(lowest_level_kept("libcurl"), Level::warn);
}

}  // namespace
}  // namespace vostrel::log
