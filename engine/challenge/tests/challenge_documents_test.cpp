#include "engine/challenge/challenge_documents.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/challenge/challenge_rules.hpp"
#include "engine/challenge/tests/challenge_test_support.hpp"

namespace vostrel::challenge {
namespace {

TEST(ChallengeDocuments, WritesTheExactCompactForm) {
    EXPECT_EQ(write_rules_document(default_challenge_rules()),
              R"({"preset":"two_step","targets_pct":[10.0,5.0],"daily_loss_pct":5.0,"daily_basis":"higher",)"
              R"("daily_of_day_start":false,"max_loss_pct":10.0,"drawdown":"static","trail_locks_at_start":true,)"
              R"("zone":"new_york","reset_hour":17,"reset_minute":0,"min_trading_days":4,"max_days":0,)"
              R"("consistency_pct":0.0,"no_news":false,"news_minutes":2,"no_weekend":false,)"
              R"("weekend_cutoff_hour":16,"max_lots":0.0,"max_positions":0,"buffer_pct":0.5,"auto_flatten_pct":0.0})");
    EXPECT_EQ(write_state_document(default_challenge_state()),
              R"({"status":"active","reason":"","ended_ms":null,"equity_high":null,"days":[],"balance":null,)"
              R"("equity":null,"open_pl":null,"positions":null,"last_ms":0,"flattened_day":"","weekend_warned":""})");

    ChallengeState state;
    state.reason = "a \"quoted\"\n é";
    state.ended_ms = -5;
    state.equity_high = std::numeric_limits<double>::infinity();
    state.balance = 1e21;
    state.equity = 1e-7;
    state.positions = 3;
    state.days.push_back(testing::day_record("2024-07-16", 10'000, 9'999.5, 10'100, true));
    EXPECT_EQ(write_state_document(state),
              R"({"status":"active","reason":"a \"quoted\"\n é","ended_ms":-5,"equity_high":null,)"
              R"("days":[{"day":"2024-07-16","start_balance":10000.0,"start_equity":9999.5,"balance":10100.0,)"
              R"("traded":true,"start_flat":false,"estimated":false}],"balance":1e21,"equity":1e-7,"open_pl":null,)"
              R"("positions":3,"last_ms":0,"flattened_day":"","weekend_warned":""})");
}

TEST(ChallengeDocuments, RoundTripsWhatItWrites) {
    ChallengeRules rules = builtin_challenge_presets()[2].rules;
    rules.zone = ChallengeZone::EasternEurope;
    rules.max_lots = 0.1;
    EXPECT_EQ(read_rules_document(write_rules_document(rules)), rules);
    ChallengeState state;
    state.status = "failed";
    state.open_pl = -12.25;
    state.days = {testing::day_record("2024-07-16", 1, 2, 3, true)};
    state.weekend_warned = "kept";
    EXPECT_EQ(read_state_document(write_state_document(state)), state);
}

TEST(ChallengeDocuments, MissingKeysTakeDefaultsAndAnyFaultGivesTheWholeDefault) {
    const ChallengeRules defaults = default_challenge_rules();
    ChallengeRules partial = defaults;
    partial.preset = "one_step";
    partial.targets_pct = {8.0};
    EXPECT_EQ(read_rules_document(R"( {"preset":"one_step", "targets_pct":[8], "extra":{"x":[1,null]}} )"), partial);
    EXPECT_DOUBLE_EQ(read_rules_document(R"({"preset":"one_step"})").max_loss_pct, 10.0);

    ChallengeRules listed = defaults;
    listed.preset = "custom";
    listed.targets_pct = {};
    EXPECT_EQ(read_rules_document(R"(["custom",[]])"), listed);

    for (const char* text : {R"({"drawdown":"Trailing","targets_pct":[1]})", R"({"reset_hour":17.0})",
                             R"({"max_positions":-1})", R"({"max_lots":null})", R"({"preset":"a","preset":"b"})",
                             R"({} x)", "", R"(["custom",[],5.0,"higher",false,10.0,"static",true,"utc",1,2,3,4,5.0,)"
                             R"(false,2,false,16,0.0,0,0.5,0.0,"extra"])"}) {
        EXPECT_EQ(read_rules_document(text), defaults) << text;
    }

    ChallengeState day_only;
    day_only.days = {testing::day_record("2024-07-16", 0, 0, 0)};
    EXPECT_EQ(read_state_document(R"({"days":[{"day":"2024-07-16"}]})"), day_only);
    for (const char* text : {"", R"({"positions":-1})", R"({"last_ms":null})", R"({"days":[{"traded":1}]})",
                             R"({"status":null})"}) {
        EXPECT_EQ(read_state_document(text), default_challenge_state()) << text;
    }
}

TEST(ChallengeDocuments, FloatsKeepAFractionOrAnExponent) {
    const std::vector<std::pair<double, std::string>> rows{
        {5.0, "5.0"}, {0.5, "0.5"}, {1e-7, "1e-7"}, {1e21, "1e21"}, {-0.25, "-0.25"}, {std::nan(""), "null"}};
    for (const auto& [value, text] : rows) EXPECT_EQ(document_float(value), text);
}

}  // namespace
}  // namespace vostrel::challenge
