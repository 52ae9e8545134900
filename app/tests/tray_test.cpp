// The tray's texts and menu, without a desktop: what each status pass
// writes, which item does what, and how the program goes on without a tray.

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tray.hpp"
#include "app/tray_status.hpp"
#include "core/log.hpp"

namespace vostrel::app {
namespace {

struct TextRow {
    std::string name;
    TrayEngineView engine;
    bool companion_enabled;
    std::string character;
    TrayTexts expected;
};

TEST(TrayTexts, StatusPassTextsForEachState) {
    const std::vector<TextRow> rows{
        {"offline, no equity", {}, true, "pip",
         {"Kestrow Vostrel\nMetaTrader offline", "MetaTrader offline", "Halt trading", "Hide Voz"}},
        {"connected and up", {true, 10000.0, 10053.0}, true, "bear",
         {"Kestrow Vostrel\nMetaTrader connected \u00b7 +0.53% today", "MetaTrader connected \u00b7 +0.53% today",
          "Halt trading", "Hide Zov Ovuv"}},
        {"down", {true, 10000.0, 9880.0}, false, "bull",
         {"Kestrow Vostrel\nMetaTrader connected \u00b7 -1.20% today", "MetaTrader connected \u00b7 -1.20% today",
          "Halt trading", "Show Dev Ozoz"}},
        {"flat", {false, 10000.0, 10000.0}, false, "",
         {"Kestrow Vostrel\nMetaTrader offline \u00b7 +0.00% today", "MetaTrader offline \u00b7 +0.00% today",
          "Halt trading", "Show Voz"}},
        {"zero start equity", {true, 0.0, 500.0}, true, "Bear",
         {"Kestrow Vostrel\nMetaTrader connected", "MetaTrader connected", "Halt trading", "Hide Voz"}},
        {"negative start equity", {true, -5.0, 500.0}, true, "owl",
         {"Kestrow Vostrel\nMetaTrader connected", "MetaTrader connected", "Halt trading", "Hide Voz"}},
        {"equity unknown", {true, 10000.0, std::nullopt}, true, "pip",
         {"Kestrow Vostrel\nMetaTrader connected", "MetaTrader connected", "Halt trading", "Hide Voz"}},
        {"daily loss limit", {true, std::nullopt, std::nullopt, true, false}, true, "pip",
         {"Kestrow Vostrel\nMetaTrader connected\nDaily loss limit hit", "MetaTrader connected", "Halt trading",
          "Hide Voz"}},
        {"halted wins over the loss limit", {false, std::nullopt, std::nullopt, true, true}, true, "pip",
         {"Kestrow Vostrel\nMetaTrader offline\nTrading halted", "MetaTrader offline", "Resume trading",
          "Hide Voz"}},
    };
    for (const auto& row : rows) {
        settings::CompanionSettings companion;
        companion.enabled = row.companion_enabled;
        companion.character = row.character;
        EXPECT_EQ(tray_texts(row.engine, companion), row.expected) << row.name;
    }
}

TEST(TrayMenu, TenEntriesTopToBottomWithTheirIds) {
    std::vector<std::string> lines;
    for (const auto& entry : tray_menu_entries()) {
        lines.push_back(entry.item ? std::string(entry.id) + "|" + std::string(entry.label) +
                                         (entry.enabled ? "" : "|disabled")
                                   : "---");
        if (entry.item) {
            EXPECT_EQ(tray_item_from_id(entry.id), entry.item);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "open|Open Kestrow Vostrel", "companion|Show companion",
                         "talk|Talk to companion\u2026", "tour|Take the tour\u2026",
                         "stop_skills|Stop companion actions", "---", "status|MetaTrader: starting\u2026|disabled",
                         "halt|Halt trading", "---", "quit|Quit Kestrow Vostrel"}));
    for (const char* other : {"", "Open", "quit ", "separator"}) EXPECT_EQ(tray_item_from_id(other), std::nullopt);
}

TEST(TrayMenu, EachItemRunsItsOwnActionAndMissingActionsAreDisabled) {
    std::vector<std::string> ran;
    TrayMenuActions actions;
    actions.open_main_window = [&] { ran.push_back("open"); };
    actions.halt_or_resume = [&] { ran.push_back("halt"); };
    actions.quit = [&] { ran.push_back("quit"); };

    const std::map<TrayItem, bool> enabled{{TrayItem::open, true},       {TrayItem::companion, false},
                                           {TrayItem::talk, false},      {TrayItem::tour, false},
                                           {TrayItem::stop_skills, false}, {TrayItem::status, false},
                                           {TrayItem::halt, true},       {TrayItem::quit, true}};
    for (const auto& [item, on] : enabled) {
        EXPECT_EQ(tray_item_enabled(actions, item), on) << static_cast<int>(item);
        run_tray_item(actions, item);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"open", "halt", "quit"}));
}

class CapturedLog : public log::Sink {
public:
    void write(const log::Record& record) override {
        const std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    std::vector<log::Record> records() const {
        const std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<log::Record> records_;
};

TEST(TrayMenu, QuitLogsOnceAndMarksTheProgramAsQuitting) {
    auto captured = std::make_shared<CapturedLog>();
    auto previous = log::install_sink(captured);
    QuitRequest quit;
    quit_from_tray(quit);
    log::install_sink(previous);

    EXPECT_TRUE(quit.requested());
    ASSERT_EQ(captured->records().size(), 1u);
    const auto line = captured->records().at(0);
    EXPECT_EQ(line.level, log::Level::info);
    EXPECT_EQ(line.target, "vostrel_desktop_lib::background");
    EXPECT_EQ(line.message, "Quit from the tray menu");
}

class RecordingTray : public Tray {
public:
    void set_tooltip(const std::string& text) override { writes.push_back("tooltip=" + text); }
    void set_item_text(TrayItem item, const std::string& text) override {
        writes.push_back(std::to_string(static_cast<int>(item)) + "=" + text);
    }
    std::vector<std::string> writes;
};

TEST(TrayStatus, EveryPassWritesTheTooltipAndThreeItemsFromTheLiveSettings) {
    settings::Settings initial;
    initial.companion.enabled = false;
    initial.companion.character = "bull";
    auto cell = settings::make_settings_cell(initial);
    RecordingTray tray;
    const TrayEngineView engine{true, 100.0, 101.0, false, true};

    tray_status_pass(tray, engine, cell);
    settings::lock_settings(cell)->companion.enabled = true;
    tray_status_pass(tray, engine, cell);

    const std::string status = "MetaTrader connected \u00b7 +1.00% today";
    const auto item = [](TrayItem i) { return std::to_string(static_cast<int>(i)) + "="; };
    EXPECT_EQ(tray.writes, (std::vector<std::string>{
                               "tooltip=Kestrow Vostrel\n" + status + "\nTrading halted", item(TrayItem::status) + status,
                               item(TrayItem::halt) + "Resume trading", item(TrayItem::companion) + "Show Dev Ozoz",
                               "tooltip=Kestrow Vostrel\n" + status + "\nTrading halted", item(TrayItem::status) + status,
                               item(TrayItem::halt) + "Resume trading", item(TrayItem::companion) + "Hide Dev Ozoz"}));
}

TEST(Tray, WithoutADesktopSessionThereIsNoTrayAndASentenceSaysWhy) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto tray = create_tray(std::make_shared<TrayMenuActions>());
    ASSERT_FALSE(tray.has_value());
    EXPECT_EQ(tray.error().message, "there is no desktop session");
}

}  // namespace
}  // namespace vostrel::app
