// The accounts overview, the plan of assigning earlier history to an
// account, and applying, reverting and dismissing an assignment.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agents/accounts/accounts_overview.hpp"
#include "agents/accounts/legacy_mapping.hpp"
#include "agents/accounts/legacy_plan.hpp"
#include "agents/accounts/tests/accounts_test_db.hpp"
#include "agents/accounts/trading_account.hpp"
#include "agents/history/app_kv.hpp"

namespace vostrel::accounts {
namespace {

using testing::AccountsDb;
using testing::kNowMs;

constexpr std::int64_t kDay1 = 1'700'000'000'000;  // 2023-11-14 UTC
constexpr std::int64_t kDay2 = kDay1 + 86'400'000;  // 2023-11-15 UTC

TEST(LegacyPlanWords, TicketsInResultTextsAndExtKinds) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> texts{
        {"ticket #4512 placed", 4512},
        {"ticket #9223372036854775807", INT64_MAX},
        {"ticket #9223372036854775808", std::nullopt},
        {"ticket #-5", std::nullopt},
        {"ticket #+5", std::nullopt},
        {"ticket #", std::nullopt},
        {"Ticket #5", std::nullopt},
        {" ticket #5", std::nullopt}};
    for (const auto& [text, ticket] : texts) EXPECT_EQ(ticket_from_result_text(text), ticket) << text;
    EXPECT_EQ(ext_kind_for_platform("mT5"), "mt5_close");
    EXPECT_EQ(ext_kind_for_platform(" MT5"), "mt4_ticket");
    EXPECT_EQ(ext_kind_for_platform("MT4"), "mt4_ticket");
}

class AccountsLegacy : public AccountsDb {
protected:
    void SetUp() override {
        AccountsDb::SetUp();
        add_account(5, "MT5", "Broker-Live", "555", 2000);
        add_account(6, "MT4", "Other", "666", 3000);
    }

    LegacyMappingPlan plan(std::int64_t account, MappingMode mode) {
        auto connection = db();
        auto built = build_legacy_plan(*connection, account, mode);
        EXPECT_TRUE(built.has_value()) << built.error().message;
        return built ? *built : LegacyMappingPlan{};
    }

