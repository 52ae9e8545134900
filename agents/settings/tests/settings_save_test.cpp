// The written form of the document, the save into the data folder, and the
// settings lock.

#include "agents/settings/settings_save.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/durable_file.hpp"
#include "core/fault_points.hpp"
#include "core/json_reader.hpp"
#include "core/log.hpp"
#include "core/tests/log_capture.hpp"
#include "core/tests/temp_folder.hpp"

namespace vostrel::settings {
namespace {

namespace fs = std::filesystem;

using TempDir = vostrel::testing::TempFolder;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(SettingsText, WritesEveryTopLevelKeyButTheBridgeKeyInOrder) {
    Settings settings = default_settings();
    settings.api_key = "0123456789abcdef0123456789abcdef";
    const std::string text = settings_text(settings);
    EXPECT_EQ(text.find(settings.api_key), std::string::npos);
    EXPECT_TRUE(text.starts_with("{\n  \"bridge_port\": 80,\n  \"bridge_host\": \"bridge.vostrel.internal\",\n"))
        << text.substr(0, 80);
    EXPECT_TRUE(text.ends_with("\n}")) << "no line break after the last brace";

    const auto tree = json::parse_json_ordered(text);
    ASSERT_TRUE(tree.has_value());
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "bridge_port", "bridge_host", "vostrel_account", "magic", "limits", "provider",
                        "ai_enabled", "brief", "news", "desk", "agents", "prefs", "companion", "indicators",
                        "calendar", "terms_accepted_version", "terms_accepted_at_ms", "mobile", "trend", "notify"}));

    // The written form reads back whole on both paths, the key left out.
    settings.api_key.clear();
    EXPECT_EQ(settings_from_text(text).value(), settings);
    EXPECT_EQ(settings_from_value(*json::parse_json(text)).value(), settings);
}

TEST(SettingsText, EveryWrittenDocumentReadsBackToTheSameRecordAndText) {
    Settings changed = default_settings();
    changed.bridge_port = 8080;
    changed.magic = -5;
    changed.limits.max_lots = 0.1;
    changed.ai_enabled = true;
    changed.terms_accepted_at_ms = 1'700'000'000'000;
    for (const Settings& settings : {default_settings(), changed}) {
        const std::string text = settings_text(settings);
        const auto read = settings_from_text(text);
        ASSERT_TRUE(read.has_value()) << read.error().message;
        EXPECT_TRUE(*read == settings) << "every section reads back as written";
        EXPECT_EQ(settings_text(*read), text);
    }
}

TEST(SettingsText, WritesDecimalsInTheirShortestFixedForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::string>> rows = {
        {1.0, "1.0"},      {100.0, "100.0"},   {0.5, "0.5"},        {0.00001, "0.00001"},
        {0.000001, "1e-6"}, {0.00015, "0.00015"}, {12.5, "12.5"},   {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},   {0.0, "0.0"},       {-0.0, "-0.0"},      {-2.25, "-2.25"},
        {nan, "null"},     {infinity, "null"}, {-infinity, "null"},
    };
    for (const auto& [value, written] : rows) {
        Settings settings = default_settings();
        settings.limits.max_lots = value;
        EXPECT_NE(settings_text(settings).find("\n    \"max_lots\": " + written + ",\n"), std::string::npos)
            << written;
    }
}

TEST(SettingsText, WritesTextWithMinimalEscapesAndListsOnTheirOwnLines) {
    Settings settings = default_settings();
    settings.vostrel_account = "q\"\\\n\x1f caf\xC3\xA9/";
    settings.terms_accepted_at_ms = -5;
    settings.mobile.price_alerts.clear();
    std::string text = settings_text(settings);
    EXPECT_NE(text.find(R"("vostrel_account": "q\"\\\n\u001f café/",)"), std::string::npos);
    EXPECT_NE(text.find("\"terms_accepted_at_ms\": -5,"), std::string::npos);
    EXPECT_EQ(text.find("price_alerts"), std::string::npos) << "an empty alert list is left out";
    EXPECT_NE(text.find("\"sessions\": [],"), std::string::npos);

    settings.mobile.price_alerts.push_back(PriceAlert{"a1", "EURUSD", true, 1.25, 7});
    settings.limits.sessions.push_back(risk::Session{{1, 2}, "08:00", "17:00"});
    text = settings_text(settings);
    EXPECT_NE(text.find("\"price_alerts\": [\n      {\n        \"id\": \"a1\","), std::string::npos) << text;
    EXPECT_NE(text.find("\"days\": [\n          1,\n          2\n        ],"), std::string::npos) << text;
}

TEST(SaveSettings, WritesTheWholeDocumentIntoAFolderItCreates) {
    TempDir temp;
    const fs::path folder = temp.path() / "nested" / "data";
    Settings settings = default_settings();
    settings.magic = 42;
    ASSERT_TRUE(save_settings(settings, folder));
    EXPECT_EQ(file::read_file(folder / "settings.json").value(), settings_text(settings));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "settings.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    settings.magic = 43;
    ASSERT_TRUE(save_settings(settings, folder));
    EXPECT_EQ(settings_from_text(file::read_file(folder / "settings.json").value())->magic, 43);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"}) << "no temporary file is left";
}

TEST(SaveSettings, AFailedSaveReportsTheSystemErrorAndKeepsTheOldFile) {
    TempDir temp;
    Settings settings = default_settings();
    ASSERT_TRUE(save_settings(settings, temp.path()));
    const std::string before = file::read_file(temp.path() / "settings.json").value();

    settings.magic = 99;
    {
        faults::ScopedArm fault(file::fault_after_temp_write);
        EXPECT_FALSE(save_settings(settings, temp.path()));
    }
    EXPECT_EQ(file::read_file(temp.path() / "settings.json").value(), before);
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"settings.json"});

    std::ofstream(temp.path() / "plain-file") << "x";
    const auto refused = save_settings(settings, temp.path() / "plain-file" / "data");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Not a directory (os error 20)");
}

void fail_while_holding(SettingsCell& cell, std::int64_t magic) {
    try {
        auto settings = lock_settings(cell);
        settings->magic = magic;
        throw std::runtime_error("the task failed");
    } catch (const std::runtime_error&) {
    }
}

TEST(LockSettings, APoisonedLockIsRecoveredWithTheRecordAsTheFailedHolderLeftIt) {
    const testing::ScopedLogCapture capture;
    SettingsCell cell = make_settings_cell(default_settings());

    fail_while_holding(cell, 1);
    EXPECT_EQ(lock_settings(cell)->magic, 1);
    fail_while_holding(cell, 2);
    EXPECT_EQ(lock_settings(cell)->magic, 2);
    EXPECT_EQ(lock_settings(cell)->magic, 2) << "a clean release leaves nothing to recover";

    EXPECT_EQ(capture->count_containing("recovered a lock that a panic left poisoned: Mutex<Settings> at "), 1u);
    std::uint32_t count = 0;
    for (const auto& entry : recovered_locks()) {
        if (entry.identity == cell.identity()) count = entry.count;
    }
    EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace vostrel::settings
