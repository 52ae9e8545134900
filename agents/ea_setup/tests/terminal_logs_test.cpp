// Today's logs of a running terminal: the refused address with its cuts and
// cancellations, and the EA taken off every chart.

#include <gtest/gtest.h>

#include "agents/ea_setup/terminal_logs.hpp"
#include "agents/ea_setup/tests/fake_wine.hpp"

namespace vostrel::ea_setup {
namespace {

using testing::write_bytes;

TEST(BlockedUrl, ExtractsTheAddressFromOneLine) {
    struct Row {
        std::string line;
        std::optional<std::string> url;
    };
    const std::vector<Row> rows{
        {"Corvale error 4060: add http://bridge.local:8080/api, to the list", "http://bridge.local:8080/api,"},
        {"Corvale: WebRequest to https://host:9/x/y not allowed", "https://host:9"},
        {"Corvale: https://a/b and http://c/d refused", "http://c"},
        {"Corvale: http://plain refused", "http://plain"},
        {"Corvale: error 4014, add http", "http"},
        {"Corvale: error 4014 without an address", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(extract_blocked_url(row.line), row.url) << row.line;
}

TEST(ExpertsLog, KeepsTheLatestRefusalNotCancelledLater) {
    struct Row {
        std::string log;
        std::optional<std::string> blocked;
    };
    const std::vector<Row> rows{
        {"Corvale: error 4060 add http://h:80/p\r\n", "http://h:80/p"},
        {"Corvale: WebRequest NOT ALLOWED\n", ""},
        {"Corvale: 4060 add http://h\nCorvale initialized\n", std::nullopt},
        {"Corvale: 4060 add http://a\nCorvale initialized\nCorvale: 4014 http://b/c\n", "http://b"},
        {"Other: 4060 add http://a\nCorvale: WebRequest failed\n", std::nullopt},
        {"Corvale: 4060 add http://a\nCorvale: bridge reachable again\n", std::nullopt},
    };
    for (const auto& row : rows) {
        testing::FakeWine wine;
        const auto data = wine.add_terminal("T", Platform::mt5, "MT5");
        write_bytes(data / "MQL5/Logs/20250301.log", testing::utf16_with_bom(row.log));
        EXPECT_EQ(scan_experts_log(data, Platform::mt5, "20250301"), row.blocked) << row.log;
        EXPECT_EQ(scan_experts_log(data, Platform::mt5, "20250302"), std::nullopt);
    }
}

TEST(TerminalJournal, TellsWhenTheEaIsOnNoChart) {
    struct Row {
        std::string journal;
        bool removed;
    };
    const std::vector<Row> rows{
        {"Corvale (EURUSD,H1) loaded successfully\nCorvale (GBPUSD,H1) loaded successfully\n"
         "Corvale EURUSD,H1: removed\n",
         false},
        {"Corvale (EURUSD,H1) loaded successfully\nCorvale (GBPUSD,H1) loaded successfully\n"
         "Corvale EURUSD,H1: removed\nCorvale GBPUSD,H1: removed\n",
         true},
        {"Corvale (EURUSD,H1) loaded successfully, earlier copy removed\n", false},
        {"Other (EURUSD,H1) removed\n", false},
    };
    for (const auto& row : rows) {
        testing::FakeWine wine;
        const auto data = wine.add_terminal("T", Platform::mt4, "MT4");
        write_bytes(data / "logs/20250301.log", row.journal);
        EXPECT_EQ(scan_terminal_journal(data, "20250301"), row.removed) << row.journal;
    }
}

}  // namespace
}  // namespace vostrel::ea_setup
