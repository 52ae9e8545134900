// The start order of the background tasks: the catalogue, the registration
// table that follows it, and the start of each point's tasks.

#include "app/background_tasks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vostrel::app {
namespace {

std::size_t catalogue_index(std::string_view name) {
    const auto it = std::find_if(task_catalogue.begin(), task_catalogue.end(),
                                 [&](const CatalogueEntry& entry) { return entry.name == name; });
    return static_cast<std::size_t>(it - task_catalogue.begin());
}

TEST(BackgroundTasks, TheCatalogueNamesEachTaskOnceAndItsPointsNeverGoBack) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < task_catalogue.size(); ++i) {
        EXPECT_TRUE(names.insert(task_catalogue[i].name).second) << task_catalogue[i].name;
        if (i > 0) {
            EXPECT_LE(task_catalogue[i - 1].point, task_catalogue[i].point) << task_catalogue[i].name;
        }
    }
    EXPECT_EQ(task_catalogue.front().name, "risk monitor");
    EXPECT_EQ(task_catalogue.back().name, "auto mode watchdog");
}

TEST(BackgroundTasks, TheRegistrationTableFollowsTheCatalogueOrder) {
    std::vector<std::string_view> registered;
    std::size_t previous = 0;
    for (const auto& row : registration_table) {
        const std::size_t index = catalogue_index(row.name);
        ASSERT_LT(index, task_catalogue.size()) << row.name << " is not in the catalogue";
        if (!registered.empty()) {
            EXPECT_GT(index, previous) << row.name << " is out of start order";
        }
        previous = index;
        registered.push_back(row.name);
    }
    EXPECT_FALSE(registered.empty());
}

class BackgroundTaskStart : public ::testing::Test {
protected:
    static tasks::MakeWork a_body() {
        return [] { return tasks::Work([](std::stop_token) {}); };
    }
    SpawnTask spawn() {
        return [this](std::string name, tasks::MakeWork make_work) {
            EXPECT_TRUE(static_cast<bool>(make_work)) << name;
            started.push_back(std::move(name));
        };
    }

    TaskBodies bodies{a_body(), a_body(), a_body(), a_body(), a_body(), a_body(), a_body(), a_body(), a_body()};
    std::vector<std::string> started;
};

TEST_F(BackgroundTaskStart, EachPointStartsItsOwnRegisteredTasks) {
    const std::vector<std::pair<StartPoint, std::vector<std::string>>> rows = {
        {StartPoint::after_engine, {"risk monitor", "MetaTrader bridge", "Engine events to the screen"}},
        {StartPoint::after_ready, {}},
        {StartPoint::after_tray, {"tray status"}},
        {StartPoint::companion, {}},
        {StartPoint::alert_channels, {}},
        {StartPoint::after_companion_window, {"journal", "execution watch", "trading account"}},
        {StartPoint::after_usage_recorder, {"challenge news", "auto mode watchdog"}},
    };
    for (const auto& [point, expected] : rows) {
        started.clear();
        ASSERT_TRUE(start_background_tasks(point, bodies, spawn()));
        EXPECT_EQ(started, expected) << static_cast<int>(point);
    }
}

TEST_F(BackgroundTaskStart, ATaskWithoutItsBodyFailsTheStartOfItsPointOnly) {
    bodies.auto_mode_watchdog = nullptr;
    const auto missing = start_background_tasks(StartPoint::after_usage_recorder, bodies, spawn());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "the background task auto mode watchdog has no body");
    EXPECT_TRUE(started.empty());

    bodies.tray_status = nullptr;
    EXPECT_TRUE(start_background_tasks(StartPoint::after_engine, bodies, spawn()));
}

}  // namespace
}  // namespace vostrel::app
