// The terms commands as a page calls them: the status keys in their fixed
// order, an acceptance that lands in the program's data folder with the
// program's own version, and arguments that are missing or of the wrong type.

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agents/terms/acceptance_record.hpp"
#include "agents/terms/terms_document.hpp"
#include "app/terms_commands.hpp"
#include "app/tests/command_test_state.hpp"
#include "core/durable_file.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1'800'000'000'042)};

class TermsCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        open_state();
        register_terms_commands(dispatcher_, state_, [] { return kNow; });
    }

    static std::vector<std::string> keys(const AnswerJson& answer) {
        std::vector<std::string> names;
        for (const auto& [key, value] : answer.items()) names.push_back(key);
        return names;
    }
};

TEST_F(TermsCommands, StatusBeforeAndAfterAcceptingKeepsItsKeyOrder) {
    auto before = reply("terms_status");
    ASSERT_TRUE(before.has_value()) << before.error().message;
    EXPECT_THAT(keys(*before), ElementsAre("version", "text", "accepted", "accepted_version", "accepted_at_ms"));
    EXPECT_EQ(*before, (AnswerJson{{"version", "2026-11-11"},
                                   {"text", std::string(terms::TERMS_TEXT)},
                                   {"accepted", false},
                                   {"accepted_version", ""},
                                   {"accepted_at_ms", 0}}));

    auto accepted = reply("accept_terms", json{{"version", "2026-11-11"}});
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    EXPECT_THAT(keys(*accepted), ElementsAre("version", "text", "accepted", "accepted_version", "accepted_at_ms"));
    EXPECT_EQ(accepted->at("accepted"), true);
    EXPECT_EQ(accepted->at("accepted_version"), "2026-11-11");
    EXPECT_EQ(accepted->at("accepted_at_ms"), 1'800'000'000'042);
    EXPECT_EQ(reply("terms_status").value_or(AnswerJson()), *accepted);

    EXPECT_EQ(file::read_file(folder_.path() / "terms-acceptances.log").value_or(""),
              terms::acceptance_record_line(kNow, "2026-11-11", terms::terms_digest(), VOSTREL_VERSION));
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "settings.json"));
}

TEST_F(TermsCommands, BadArgumentsAnswerASentenceAndAcceptNothing) {
    struct Row {
        json args;
        std::string says;
    };
    const std::vector<Row> rows = {
        {json::object(), "version"},
        {json{{"version", 20261111}}, "version"},
        {json{{"version", nullptr}}, "version"},
        {json{{"version", "2026-11-11 "}}, "the terms changed (now version 2026-11-11)"},
    };
    for (const auto& row : rows) {
        auto refused = reply("accept_terms", row.args);
        ASSERT_FALSE(refused.has_value()) << row.args.dump();
        EXPECT_THAT(refused.error().message, HasSubstr(row.says)) << row.args.dump();
    }
    EXPECT_EQ(reply("terms_status").value_or(AnswerJson()).at("accepted"), false);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "terms-acceptances.log"));
}

}  // namespace
}  // namespace vostrel::app
