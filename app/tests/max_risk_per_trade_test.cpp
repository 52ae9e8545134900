// Risk changes from outside the settings page: the engine decides first,
// the settings follow, and a save that fails is never passed off as done.

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/max_risk_per_trade.hpp"
#include "core/log.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vostrel::testing::read_text;
using vostrel::testing::TempFolder;
using vostrel::testing::write_text;

class CapturedLog : public log::Sink {
public:
    void write(const log::Record& record) override {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::string(log::level_name(record.level)) + " " + record.target + ": " + record.message);
    }
    std::vector<std::string> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingNotifier : public Notifier {
public:
    void notify(std::string_view title, std::string_view body) override {
        shown.push_back(std::string(title) + " | " + std::string(body));
    }
    std::vector<std::string> shown;
};

class RiskFromOutside : public ::testing::Test {
protected:
    void SetUp() override { previous_ = log::install_sink(log_); }
    void TearDown() override { log::install_sink(previous_); }

    risk::RiskLimits stored() { return settings::lock_settings(cell)->limits; }
    fs::path unwritable() {
        write_text(data.path() / "file", "x");
        return data.path() / "file" / "data";
    }

    // The engine's own step: its validation, then the limits in force.
    std::optional<risk::RiskLimits> in_force;
    ApplyRiskLimits engine = [this](const risk::RiskLimits& limits) -> Result<void> {
        if (auto valid = risk::validate_risk_limits(limits); !valid) return valid;
        in_force = limits;
        return {};
    };
    TempFolder data;
    settings::SettingsCell cell = settings::make_settings_cell(settings::default_settings());
    RecordingNotifier notifier;
    std::shared_ptr<CapturedLog> log_ = std::make_shared<CapturedLog>();
    std::shared_ptr<log::Sink> previous_;
};

TEST_F(RiskFromOutside, MaximumRiskKeepsTheSizingRiskBelowItAndTheEngineHasTheLastWord) {
    struct Row {
        double percent;
        std::string answer;
        double max_after, sizing_after;
    };
    const std::vector<Row> rows{
        {0.3, "ok", 0.3, 0.3},
        {2.0, "ok", 2.0, 0.3},
        {150.0, "percentages must be <= 100", 2.0, 0.3},
        {std::numeric_limits<double>::quiet_NaN(), "max risk per trade must be a number >= 0", 2.0, 0.3},
    };
    for (const auto& row : rows) {
        const auto answer = set_max_risk_per_trade(cell, data.path(), engine, row.percent);
        EXPECT_EQ(answer ? "ok" : answer.error().message, row.answer) << row.percent;
        EXPECT_EQ(stored().max_risk_per_trade_pct, row.max_after) << row.percent;
        EXPECT_EQ(stored().default_risk_pct, row.sizing_after) << row.percent;
        ASSERT_TRUE(in_force.has_value());
        EXPECT_EQ(*in_force, stored()) << "engine and settings agree";
        const json saved = json::parse(read_text(data.path() / "settings.json")).at("limits");
        EXPECT_EQ(saved.at("max_risk_per_trade_pct"), row.max_after) << row.percent;
        EXPECT_EQ(saved.at("default_risk_pct"), row.sizing_after) << row.percent;
    }
    EXPECT_TRUE(log_->lines().empty());
}

TEST_F(RiskFromOutside, AMaximumRiskThatCannotBeSavedSaysItWillNotSurviveARestart) {
    const auto answer = set_max_risk_per_trade(cell, unwritable(), engine, 0.8);
    ASSERT_FALSE(answer.has_value());
    const std::string sentence =
        "The new maximum risk per trade is in force, but the settings could not be saved (Not a directory (os "
        "error 20)), so it will not survive a restart.";
    EXPECT_EQ(answer.error().message, sentence);
    EXPECT_EQ(stored().max_risk_per_trade_pct, 0.8);
    EXPECT_EQ(in_force->max_risk_per_trade_pct, 0.8);
    EXPECT_EQ(log_->lines(), std::vector<std::string>{"WARN risk: " + sentence});
}

TEST_F(RiskFromOutside, HaltThenResumeFromTheTray) {
    toggle_trading_halt(cell, data.path(), engine, notifier);
    EXPECT_TRUE(stored().trading_halted);
    EXPECT_TRUE(in_force->trading_halted);
    EXPECT_EQ(json::parse(read_text(data.path() / "settings.json")).at("limits").at("trading_halted"), true);
    toggle_trading_halt(cell, data.path(), engine, notifier);
    EXPECT_FALSE(stored().trading_halted);
    EXPECT_EQ(json::parse(read_text(data.path() / "settings.json")).at("limits").at("trading_halted"), false);

    EXPECT_EQ(log_->lines(), (std::vector<std::string>{"WARN risk: Trading halted from the tray menu",
                                                       "WARN risk: Trading resumed from the tray menu"}));
    EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(RiskFromOutside, AHaltTheEngineRefusesChangesNothingAndSaysNothing) {
    settings::lock_settings(cell)->limits.max_lots = 0.0;  // invalid stored limits
    toggle_trading_halt(cell, data.path(), engine, notifier);
    EXPECT_FALSE(stored().trading_halted);
    EXPECT_FALSE(in_force.has_value());
    EXPECT_FALSE(fs::exists(data.path() / "settings.json"));
    EXPECT_TRUE(log_->lines().empty());
    EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(RiskFromOutside, AHaltThatCannotBeSavedIsToldByNoticeAndLog) {
    toggle_trading_halt(cell, unwritable(), engine, notifier);
    EXPECT_TRUE(stored().trading_halted) << "in force for this run";
    EXPECT_TRUE(in_force->trading_halted);
    const std::string title = "Trading halted, but not saved";
    const std::string body =
        "The settings could not be saved (Not a directory (os error 20)), so this will not survive a restart.";
    EXPECT_EQ(notifier.shown, std::vector<std::string>{title + " | " + body});
    EXPECT_EQ(log_->lines(), (std::vector<std::string>{"WARN risk: Trading halted from the tray menu",
                                                       "WARN risk: " + title + ": " + body}));
}

}  // namespace
}  // namespace vostrel::app
