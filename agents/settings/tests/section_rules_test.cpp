#include "agents/settings/section_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vostrel::settings {
namespace {

TEST(SectionRules, BoundsIncludeTheirEndsAndRefuseNotFinite) {
    EXPECT_TRUE(within(0.0, 0.0, 5.0));
    EXPECT_TRUE(within(5.0, 0.0, 5.0));
    EXPECT_FALSE(within(5.000001, 0.0, 5.0));
    EXPECT_FALSE(within(-0.1, 0.0, 5.0));
    EXPECT_FALSE(within(std::numeric_limits<double>::quiet_NaN(), 0.0, 5.0));
    EXPECT_FALSE(within(std::numeric_limits<double>::infinity(), 0.0, 1e308));
}

TEST(SectionRules, SymbolListsAreTrimmedUpperCasedAndFreedOfRepeats) {
    const std::vector<std::string> given{"  xauusd", "EURUSD", "", " eurusd ", "\t", "gbpusd"};
    EXPECT_EQ(normalize_symbols_in_order(given), (std::vector<std::string>{"XAUUSD", "EURUSD", "GBPUSD"}));
    EXPECT_EQ(normalize_symbol_lists(given), (std::vector<std::string>{"EURUSD", "GBPUSD", "XAUUSD"}));
}

TEST(SectionRules, WebAddresses) {
    struct Row {
        std::string address;
        bool any_scheme;
        bool https_only;
    };
    const std::vector<Row> rows = {
        {"http://127.0.0.1:11434", true, false},
        {"https://nfs.faireconomy.media/ff_calendar_thisweek.json", true, true},
        {"https://[::1]:8443/x?y=1", true, true},
        {"HTTP://host", false, false},
        {"http://", false, false},
        {"https://:80", false, false},
        {"http://host:0", false, false},
        {"http://host:65536", false, false},
        {"http://host:+80", false, false},
        {"http://user@host", false, false},
        {"http://host name", false, false},
        {"http://host/\npath", false, false},
        {"ftp://host", false, false},
        {"//host", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(is_web_address(row.address, false), row.any_scheme) << row.address;
        EXPECT_EQ(is_web_address(row.address, true), row.https_only) << row.address;
    }
}

}  // namespace
}  // namespace vostrel::settings
