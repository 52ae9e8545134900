// Loading at start-up: the first start, a file read whole, the key-by-key
// rescue of an unreadable file with its backup and notice, the bridge key
// against the three answers of the secret store, and a failed save.

#include "agents/settings/settings_load.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "agents/secrets/memory_entries.hpp"
#include "agents/settings/settings_save.hpp"
#include "agents/settings/settings_set_aside.hpp"
#include "core/durable_file.hpp"
#include "core/fault_points.hpp"
#include "core/log.hpp"
#include "core/tests/log_capture.hpp"

namespace vostrel::settings {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t start_ms = 1767323045000;  // 2026-01-02 03:04:05 UTC
constexpr std::string_view stamp = "20260102-030405";
constexpr std::string_view stored_key = "feedfacefeedfacefeedfacefeedface";

class LoadSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::string pattern = (fs::temp_directory_path() / "vostrel-load-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path file() const { return folder / "settings.json"; }
    fs::path backup(unsigned n = 0) const { return folder / backup_name(stamp, n); }
    void put(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string written() const { return file::read_file(file()).value(); }
    std::optional<std::string> key_in_store() const {
        const auto read = store.get(secrets::bridge_api_key);
        return read.has_value() ? std::optional(read.value()) : std::nullopt;
    }
    LoadedSettings load() {
        auto loaded = load_settings(folder, store, start_ms);
        EXPECT_TRUE(loaded.has_value()) << loaded.error().message;
        return loaded ? std::move(*loaded) : LoadedSettings{};
    }
    std::vector<std::string> logged(log::Level level) const { return capture->messages(level); }

    fs::path folder;
    std::shared_ptr<secrets::MemoryEntries> entries = std::make_shared<secrets::MemoryEntries>();
    secrets::SecretStore store{entries};
    testing::ScopedLogCapture capture;
};

TEST(NewBridgeKey, IsARandomVersionFourUuidInLowercaseHex) {
    const std::string key = new_bridge_key();
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_EQ(key[12], '4') << key;
    EXPECT_NE(std::string_view("89ab").find(key[16]), std::string_view::npos) << key;
    EXPECT_NE(new_bridge_key(), key);
}

TEST_F(LoadSettings, AFirstStartMakesAndStoresABridgeKeyAndWritesTheDefaults) {
    const LoadedSettings loaded = load();
    EXPECT_FALSE(loaded.reset.has_value());
    ASSERT_EQ(loaded.settings.api_key.size(), 32u);
    EXPECT_EQ(key_in_store(), loaded.settings.api_key);
    Settings expected = default_settings();
    expected.api_key = loaded.settings.api_key;
    EXPECT_EQ(loaded.settings, expected);
    EXPECT_EQ(written(), settings_text(expected));
    EXPECT_EQ(written().find("api_key"), std::string::npos);
    EXPECT_TRUE(logged(log::Level::warn).empty());
}

TEST_F(LoadSettings, AKeyInTheStoreIsUsedAndAFileThatNeedsNothingIsNotWritten) {
    ASSERT_TRUE(store.set(secrets::bridge_api_key, stored_key));
    EXPECT_EQ(load().settings.api_key, stored_key);
    EXPECT_FALSE(fs::exists(file()));

    // Odd spacing proves the file is left exactly as it was.
    put(R"({ "bridge_port":8080 , "magic": 7 })");
    const LoadedSettings loaded = load();
    EXPECT_EQ(loaded.settings.bridge_port, 8080);
    EXPECT_EQ(loaded.settings.magic, 7);
    EXPECT_EQ(loaded.settings.api_key, stored_key);
    EXPECT_EQ(written(), R"({ "bridge_port":8080 , "magic": 7 })");
    EXPECT_TRUE(logged(log::Level::warn).empty());
}

TEST_F(LoadSettings, AdjustmentsThatChangeTheDocumentSaveIt) {
    struct Row {
        std::string file;
        std::function<void(const Settings&)> check;
    };
    const std::vector<Row> rows = {
        // An older file's key moves into the store and out of the file.
        {R"({"api_key": "older-key", "magic": 3})",
         [&](const Settings& s) {
             EXPECT_EQ(s.api_key, "older-key");
             EXPECT_EQ(key_in_store(), "older-key");
         }},
        {R"({"bridge_port": 47821})", [](const Settings& s) { EXPECT_EQ(s.bridge_port, 80); }},
        {R"({"desk": {"ev_basis_applied": false, "auto_confidence_basis": "label"}})",
         [](const Settings& s) {
             EXPECT_TRUE(s.desk.ev_basis_applied);
             EXPECT_EQ(s.desk.auto_confidence_basis, "ev");
             EXPECT_TRUE(s.desk.ev_basis_note);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(store.set(secrets::bridge_api_key, stored_key));
        put(row.file);
        const LoadedSettings loaded = load();
        EXPECT_FALSE(loaded.reset.has_value());
        row.check(loaded.settings);
        Settings on_disk = loaded.settings;
        on_disk.api_key.clear();
        EXPECT_EQ(written(), settings_text(on_disk));
    }
}

TEST_F(LoadSettings, TheBridgeKeyFollowsTheThreeAnswersOfTheStore) {
    // Missing: a new key, made once and kept.
    const std::string made = load().settings.api_key;
    EXPECT_EQ(key_in_store(), made);
    fs::remove(file());
    EXPECT_EQ(load().settings.api_key, made);

    // Unavailable: no key is made and nothing is written over, in the store or the file.
    entries->set_unavailable("The keyring is locked.");
    fs::remove(file());
    const LoadedSettings locked = load();
    EXPECT_EQ(locked.settings.api_key, "");
    EXPECT_FALSE(fs::exists(file()));
    put(R"({"api_key": "older-key"})");
    EXPECT_EQ(load().settings.api_key, "older-key");
    EXPECT_EQ(written(), R"({"api_key": "older-key"})") << "the only copy of the key stays in the file";
    entries->set_unavailable(std::nullopt);
    EXPECT_EQ(key_in_store(), made);
}

TEST_F(LoadSettings, ABlankKeyCountsAsNoKey) {
    put(R"({"api_key": "  \t"})");
    const LoadedSettings loaded = load();
    EXPECT_EQ(loaded.settings.api_key.size(), 32u);
    EXPECT_EQ(key_in_store(), loaded.settings.api_key);
}

// What an unreadable file leaves behind: the rescued settings, the backup
// of the old bytes, the rescued document saved at once, and the notice.
struct RescueRow {
    std::string file;
    std::string error;
    std::uint64_t recovered;
    bool halted;
    std::function<void(const Settings&)> check = [](const Settings&) {};
};

TEST_F(LoadSettings, AnUnreadableFileIsRescuedKeyByKeySetAsideAndReported) {
    const std::vector<RescueRow> rows = {
        {"", "EOF while parsing a value at line 1 column 0", 0, true},
        {"\xEF\xBB\xBF{\"magic\": 5}", "expected value at line 1 column 1", 0, true},
        {"{\"magic\": 5,", "EOF while parsing a value at line 1 column 12", 0, true},
        {"\"text\"", "invalid type: string \"text\", expected struct Settings at line 1 column 6", 0, true},
        {R"({"magic": 5} x)", "trailing characters at line 1 column 14", 0, true},
        {"{\"magic\": \xFF}", "the file is not valid UTF-8 text", 0, true},
        // One broken section: every other known key is kept, unknown ones are not counted.
        {R"({"magic": 5, "companion": "x", "limits": {"max_lots": 2.5}, "unknown": 1, "bridge_port": 8080})",
         "invalid type: string \"x\", expected struct CompanionSettings at line 1 column 29", 3, false,
         [](const Settings& s) {
             EXPECT_EQ(s.magic, 5);
             EXPECT_EQ(s.bridge_port, 8080);
             EXPECT_EQ(s.limits.max_lots, 2.5);
             EXPECT_EQ(s.companion, default_settings().companion);
         }},
        // Limits that do not read: the halted defaults.
        {R"({"limits": {"max_lots": "big"}, "magic": 5})",
         "invalid type: string \"big\", expected f64 at line 1 column 29", 1, true,
         [](const Settings& s) {
             EXPECT_EQ(s.magic, 5);
             EXPECT_EQ(s.limits, halted_limits());
         }},
        {R"({"limits": {"trading_halted": true}, "magic": "x"})",
         "invalid type: string \"x\", expected i64 at line 1 column 49", 1, true},
        // A repeated key: its last value, counted once.
        {R"({"magic": 1, "magic": 2})", "duplicate field `magic` at line 1 column 20", 1, true,
         [](const Settings& s) { EXPECT_EQ(s.magic, 2); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        fs::remove_all(folder);
        fs::create_directory(folder);
        entries = std::make_shared<secrets::MemoryEntries>();
        store = secrets::SecretStore(entries);
        ASSERT_TRUE(store.set(secrets::bridge_api_key, stored_key));
        put(row.file);

        const LoadedSettings loaded = load();
        ASSERT_TRUE(loaded.reset.has_value());
        const SettingsReset& reset = *loaded.reset;
        EXPECT_EQ(reset.at_ms, start_ms);
        EXPECT_EQ(reset.kept, backup().string());
        EXPECT_EQ(reset.error, row.error);
        EXPECT_EQ(reset.recovered, row.recovered);
        EXPECT_FALSE(reset.bridge_key_changed);
        EXPECT_EQ(reset.halted, row.halted);
        EXPECT_FALSE(reset.shown);
        EXPECT_EQ(loaded.settings.limits.trading_halted, row.halted);
        EXPECT_EQ(loaded.settings.api_key, stored_key);
        row.check(loaded.settings);

        EXPECT_EQ(file::read_file(backup()).value(), row.file);
        struct stat info {};
        ASSERT_EQ(::stat(backup().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Saved at once: the next start finds the rescued settings, halt included.
        Settings on_disk = loaded.settings;
        on_disk.api_key.clear();
        EXPECT_EQ(written(), settings_text(on_disk));
        EXPECT_EQ(load().settings, loaded.settings);
    }
}

TEST_F(LoadSettings, TheNoticeAndTheLogTellOfANewKeyAndTheHalt) {
    put("not json");
    const LoadedSettings loaded = load();
    ASSERT_TRUE(loaded.reset.has_value());
    EXPECT_TRUE(loaded.reset->bridge_key_changed);
    EXPECT_TRUE(loaded.reset->halted);
    EXPECT_EQ(key_in_store(), loaded.settings.api_key);
    EXPECT_EQ(logged(log::Level::warn),
              std::vector<std::string>{"settings.json couldn't be read (expected ident at line 1 column 2); kept as " +
                                       backup().string() +
                                       "; 0 setting(s) recovered, the rest are defaults; a new bridge key was made "
                                       "(reconnect Corvale); new orders are halted until the risk limits are checked"});
}

TEST_F(LoadSettings, ABackupNeverReplacesAnEarlierOne) {
    std::ofstream(backup()) << "first";
    fs::create_directory(backup(1));
    put("{");
    const LoadedSettings loaded = load();
    ASSERT_TRUE(loaded.reset.has_value());
    EXPECT_EQ(loaded.reset->kept, backup(2).string());
    EXPECT_EQ(file::read_file(backup()).value(), "first");
    EXPECT_EQ(file::read_file(backup(2)).value(), "{");
}

TEST_F(LoadSettings, ALongReasonIsCutToTwoHundredCharactersInTheNoticeOnly) {
    // The failure quotes the string, which makes it long; "é" is one character of two bytes.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    put("{\"magic\": \"" + accents + "\"}");
    const std::string reason =
        "invalid type: string \"" + accents + "\", expected i64 at line 1 column " + std::to_string(11 + 600 + 1);
    const LoadedSettings loaded = load();
    ASSERT_TRUE(loaded.reset.has_value());
    EXPECT_EQ(loaded.reset->error, reason.substr(0, 22 + 2 * 178));
    EXPECT_NE(logged(log::Level::warn).back().find(reason), std::string::npos) << "the log keeps it whole";
}

TEST_F(LoadSettings, AFailedSaveFailsTheLoadAndPutsAnUnreadableFileBack) {
    faults::ScopedArm fault(file::fault_before_temp_write);
    EXPECT_FALSE(load_settings(folder, store, start_ms).has_value()) << "first start";
    EXPECT_FALSE(fs::exists(file()));

    put("{broken");
    EXPECT_FALSE(load_settings(folder, store, start_ms).has_value());
    EXPECT_EQ(written(), "{broken") << "the next start meets the file again";
    EXPECT_FALSE(fs::exists(backup()));
}

TEST(BackupStamp, IsTheLocalDateAndTimeOrElseTheMilliseconds) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(backup_stamp(start_ms), "20260102-030405");
    EXPECT_EQ(backup_stamp(0), "19700101-000000");
    EXPECT_EQ(backup_stamp(9223372036854775807), "9223372036854775807");
    EXPECT_EQ(backup_name("s", 0), "settings.corrupt-s.json");
    EXPECT_EQ(backup_name("s", 3), "settings.corrupt-s-3.json");
}

}  // namespace
}  // namespace vostrel::settings
