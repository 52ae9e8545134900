// The trading-link watchers: the first bound account remembered once as
// the trading account, and the execution watch pausing new orders after
// three requote-type rejections.

#include <chrono>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/account_tasks.hpp"
#include "core/tests/child_process.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AccountTasks : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = engine::open_trading_db_file(folder.path() / "trading.db");
        ASSERT_TRUE(db.has_value());
        trading = engine::make_engine(engine::EngineTimeouts{}, std::move(*db), risk::RiskLimits{});
    }

    std::string in_memory() { return settings::lock_settings(*settings)->vostrel_account; }
    fs::path settings_file() const { return folder.path() / "settings.json"; }

    engine::testing::TempFolder folder;
    engine::testing::LogCapture log;
    std::shared_ptr<engine::Engine> trading;
    std::shared_ptr<settings::SettingsCell> settings = std::make_shared<settings::SettingsCell>(
        settings::default_settings(), std::string(settings::settings_lock_name));
};

TEST_F(AccountTasks, TheFirstAccountIsRememberedAndLoggedByItsLastFourCharacters) {
    struct Row {
        std::string account;
        std::string shown;
    };
    const std::vector<Row> rows{{"12345678", "\u20265678"}, {"abc", "\u2026abc"}};
    for (const auto& row : rows) {
        settings::lock_settings(*settings)->vostrel_account.clear();
        EXPECT_TRUE(remember_trading_account(*settings, folder.path(), row.account));
        EXPECT_EQ(in_memory(), row.account);
        EXPECT_NE(vostrel::testing::read_text(settings_file()).find("\"vostrel_account\": \"" + row.account + "\""),
                  std::string::npos);
        EXPECT_EQ(log->find(log::Level::info, "vostrel_desktop_lib",
                            "trading account " + row.shown + " remembered: other connected terminals get no orders")
                      .size(),
                  1u);
    }
}

TEST_F(AccountTasks, AnAccountAlreadySetIsKeptSilently) {
    settings::lock_settings(*settings)->vostrel_account = "777";
    const std::size_t logged = log->count();
    EXPECT_FALSE(remember_trading_account(*settings, folder.path(), "1001"));
    EXPECT_EQ(in_memory(), "777");
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_EQ(log->count(), logged);
}

TEST_F(AccountTasks, AFailedSaveIsLoggedAndTheAccountStaysInMemory) {
    const fs::path not_a_folder = folder.path() / "file";
    vostrel::testing::write_text(not_a_folder, "x");
    EXPECT_TRUE(remember_trading_account(*settings, not_a_folder, "1001"));
    EXPECT_EQ(in_memory(), "1001");
    EXPECT_EQ(log->find(log::Level::warn, "vostrel_desktop_lib", "could not save the trading account: ").size(), 1u);
}

TEST_F(AccountTasks, TheWatchEndsAtTheFirstCheckThatFindsABoundAccount) {
    const auto work = make_trading_account_work(trading, settings, folder.path());
    {
        // Unbound: it keeps waiting until stopped, changing nothing.
        std::jthread waiting(work());
        waiting.request_stop();
    }
    EXPECT_EQ(in_memory(), "");
    *trading->account_slot.lock() = "1001";
    work()(std::stop_token{});
    EXPECT_EQ(in_memory(), "1001");
}

TEST_F(AccountTasks, TheExecutionWatchPausesOnTheThirdRequoteRejection) {
    *trading->account_slot.lock() = "1001";
    std::jthread watch(make_execution_watch_work(trading)());
    bridge::Ack requote;
    requote.is_err = true;
    requote.kind = "REQUOTE";
    // The watch subscribes as it starts; send until it has counted three.
    while (!trading->loss.account_loss_state.lock()->paused_until_ms) {
        trading->send_event(engine::event::Command{"id", "manual", "BUY|EURUSD|0.1|0|0|0", "rejected", requote});
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(trading->loss.account_loss_state.lock()->pause_reason,
              "repeated off-quotes rejections (no price from the broker)");
}

}  // namespace
}  // namespace vostrel::app