    std::vector<std::string> skip_reasons(const LegacyMappingPlan& built) {
        std::vector<std::string> reasons;
        for (const auto& skipped : built.skipped) reasons.push_back(std::to_string(skipped.ticket) + ": " + skipped.reason);
        return reasons;
    }
};

TEST_F(AccountsLegacy, AFreshStoreHasOnlyTheEarlierHistory) {
    exec("DELETE FROM trading_accounts WHERE id > 1");
    const auto overview = accounts_overview(*store_);
    EXPECT_EQ(overview.dump(),
              R"x({"accounts":[{"id":1,"platform":"","server":"","login":"","currency":"","broker":"",)x"
              R"x("name":"Earlier history (no account)","kind":"","origin":"legacy","created_ms":)x" +
                  std::to_string(overview["accounts"][0]["created_ms"].get<std::int64_t>()) +
                  R"x(,"last_seen_ms":null,"archived_ms":null,"currency_note":"","label":"Earlier history (no account)",)x"
                  R"x("trades":0,"days":0,"aliases":[],"active":false}],"active":null,"pending":[],)x"
                  R"x("legacy":{"trades":0,"days":0,"first_close_ms":null,"last_close_ms":null,"evidence":[],)x"
                  R"x("dismissed":false,"mappings":[]}})x");
}

TEST_F(AccountsLegacy, TheOverviewCountsActiveTradesAndNamesEvidenceAndCandidates) {
    add_account(7, "MT5", "", "123", 2000);  // same created_ms as 5: by id
    exec("UPDATE trading_accounts SET name = '  Main ' WHERE id = 6");
    add_trade(11, 1, 11, kDay1);
    add_trade(12, 1, 12, kDay2);
    add_trade(13, 1, 13, kDay2 + 1, 1.0, "legacy", "withdrawn");
    add_trade(51, 5, 51, kDay1, 1.0, "mt5_close");
    add_day(1, 1, "2023-11-14", "555");
    add_evidence(11, 5, true);
    add_evidence(12, 5, false, "conflict: net");
    add_evidence(12, 99, true);   // an account that is gone
    add_evidence(13, 6, true);    // a withdrawn trade counts nowhere
    add_evidence(51, 6, true);    // no longer on the earlier history
    exec("INSERT INTO vostrel_account_aliases (account_id, platform, server, login, created_ms) "
         "VALUES (6, 'MT5', 'X', '777', 0)");
    exec("INSERT INTO vostrel_account_pending (platform, server, login, first_seen_ms, last_seen_ms) VALUES "
         "('MT5', 'Y', '777', 1, 1), ('', '', '', 2, 2)");
    history::app_kv_set(*store_, "active_account", R"({"id": 6, "login": "666", "at_ms": 3})");
    for (const auto& [value, dismissed] : std::vector<std::pair<std::string, bool>>{{"true", false}, {"01", false},
                                                                                      {" 1", false}, {"1", true}}) {
        history::app_kv_set(*store_, "legacy_mapping_dismissed", value);
        EXPECT_EQ(accounts_overview(*store_)["legacy"]["dismissed"], dismissed) << value;
    }
    const auto overview = accounts_overview(*store_);
    std::vector<std::string> listed;
    for (const auto& entry : overview["accounts"]) {
        listed.push_back(entry["label"].get<std::string>() + "/" + std::to_string(entry["trades"].get<int>()) + "/" +
                         std::to_string(entry["days"].get<int>()) + (entry["active"].get<bool>() ? "/active" : ""));
    }
    EXPECT_THAT(listed, ::testing::ElementsAre("Earlier history (no account)/2/1", "MT5 555 \u00b7 Broker-Live/1/0",
                                               "MT5 123/0/0", "Main/0/0/active"));
    EXPECT_EQ(overview["accounts"][3]["aliases"][0]["server"], "X");
    const auto& legacy = overview["legacy"];
    EXPECT_EQ(legacy["trades"], 2);
    EXPECT_EQ(legacy["first_close_ms"], kDay1);
    EXPECT_EQ(legacy["last_close_ms"], kDay2);
    EXPECT_EQ(legacy["evidence"].dump(),
              R"x([{"account_id":5,"label":"MT5 555 · Broker-Live","matched":1,"mismatched":1},)x"
              R"x({"account_id":99,"label":"","matched":1,"mismatched":0}])x");
    ASSERT_EQ(overview["pending"].size(), 2u);
    EXPECT_EQ(overview["pending"][0]["login"], "") << "most recently seen first";
    EXPECT_TRUE(overview["pending"][0]["candidates"].empty()) << "the earlier history is never a candidate";
    ASSERT_EQ(overview["pending"][1]["candidates"].size(), 1u);
    EXPECT_EQ(overview["pending"][1]["candidates"][0]["id"], 6) << "matched through its alias";
}

TEST_F(AccountsLegacy, TargetsAreRefusedInOrder) {
    exec("UPDATE trading_accounts SET platform = 'mt5' WHERE id = 6; "
         "INSERT INTO trading_accounts (id, platform, server, login, origin, created_ms, archived_ms) "
         "VALUES (8, 'MT5', 'A', '8', 'bridge', 1, 5)");
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {404, "no such trading account"},
        {kLegacyAccountId, "choose the account these trades belong to"},
        {8, "that account is archived: restore it first"},
        {6, "that account's platform isn't known, so its tickets can't be matched"}};
    for (const auto& [id, sentence] : cases) {
        auto connection = db();
        auto refused = build_legacy_plan(*connection, id, MappingMode::remaining);
        ASSERT_FALSE(refused.has_value()) << id;
        EXPECT_EQ(refused.error().message, sentence);
    }
}

