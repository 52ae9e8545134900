#include "core/in_app_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vostrel::log {
namespace {

struct ChoiceRow {
    Level level;
    std::string target;
    bool accepted;
};

TEST(InAppLog, ChoosesErrorsEverywhereWarningsOfOwnTargetsInfoOfExecutorAndAlerts) {
    const std::vector<ChoiceRow> rows = {
        {Level::error, "desk", true},
        {Level::error, "Orders", true},
        {Level::error, "some_library::module", true},
        {Level::warn, "vostrel_agents::backup", true},
        {Level::warn, "vostrel::panic", true},
        {Level::warn, "notify", true},
        {Level::warn, "journal", true},
        {Level::warn, "health", true},
        {Level::warn, "desk", false},
        {Level::warn, "Orders", false},       // case-sensitive
        {Level::warn, "orders::x", false},    // topics match exactly, not by prefix
        {Level::warn, "some_library", false},
        {Level::info, "executor", true},
        {Level::info, "alerts", true},
        {Level::info, "desk", false},
        {Level::info, "vostrel_agents::backup", false},
        {Level::debug, "executor", false},
        {Level::trace, "alerts", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(in_app_accepts(row.level, row.target), row.accepted)
            << level_name(row.level) << " " << row.target;
    }
}

TEST(InAppLog, LabelsTargetsByExactTopicThenByOrderedRules) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"risk", "Risk"},
        {"orders", "Orders"},
        {"Orders", "Orders"},
        {"executor", "Executor"},
        {"alerts", "Alerts"},
        {"notify", "Notifications"},
        {"health", "Strategy health"},
        {"journal", "Trade journal"},
        {"bridge", "MetaTrader"},
        {"vostrel_engine::bridge::server", "MetaTrader"},
        {"vostrel_engine::lock", "MetaTrader"},
        {"vostrel_agents::brief", "Brief"},
        {"vostrel_desktop_lib::ai", "Brief"},  // the "::ai" rule comes before "desk"
        {"vostrel_desktop_lib::news", "News"},
        {"desk", "Lead"},
        {"vostrel_agents::deepdive", "Deep dive"},
        {"markets", "Deep dive"},
        {"vostrel_agents::history", "Review"},
        {"vostrel_agents::memory", "Memory"},
        {"vostrel_agents::llm::anthropic", "AI provider"},
        {"account", "Account"},
        {"vostrel::panic", "App"},
        {"mobile", "App"},
        {"some_library::module", "App"},
    };
    for (const auto& [target, label] : rows) EXPECT_EQ(source_label(target), label) << target;
}

TEST(InAppLog, EntryHasLowerCaseLevelLabelAndTrimmedMessage) {
    const auto entry = in_app_entry({Level::error, "desk", "\u00a0 lead failed  \n", 1'700'000'000'123});
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (AppLogEntry{0, 1'700'000'000'123, "error", "Lead", "lead failed"}));

    const auto warn = in_app_entry({Level::warn, "vostrel_agents::backup", "x", -5});
    ASSERT_TRUE(warn);
    EXPECT_EQ(warn->level, "warn");
    EXPECT_EQ(warn->at_ms, 0);  // a clock before 1970

    EXPECT_FALSE(in_app_entry({Level::info, "desk", "ignored", 1}));
}

TEST(InAppLog, ChannelKeepsOrderAcrossSendersAndDropsAfterReceiverIsGone) {
    auto [sender, receiver] = make_in_app_log_channel();
    const auto entry = [](std::string message) {
        AppLogEntry e;
        e.message = std::move(message);
        return e;
    };
    std::thread other([&, sender] { sender.send(entry("from another thread")); });
    other.join();
    sender.send(entry("second"));
    EXPECT_EQ(receiver.recv()->message, "from another thread");
    EXPECT_EQ(receiver.try_recv()->message, "second");
    EXPECT_FALSE(receiver.try_recv());

    { auto gone = std::move(receiver); }
    sender.send(entry("nobody listens"));  // dropped without a word
}

}  // namespace
}  // namespace vostrel::log
