#include "app/command_catalogue.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vostrel::app {
namespace {

constexpr auto sync = CommandKind::synchronous;
constexpr auto async = CommandKind::asynchronous;

// The per-owner tally is kept apart from the rows on purpose: a name typed
// under the wrong owner or kind shows up as a count that no longer matches.
TEST(CommandCatalogue, CountsPerOwnerMatchTheTally) {
    struct Tally {
        int owner;
        int synchronous;
        int asynchronous;
    };
    const std::vector<Tally> expected{
        {3, 1, 0},
        {5, 11, 0},
        {6, 2, 4},
        {8, 1, 0},
        {9, 19, 9},
        {10, 4, 0},
        {12, 3, 7},
        {13, 4, 3},
        {16, 15, 4},
        {17, 5, 6},
        {18, 13, 1},
        {19, 27, 3},
        {21, 14, 0},
        {22, 9, 3},
        {26, 17, 0},
        {27, 5, 0},
        {29, 11, 2},
        {30, 0, 2},
        {31, 7, 2},
        {32, 10, 3},
        {33, 0, 4},
        {35, 6, 0},
        {36, 5, 1},
        {37, 13, 5},
        {38, 7, 0},
        {39, 9, 1},
        {40, 7, 1},
        {41, 4, 1},
        {42, 1, 1},
        {44, 9, 4},
        {48, 1, 1},
        {51, 6, 3},
        {52, 7, 0},
        {53, 10, 6},
        {54, 1, 6},
        {56, 6, 3},
        {58, 1, 24},
        {59, 17, 3},
        {61, 22, 2},
        {62, 8, 2},
        {66, 21, 1},
        {67, 0, 9},
        {68, 14, 3},
        {70, 13, 1},
        {71, 6, 3},
        {72, 5, 2},
        {73, 2, 28},
        {74, 7, 0},
        {75, 13, 4},
        {76, 5, 3},
        {77, 3, 0},
    };
    std::map<int, std::pair<int, int>> actual;
    for (const CommandInfo& c : command_catalogue()) {
        auto& [s, a] = actual[c.owner];
        (c.kind == sync ? s : a) += 1;
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (const Tally& t : expected) {
        SCOPED_TRACE(t.owner);
        EXPECT_EQ(actual[t.owner], std::make_pair(t.synchronous, t.asynchronous));
    }
}

TEST(CommandCatalogue, CompanionWindowMayCallExactlyItsEighteen) {
    struct Row {
        std::string_view name;
        CommandKind kind;
        int owner;
    };
    const std::vector<Row> expected{
        {"companion_ask", async, 39},
        {"companion_open", sync, 38},
        {"companion_hush", sync, 38},
        {"companion_show", sync, 39},
        {"companion_greet", sync, 38},
        {"companion_anchor", sync, 38},
        {"companion_listen", async, 41},
        {"companion_history", sync, 39},
        {"companion_talk_open", sync, 39},
        {"companion_chat_dock", sync, 39},
        {"companion_open_path", sync, 40},
        {"companion_talk_close", sync, 39},
        {"companion_skills_stop", sync, 40},
        {"companion_listen_stop", sync, 41},
        {"get_companion_settings", sync, 38},
        {"set_companion_settings", sync, 38},
        {"companion_skill_confirm", async, 40},
        {"companion_voice_available", sync, 41},
    };
    std::set<std::string_view> flagged;
    for (const CommandInfo& c : command_catalogue()) {
        if (c.companion) flagged.insert(c.name);
    }
    EXPECT_EQ(flagged.size(), expected.size());
    for (const Row& row : expected) {
        SCOPED_TRACE(std::string(row.name));
        const CommandInfo* info = find_command(row.name);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->companion);
        EXPECT_EQ(info->kind, row.kind);
        EXPECT_EQ(info->owner, row.owner);
    }
}

TEST(CommandCatalogue, LookupIsExactAndFindsEveryRow) {
    for (const CommandInfo& c : command_catalogue()) {
        const CommandInfo* found = find_command(c.name);
        ASSERT_EQ(found, &c) << c.name;
        EXPECT_EQ(&command_catalogue()[command_index(c)], &c);
    }
    using namespace std::literals;
    for (std::string_view miss : {""sv, "place"sv, "Place_order"sv, "PLACE_ORDER"sv, "place_order "sv,
                                  " place_order"sv, "place_orders"sv, "place_order\0x"sv}) {
        EXPECT_EQ(find_command(miss), nullptr) << miss;
    }
    const CommandInfo* place = find_command("place_order");
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->kind, async);
    EXPECT_EQ(place->owner, 9);
    EXPECT_FALSE(place->companion);
}

TEST(CommandCatalogue, NamesAreDistinctIgnoringCaseAndSpanEightToThirtySeven) {
    std::set<std::string> folded;
    std::size_t longest = 0;
    std::vector<std::string_view> shortest;
    for (const CommandInfo& c : command_catalogue()) {
        std::string lower(c.name);
        std::ranges::transform(lower, lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_TRUE(folded.insert(lower).second) << c.name;
        longest = std::max(longest, c.name.size());
        if (c.name.size() == 8) shortest.push_back(c.name);
    }
    EXPECT_EQ(longest, std::string_view("practice_delete_unreferenced_datasets").size());
    std::ranges::sort(shortest);
    EXPECT_EQ(shortest, (std::vector<std::string_view>{"add_feed", "ai_usage", "quit_app"}));
}

}  // namespace
}  // namespace vostrel::app