TEST_F(AccountsLegacy, TradesMoveUnlessEvidenceOrATakenTicketSaysOtherwise) {
    add_trade(1, 1, 1, kDay1, 1.005);           // own match
    add_trade(2, 1, 2, kDay1 + 1, 2.0);         // no evidence at all
    add_trade(3, 1, 3, kDay1 + 2);              // another account matched it
    add_trade(4, 1, 4, kDay1 + 3);              // another account: net conflict, own match
    add_trade(5, 1, 5, kDay1 + 4);              // another account: a different trade; own match
    add_trade(6, 1, 6, kDay1 + 5);              // own evidence differs
    add_trade(777, 1, 777, kDay1 + 6);          // ticket taken in the account's namespace
    add_trade(8, 1, 8, kDay1 + 7, 1.0, "legacy", "withdrawn");
    add_trade(900, 5, 777, kDay1, 1.0, "mt5_close");
    add_trade(901, 5, 2, kDay1, 1.0, "mt4_ticket");  // another namespace blocks nothing
    add_evidence(1, 5, true);
    add_evidence(3, 6, true);
    add_evidence(4, 6, false, "conflict: net 1.00 recorded, 2.00 reported");
    add_evidence(4, 5, true);
    add_evidence(5, 6, false, "different trade: symbol EURUSD vs GBPUSD");
    add_evidence(5, 5, true);
    add_evidence(6, 5, false, "different trade: open time");
    add_evidence(777, 5, true);

    const auto remaining = plan(5, MappingMode::remaining);
    EXPECT_THAT(remaining.trade_ids, ::testing::ElementsAre(1, 2, 5));
    EXPECT_EQ(remaining.ext_kind, "mt5_close");
    EXPECT_DOUBLE_EQ(remaining.net, 4.01);
    EXPECT_EQ(remaining.first_close_ms, kDay1);
    EXPECT_EQ(remaining.last_close_ms, kDay1 + 4);
    EXPECT_THAT(skip_reasons(remaining),
                ::testing::ElementsAre("3: MT4 666 \u00b7 Other's MetaTrader reported this trade",
                                       "4: MT4 666 \u00b7 Other's MetaTrader reported this trade",
                                       "6: this account's MetaTrader reports ticket #6 differently (different trade: "
                                       "open time)",
                                       "777: this account already has a trade with ticket #777"));
    const auto confirmed = plan(5, MappingMode::confirmed);
    EXPECT_THAT(confirmed.trade_ids, ::testing::ElementsAre(1, 5)) << "no evidence: left out silently";
    EXPECT_EQ(confirmed.skipped.size(), 3u) << "trade 3 has no evidence of this account";

    exec("DELETE FROM trading_accounts WHERE id = 6");
    EXPECT_EQ(plan(5, MappingMode::remaining).skipped[0].reason, "account 6's MetaTrader reported this trade");
}

TEST_F(AccountsLegacy, DaysAndLiveRowsFollowTheirTrades) {
    add_trade(1, 1, 4512, kDay1);
    add_trade(2, 1, 2, kDay2);
    add_evidence(2, 6, true);                 // day 2's trade stays
    add_day(10, 1, "2023-11-14", "555");      // all its trades move
    add_day(11, 1, "2023-11-15", "555");      // none of its trades move
    add_day(12, 1, "2023-11-16", "555");      // no trades, same login
    add_day(13, 1, "2023-11-17", "999");      // no trades, another login
    add_day(14, 1, "2023-11-18", "555");      // saved under two logins
    add_day(15, 1, "2023-11-18", "666");
    add_day(16, 1, "2023-11-19", "555");      // the account has that day already
    add_day(17, 5, "2023-11-19");
    exec(R"(INSERT INTO managed_trades (ticket, initial_sl, initial_risk, first_seen_ms, account_id)
              VALUES (4512, 1, 1, 0, 1), (2, 1, 1, 0, 1);
            INSERT INTO proposals (created_at, kind, symbol, side, ticket, confidence, rationale, expires_at,
                                   status, result, account_id)
              VALUES (0, 'k', 'EURUSD', 'BUY', 0, 'c', 'r', 0, 'executed', 'ticket #4512 placed', 1),
                     (0, 'k', 'EURUSD', 'BUY', 0, 'c', 'r', 0, 'executed', 'ticket #', 1);)");
    const auto built = plan(5, MappingMode::remaining);
    std::vector<std::string> moved;
    for (const auto& day : built.days_move) moved.push_back(day.day);
    EXPECT_THAT(moved, ::testing::ElementsAre("2023-11-14", "2023-11-16"));
    std::vector<std::string> stays;
    for (const auto& day : built.days_stay) stays.push_back(day.day + " " + day.login + ": " + day.reason);
    EXPECT_THAT(stays, ::testing::ElementsAre(
                           "2023-11-15 555: its trades aren't part of this assignment",
                           "2023-11-17 999: no trades that day to tell which account it was",
                           "2023-11-18 555: that day was saved under more than one login",
                           "2023-11-18 666: no trades that day to tell which account it was",
                           "2023-11-19 555: the account already has a record of that day"));
    ASSERT_EQ(built.live_rows.size(), 2u);
    EXPECT_EQ(built.live_rows[0].table, "managed_trades");
    EXPECT_EQ(built.live_rows[1].table, "proposals");
    const auto json = legacy_plan_json(built);
    EXPECT_EQ(json["live_rows"], 2);
    EXPECT_EQ(json["trades"], 1);
}

