// The terms commands as a page calls them: the status keys in their fixed
// order, an acceptance that lands in the program's data folder with the
// program's own version, and arguments that are missing or of the wrong type.

#include <chrono>
#include <future>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agents/terms/acceptance_record.hpp"
#include "agents/terms/terms_document.hpp"
#include "app/command_executor.hpp"
#include "app/terms_commands.hpp"
#include "core/durable_file.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1'800'000'000'042)};

class TermsCommands : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        start();
        state_ = std::make_shared<AppState>(folder_.path(), engine_, nullptr, settings::default_settings());
        register_terms_commands(dispatcher_, state_, [] { return kNow; });
    }
    void TearDown() override { executor_.stop(); }

    Result<AnswerJson> call(std::string cmd, json args = json::object()) {
        std::promise<Result<AnswerJson>> answer;
        auto future = answer.get_future();
        dispatcher_.dispatch(CommandCall{"main", std::move(cmd), std::move(args),
                                         [&answer](Result<AnswerJson> r) { answer.set_value(std::move(r)); }});
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return future.get();
    }

    static std::vector<std::string> keys(const AnswerJson& answer) {
        std::vector<std::string> names;
        for (const auto& [key, value] : answer.items()) names.push_back(key);
        return names;
    }

    CommandExecutor executor_;
    CommandDispatcher dispatcher_{executor_};
    std::shared_ptr<AppState> state_;
};

TEST_F(TermsCommands, StatusBeforeAndAfterAcceptingKeepsItsKeyOrder) {
    auto before = call("terms_status");
    ASSERT_TRUE(before.has_value()) << before.error().message;
    EXPECT_THAT(keys(*before), ElementsAre("version", "text", "accepted", "accepted_version", "accepted_at_ms"));
    EXPECT_EQ(*before, (AnswerJson{{"version", "2026-11-11"},
                                   {"text", std::string(terms::TERMS_TEXT)},
                                   {"accepted", false},
                                   {"accepted_version", ""},
                                   {"accepted_at_ms", 0}}));

    auto accepted = call("accept_terms", json{{"version", "2026-11-11"}});
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    EXPECT_THAT(keys(*accepted), ElementsAre("version", "text", "accepted", "accepted_version", "accepted_at_ms"));
    EXPECT_EQ(accepted->at("accepted"), true);
    EXPECT_EQ(accepted->at("accepted_version"), "2026-11-11");
    EXPECT_EQ(accepted->at("accepted_at_ms"), 1'800'000'000'042);
    EXPECT_EQ(call("terms_status").value_or(AnswerJson()), *accepted);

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
        auto refused = call("accept_terms", row.args);
        ASSERT_FALSE(refused.has_value()) << row.args.dump();
        EXPECT_THAT(refused.error().message, HasSubstr(row.says)) << row.args.dump();
    }
    EXPECT_EQ(call("terms_status").value_or(AnswerJson()).at("accepted"), false);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "terms-acceptances.log"));
}

}  // namespace
}  // namespace vostrel::app
