// The account step of the journal sync on MetaTrader's ACCOUNT reply, and
// the written form of one performance trade row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "agents/accounts/active_account.hpp"
#include "agents/accounts/journal_account.hpp"
#include "agents/accounts/performance_row.hpp"
#include "agents/accounts/tests/accounts_test_db.hpp"
#include "core/json_reader.hpp"

namespace vostrel::accounts {
namespace {

using testing::AccountsDb;
using testing::kNowMs;

bridge::Ack account_reply(bridge::ReplyFields fields) {
    bridge::Ack reply;
    reply.kind = "ACCOUNT";
    reply.fields = std::move(fields);
    return reply;
}

class AccountsJournal : public AccountsDb {
protected:
    Result<TradingAccount> step(const bridge::Ack& reply, std::optional<std::string_view> expected = std::nullopt,
                                std::optional<std::string_view> greeted = std::nullopt, std::int64_t at = kNowMs) {
        return register_reported_account(*store_, reply, expected, greeted, at);
    }
};

TEST_F(AccountsJournal, ARegisteredAccountBecomesActiveWithItsFacts) {
    auto first = step(account_reply({{"ACCOUNT", " 555 "}, {"SERVER", "Broker-Live"}, {"PLATFORM", "mt5"},
                                     {"CURRENCY", "usd"}, {"COMPANY", "Broker Ltd"}, {"BALANCE", "1000.5"}}));
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->platform, "MT5");
    EXPECT_EQ(active_account_id(*store_), (Active{first->id, "555", kNowMs}));
    EXPECT_EQ(account_info_by_id(*store_, first->id),
              (AccountInfo{"555", "Broker Ltd", "Broker-Live", "usd", kNowMs, 1000.5}));
    EXPECT_EQ(scalar("SELECT currency = 'USD' FROM trading_accounts WHERE id = " + std::to_string(first->id)), 1);

    // A balance that isn't a positive number keeps the stored one; the platform falls back to the greeting.
    auto again = step(account_reply({{"ACCOUNT", "555"}, {"SERVER", "Broker-Live"}, {"BALANCE", "0"}}), "555", "MT5",
                      kNowMs + 1);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(account_info_by_id(*store_, first->id)->balance, 1000.5);
}

TEST_F(AccountsJournal, WhatStopsThePass) {
    bridge::Ack refused;
    refused.is_err = true;
    refused.kind = "NO_CONNECTION";
    refused.detail = "offline";
    struct Case {
        bridge::Ack reply;
        std::optional<std::string_view> expected;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {refused, std::nullopt, "MetaTrader didn't describe its account: NO_CONNECTION offline"},
        {account_reply({{"ACCOUNT", " "}, {"SERVER", "S"}}), std::nullopt,
         "MetaTrader didn't say which account it is; the journal waits until it does"},
        {account_reply({{"ACCOUNT", "555"}, {"SERVER", "S"}}), "556",
         "the MetaTrader account changed during sync; will retry"},
        {account_reply({{"ACCOUNT", "555"}}), std::nullopt,
         "this Corvale doesn't report its broker server, so its trades can't be told apart from another account's; "
         "update it from Settings \u2192 Connect MetaTrader"},
        {account_reply({{"ACCOUNT", "555"}, {"SERVER", "S"}, {"PLATFORM", ""}}), std::nullopt,
         "the account's platform, server and login are all needed to tell it apart"},
    };
    for (const auto& c : cases) {
        auto stopped = step(c.reply, c.expected);
        ASSERT_FALSE(stopped.has_value()) << c.sentence;
        EXPECT_EQ(stopped.error().message, c.sentence);
    }
    EXPECT_EQ(active_account_id(*store_), std::nullopt);
}

TEST_F(AccountsJournal, ALoginOnAnotherServerWaitsAndTheActiveAccountStays) {
    auto known = step(account_reply({{"ACCOUNT", "555"}, {"SERVER", "Broker-Live"}, {"PLATFORM", "MT5"}}));
    ASSERT_TRUE(known.has_value());
    auto waiting =
        step(account_reply({{"ACCOUNT", "555"}, {"SERVER", "Broker-Two"}, {"PLATFORM", "MT5"}}), "555", {}, kNowMs + 9);
    ASSERT_FALSE(waiting.has_value());
    EXPECT_EQ(waiting.error().message,
              "MetaTrader account 555 on Broker-Two has the login of an account you already have on another server "
              "name; choose in Settings \u2192 Trading accounts whether it's the same account. Its trades wait until "
              "then");
    EXPECT_EQ(active_account_id(*store_)->at_ms, kNowMs);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM vostrel_account_pending"), 1);
}

TEST(AccountsPerformanceRow, AllKeysInOrderWithNullsAndEscapes) {
    PerformanceTradeRow row;
    row.id = 7;
    row.ticket = -3;
    row.account_id = 1;
    row.symbol = "EUR\"USD\n";
    row.side = "BUY";
    row.origin = "manual";
    row.lots = 0.1;
    row.open_price = std::nan("");
    row.close_price = 1.5;
    row.open_ms = 0;
    row.close_ms = 18'000;
    row.hours = trade_hours(0, 18'000);
    row.net = to_cents(-0.125);
    row.pct = 1.0 / 3.0 * 100.0;
    std::string out = "[";
    write_performance_trade_row(row, out);
    out += "]";
    EXPECT_EQ(out,
              R"([{"id":7,"ticket":-3,"account_id":1,"symbol":"EUR\"USD\n","side":"BUY","origin":"manual",)"
              R"("lots":0.1,"open_price":null,"close_price":1.5,"open_ms":0,"close_ms":18000,"hours":0.01,)"
              R"("net":-0.13,"pct":33.33333333333333,"r":null,"playbook":null,"playbook_version":null,)"
              R"("compliance":null,"strategy_name":null,"strategy_kind":null,"strategy_version":null,)"
              R"("attribution":null}])");
    EXPECT_TRUE(json::parse_json(out).has_value());
    EXPECT_EQ(trade_hours(0, 17'999), 0.0);
    EXPECT_EQ(trade_hours(5, 0), 0.0);
    EXPECT_EQ(to_cents(0.125), 0.13);
}

}  // namespace
}  // namespace vostrel::accounts