TEST_F(AccountsLegacy, ApplyAndRevertMoveRowsBackAsFarAsNothingChanged) {
    add_trade(1, 1, 101, kDay1);
    add_trade(2, 1, 102, kDay1 + 1);
    add_trade(3, 1, 103, kDay2);
    add_day(10, 1, "2023-11-14", "555");
    add_day(11, 1, "2023-11-15", "555");
    add_day(12, 1, "2023-11-16", "555");
    exec("INSERT INTO trade_fills (ticket, at_ms, symbol, side, expected, price, slip_points, account_id) "
         "VALUES (101, 0, 'EURUSD', 'BUY', 1, 1, 0, 1)");

    auto applied = apply_legacy_mapping(*store_, 5, MappingMode::remaining, kNowMs);
    ASSERT_TRUE(applied.has_value()) << applied.error().message;
    EXPECT_EQ(mapping_row_json(*applied).dump(),
              R"x({"id":1,"created_ms":1700000000000,"account_id":5,"label":"MT5 555 · Broker-Live",)x"
              R"x("mode":"remaining","ext_kind":"mt5_close","trades":3,"days":3,"live_rows":1,)x"
              R"x("reverted_ms":null,"note":""})x");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM closed_trades WHERE account_id = 5 AND ext_kind = 'mt5_close'"), 3);
    EXPECT_EQ(scalar("SELECT account_id FROM trade_fills WHERE ticket = 101"), 5);
    auto again = apply_legacy_mapping(*store_, 5, MappingMode::remaining, kNowMs);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, "there is nothing to assign");

    // Since then: trade 2 went to another account, day 11 was deleted, the
    // earlier history has day 12 again, and the fill changed account.
    exec("UPDATE closed_trades SET account_id = 6, ext_kind = 'mt4_ticket' WHERE id = 2; "
         "DELETE FROM trading_days WHERE id = 11; "
         "INSERT INTO trading_days (id, account_id, legacy_login, day, created_ms, updated_ms) "
         "VALUES (20, 1, '555', '2023-11-16', 0, 0); "
         "UPDATE trade_fills SET account_id = 6");
    auto reverted = revert_legacy_mapping(*store_, applied->id, kNowMs + 5);
    ASSERT_TRUE(reverted.has_value()) << reverted.error().message;
    EXPECT_EQ(revert_outcome_json(*reverted).dump(),
              R"x({"trades":2,"days":1,"live_rows":0,"kept":["trade 2 was changed since and stays where it is",)x"
              R"x("the day 2023-11-16 stays with the account: earlier history has a record of that day again"]})x");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM closed_trades WHERE account_id = 1 AND ext_kind = 'legacy'"), 2);
    EXPECT_EQ(text("SELECT note FROM account_mappings WHERE id = 1"),
              "trade 2 was changed since and stays where it is; the day 2023-11-16 stays with the account: earlier "
              "history has a record of that day again");
    const std::vector<std::pair<std::int64_t, std::string>> refusals{
        {applied->id, "this assignment was already moved back"}, {99, "no such assignment"}};
    for (const auto& [id, sentence] : refusals) EXPECT_EQ(revert_legacy_mapping(*store_, id, 0).error().message, sentence);
    EXPECT_EQ(accounts_overview(*store_)["legacy"]["mappings"][0]["reverted_ms"], kNowMs + 5);

    for (const bool dismissed : {true, false}) {
        dismiss_legacy_mapping(*store_, dismissed);
        EXPECT_EQ(history::app_kv_get(*store_, "legacy_mapping_dismissed"), dismissed ? "1" : "0");
    }
}

TEST_F(AccountsLegacy, ARevertThatClashesOnUniquenessMovesNothingBack) {
    add_trade(1, 1, 101, kDay1);
    add_day(10, 1, "2023-11-14", "555");
    auto applied = apply_legacy_mapping(*store_, 5, MappingMode::remaining, kNowMs);
    ASSERT_TRUE(applied.has_value()) << applied.error().message;
    add_trade(2, 1, 101, kDay1);  // earlier history holds ticket 101 again
    auto refused = revert_legacy_mapping(*store_, applied->id, kNowMs);
    ASSERT_FALSE(refused.has_value());
    EXPECT_THAT(refused.error().message, ::testing::HasSubstr("UNIQUE"));
    EXPECT_EQ(scalar("SELECT account_id FROM trading_days WHERE id = 10"), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM account_mappings WHERE reverted_ms IS NULL"), 1);
}

}  // namespace
}  // namespace vostrel::accounts
