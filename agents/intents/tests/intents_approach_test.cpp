// The strategy approach: the accepted forms of the page's argument, the one
// choice it reduces to, the token and what it depends on, the check of
// references, plans and the statement of no plan against the history
// store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/intents/approach.hpp"
#include "agents/intents/approach_refs.hpp"
#include "agents/intents/tests/intents_test_db.hpp"
#include "core/json_reader.hpp"
#include "core/number_text.hpp"

namespace vostrel::intents {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

json::Value parsed(std::string_view text) {
    auto value = json::parse_json(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : json::Value();
}

TEST(ApproachArgument, AcceptedFormsAndRefusals) {
    struct Case {
        std::string text;
        std::optional<ApproachArg> arg;  // nullopt: refused
        std::string error = {};
    };
    const std::vector<Case> cases{
        {R"({"ref_id": 5})", ApproachArg{5, std::nullopt, std::nullopt}},
        {R"({"none_planned": false, "plan_id": null})", ApproachArg{std::nullopt, std::nullopt, false}},
        {R"({"ref_id": -3})", ApproachArg{-3, std::nullopt, std::nullopt}},
        {R"([null, 7])", ApproachArg{std::nullopt, 7, std::nullopt}},
        {R"([])", ApproachArg{}},
        {R"([1, 2, true])", ApproachArg{1, 2, true}},
        {R"([1, 2, true, 4])", std::nullopt, "invalid length 4"},
        {R"({"refId": 5})", std::nullopt, "unknown field `refId`"},
        {R"({"ref_id": 1.5})", std::nullopt, "invalid type: floating point `1.5`"},
        {R"({"ref_id": "5"})", std::nullopt, "invalid type: string"},
        {R"({"ref_id": 9223372036854775808})", std::nullopt, "invalid value"},
        {R"({"none_planned": 1})", std::nullopt, "expected a boolean"},
        {R"("ref")", std::nullopt, "expected struct ApproachArg"},
        {R"(true)", std::nullopt, "expected struct ApproachArg"},
    };
    for (const auto& c : cases) {
        auto read = read_approach_arg(parsed(c.text));
        if (c.arg) {
            ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
            EXPECT_EQ(*read, *c.arg) << c.text;
        } else {
            ASSERT_FALSE(read.has_value()) << c.text;
            EXPECT_THAT(read.error().message, HasSubstr(c.error)) << c.text;
        }
    }
}

TEST(ApproachArgument, ReducesToExactlyOneChoice) {
    struct Case {
        std::optional<ApproachArg> arg;
        std::optional<ApproachChoice> choice;  // nullopt: "choose one approach"
    };
    const std::vector<Case> cases{
        {std::nullopt, ApproachChoice{}},
        {ApproachArg{}, ApproachChoice{}},
        {ApproachArg{std::nullopt, std::nullopt, false}, ApproachChoice{}},
        {ApproachArg{4, std::nullopt, false}, ApproachChoice{ApproachKind::Reference, 4}},
        {ApproachArg{std::nullopt, 7, std::nullopt}, ApproachChoice{ApproachKind::Plan, 7}},
        {ApproachArg{std::nullopt, std::nullopt, true}, ApproachChoice{ApproachKind::NonePlanned, std::nullopt}},
        {ApproachArg{4, 7, std::nullopt}, std::nullopt},
        {ApproachArg{4, std::nullopt, true}, std::nullopt},
        {ApproachArg{std::nullopt, 7, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto choice = approach_choice(c.arg);
        if (c.choice) {
            ASSERT_TRUE(choice.has_value());
            EXPECT_EQ(*choice, *c.choice);
        } else {
            ASSERT_FALSE(choice.has_value());
            EXPECT_EQ(choice.error().message, kChooseOneApproach);
        }
    }
}

TEST(ApproachToken, DependsOnlyOnTheKeyTheSymbolAndTheSide) {
    const std::string token = approach_token("none", "EURUSD", "BUY");
    EXPECT_THAT(token, MatchesRegex("[0-9a-f]{32}"));
    EXPECT_EQ(approach_token("none", " eurusd ", "buy"), token);
    EXPECT_NE(approach_token("none", "EURUSD", "SELL"), token);
    EXPECT_NE(approach_token("none", "GBPUSD", "BUY"), token);
    EXPECT_NE(approach_token("plan:1|5", "EURUSD", "BUY"), token);
    EXPECT_EQ(approach_token("none", "EURUSD", "LONG"), approach_token("none", "EURUSD", "?"));
}

// Reference ids are stored as text and read with the wire's integer rules.
TEST(IntegerText, SignDigitsAndRange) {
    EXPECT_EQ(parse_wire_integer("12"), 12);
    EXPECT_EQ(parse_wire_integer("+12"), 12);
    EXPECT_EQ(parse_wire_integer("-12"), -12);
    EXPECT_EQ(parse_wire_integer("9223372036854775807"), 9223372036854775807);
    for (const char* bad : {"", "+", "-", "12 ", " 12", "1e3", "+-1", "9223372036854775808", "0x1"}) {
        EXPECT_EQ(parse_wire_integer(bad), std::nullopt) << bad;
    }
}

class ApproachCheck : public testing::HistoryDbTest {
protected:
    void SetUp() override {
        HistoryDbTest::SetUp();
        exec("INSERT INTO strat_plans (id, origin, symbol, side, rationale, created_ms) "
             "VALUES (7, 'manual', 'EURUSD', 'SELL', 'why', 1234);"
             "INSERT INTO rule_versions (id, rule_id, version, config, full_hash, behaviour_fp, name_at_creation, "
             "created_ms, origin) VALUES (40, 4, 2, '{}', 'h', 'f', 'r', 0, 'created');"
             "INSERT INTO playbooks (id, created_ms, updated_ms) VALUES (2, 0, 0);"
             "INSERT INTO playbook_versions (id, playbook_id, version, name, created_ms) VALUES (20, 2, 1, 'Pb', 0);"
             "INSERT INTO playbook_rules (id, version_id, grp, position, text, required) "
             "VALUES (1, 20, 'Entry', 1, 'wait for the retest', 1)");
    }

    void add_ref(std::int64_t id, std::string_view kind, std::string_view source, std::string_view version,
                 std::string_view hash = std::string(64, 'a')) {
        auto added = db()->execute(
            "INSERT INTO strat_refs (id, kind, source_id, version_id, version_label, name_at_ref, snapshot, "
            "snapshot_hash, created_ms) VALUES (?1, ?2, ?3, ?4, 'v1', 'n', '{}', ?5, 0)",
            id, kind, source, version, hash);
        ASSERT_TRUE(added.has_value()) << added.error().message;
    }

    Result<std::optional<std::string>> check(ApproachChoice choice, std::string_view symbol = "EURUSD",
                                             std::string_view side = "SELL") {
        return check_strategy_approach(*db(), choice, symbol, side);
    }

    std::string stale_text(const ApproachChoice& choice, std::string_view side = "SELL") {
        auto checked = check(choice, "EURUSD", side);
        if (checked) return "passed";
        EXPECT_EQ(checked.error().code, kApproachStale);
        return checked.error().message;
    }
};

TEST_F(ApproachCheck, SkipHasNoTokenAndNonePlannedOnlyDependsOnSymbolAndSide) {
    auto skip = check(ApproachChoice{});
    ASSERT_TRUE(skip.has_value());
    EXPECT_EQ(*skip, std::nullopt);
    auto none = check(ApproachChoice{ApproachKind::NonePlanned, std::nullopt}, " eurusd ", "sell");
    ASSERT_TRUE(none && *none);
    EXPECT_EQ(**none, approach_token("none", "EURUSD", "SELL"));
}

TEST_F(ApproachCheck, PlansMustExistAndMatchTheOrder) {
    const ApproachChoice plan{ApproachKind::Plan, 7};
    auto token = check(plan);
    ASSERT_TRUE(token && *token);
    EXPECT_EQ(**token, approach_token("plan:7|1234", "EURUSD", "SELL"));
    EXPECT_EQ(stale_text(plan, "BUY"), "APPROACH_STALE: your plan is for SELL EURUSD; write one for this order");
    EXPECT_EQ(stale_text(plan, "LONG"), "APPROACH_STALE: your plan is for SELL EURUSD; write one for this order");
    EXPECT_EQ(stale_text({ApproachKind::Plan, 8}), "APPROACH_STALE: the plan you wrote no longer exists");
}

TEST_F(ApproachCheck, ReferencesAreCurrentByTheirKind) {
    add_ref(1, "rule", "4", "40");
    add_ref(2, "rule", "4", "41");
    add_ref(3, "rule", "four", "40");
    add_ref(4, "system", "trend_desk", "whatever");
    add_ref(5, "system", "range_desk", "1");
    add_ref(6, "plan", "7", "+7");
    add_ref(7, "plan", "8", "8");
    add_ref(8, "plan", "7", "7 ");
    add_ref(9, "playbook", "2", "21");
    add_ref(10, "playbook", "2", "x");
    struct Case {
        std::int64_t ref;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {1, "passed"},
        {2, "APPROACH_STALE: that rule version no longer exists"},
        {3, "APPROACH_STALE: the rule version is unreadable"},
        {4, "passed"},
        {5, "APPROACH_STALE: that code desk is unknown"},
        {6, "passed"},
        {7, "APPROACH_STALE: that plan no longer exists"},
        {8, "APPROACH_STALE: the plan is unreadable"},
        {9, "APPROACH_STALE: that playbook version no longer exists"},
        {10, "APPROACH_STALE: the playbook version is unreadable"},
        {99, "APPROACH_STALE: the approach you picked no longer exists"},
    };
    for (const auto& c : cases) EXPECT_EQ(stale_text({ApproachKind::Reference, c.ref}), c.outcome) << c.ref;
    auto token = check({ApproachKind::Reference, 1});
    ASSERT_TRUE(token && *token);
    EXPECT_EQ(**token, approach_token("ref:1|40|" + std::string(64, 'a'), "EURUSD", "SELL"));
}

TEST_F(ApproachCheck, APlaybookReferenceGoesStaleWhenItsWordingChanges) {
    auto built = playbook_version_ref(*db(), 20);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    EXPECT_EQ(built->source_id, "2");
    EXPECT_THAT(built->snapshot_hash, MatchesRegex("[0-9a-f]{64}"));
    add_ref(1, "playbook", "2", "20", built->snapshot_hash);
    add_ref(2, "playbook", "3", "20", built->snapshot_hash);
    EXPECT_EQ(stale_text({ApproachKind::Reference, 1}), "passed");
    // The version now belongs to another playbook as far as the reference knows.
    EXPECT_EQ(stale_text({ApproachKind::Reference, 2}),
              "APPROACH_STALE: that playbook version's wording changed since you picked it");
    // A newer version elsewhere changes nothing; an edited rule text does.
    exec("INSERT INTO playbook_versions (id, playbook_id, version, name, created_ms) VALUES (21, 2, 2, 'Pb', 0)");
    EXPECT_EQ(stale_text({ApproachKind::Reference, 1}), "passed");
    exec("UPDATE playbook_rules SET text = 'wait for two retests' WHERE id = 1");
    EXPECT_EQ(stale_text({ApproachKind::Reference, 1}),
              "APPROACH_STALE: that playbook version's wording changed since you picked it");
}

TEST_F(ApproachCheck, AStoreFailureKeepsItsOwnText) {
    exec("DROP TABLE strat_saved; ALTER TABLE strat_plans RENAME TO strat_plans_gone");
    auto checked = check({ApproachKind::Plan, 7});
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().code, "");
    EXPECT_THAT(checked.error().message, HasSubstr("strat_plans"));
}

}  // namespace
}  // namespace vostrel::intents
