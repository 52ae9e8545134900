// The active account record, the working account, and the reporting scope:
// how it is read back, stored, and shown with its label and notes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/accounts/active_account.hpp"
#include "agents/accounts/reporting_scope.hpp"
#include "agents/accounts/tests/accounts_test_db.hpp"
#include "agents/accounts/trading_account.hpp"
#include "agents/accounts/working_account.hpp"
#include "agents/history/app_kv.hpp"
#include "core/json_reader.hpp"

namespace vostrel::accounts {
namespace {

using testing::AccountsDb;

json::Value parsed(std::string_view text) {
    auto value = json::parse_json(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : json::Value();
}

TEST(AccountsActive, OnlyACompleteRecordCounts) {
    const std::vector<std::pair<std::string, std::optional<Active>>> cases{
        {R"({"id": 7, "login": "4242", "at_ms": 1, "extra": true})", Active{7, "4242", 1}},
        {R"({"id": 7, "login": "4242"})", std::nullopt},
        {R"({"id": "7", "login": "4242", "at_ms": 1})", std::nullopt},
        {R"({"id": 7.5, "login": "4242", "at_ms": 1})", std::nullopt},
        {R"({"id": 7, "login": 4242, "at_ms": 1})", std::nullopt},
        {"not json", std::nullopt},
        {"[7, \"4242\", 1]", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_active(text), expected) << text;
}

class AccountsScope : public AccountsDb {
protected:
    void store_scope(std::string_view text) { history::app_kv_set(*store_, "reporting_account", text); }

    settings::SettingsCell settings_ = settings::make_settings_cell(settings::Settings{});
};

TEST_F(AccountsScope, TheActiveLoginStampsOnlyItself) {
    EXPECT_EQ(active_account_id_for(*store_, "4242"), std::nullopt);
    set_active_account(*store_, 7, "4242", 99);
    EXPECT_EQ(active_account_id(*store_), (Active{7, "4242", 99}));
    const std::optional<std::string_view> none;
    const std::vector<std::pair<std::optional<std::string_view>, std::optional<std::int64_t>>> cases{
        {"4242", 7}, {" 4242 ", 7}, {"04242", std::nullopt}, {"4242 x", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt}, {none, std::nullopt}};
    for (const auto& [login, id] : cases) EXPECT_EQ(active_account_id_for(*store_, login), id);
}

TEST_F(AccountsScope, TheWorkingAccountFollowsScopeThenActiveThenTheSetting) {
    settings::lock_settings(settings_)->vostrel_account = "  12345 ";
    EXPECT_EQ(working_account(*store_, settings_), (WorkingAccount{kLegacyAccountId, "12345"}));
    EXPECT_EQ(current_trading_account(*store_, settings_), (WorkingAccount{kLegacyAccountId, "12345"}));

    add_account(7, "MT5", "S", "4242");
    add_account(8, "MT5", "S", "5555");
    set_active_account(*store_, 7, "4242", 1);
    EXPECT_EQ(working_account(*store_, settings_), (WorkingAccount{7, ""}));

    store_scope(R"({"kind":"only","ids":[8]})");
    EXPECT_EQ(current_trading_account(*store_, settings_), (WorkingAccount{8, ""}));
    EXPECT_EQ(working_account(*store_, settings_), (WorkingAccount{7, ""})) << "the scope never moves it";
    store_scope(R"({"kind":"only","ids":[1]})");
    EXPECT_EQ(current_trading_account(*store_, settings_), (WorkingAccount{kLegacyAccountId, ""}));
    store_scope(R"({"kind":"only","ids":[7,8]})");
    EXPECT_EQ(current_trading_account(*store_, settings_), (WorkingAccount{7, ""}));
}

TEST_F(AccountsScope, StoredScopesResolveToReadableAccounts) {
    add_account(5, "MT5", "S", "5");
    const std::vector<std::pair<std::string, AccountScope>> cases{
        {"", AccountScope{}},
        {"not json", AccountScope{}},
        {R"({"kind":"some"})", AccountScope{}},
        {R"({"kind":"all"})", AccountScope{}},
        {R"({"kind":"only","ids":[]})", AccountScope{}},
        {R"({"kind":"only","ids":[9]})", AccountScope{}},
        {R"({"kind":"only","ids":[5,9]})", AccountScope{std::vector<std::int64_t>{5}}},
        {R"(["only",[9,5,1]])", AccountScope{std::vector<std::int64_t>{5, 1}}},
        {R"(["all",null])", AccountScope{}},
    };
    for (const auto& [stored, expected] : cases) {
        if (!stored.empty()) store_scope(stored);
        EXPECT_EQ(account_scope_resolve(*store_), expected) << stored;
    }
    EXPECT_EQ(history::app_kv_get(*store_, "reporting_account"), R"(["all",null])") << "reading never writes";
}

TEST_F(AccountsScope, ScopeArgumentsAreReadStrictly) {
    EXPECT_EQ(read_account_scope(parsed(R"({"kind":"only","ids":[3,5]})")).value(),
              (AccountScope{std::vector<std::int64_t>{3, 5}}));
    for (const std::string bad : {R"({"kind":"some"})", R"({"ids":[1]})", R"({"kind":"only"})",
                                  R"({"kind":"only","ids":["3"]})", R"("all")", "[]"}) {
        EXPECT_FALSE(read_account_scope(parsed(bad)).has_value()) << bad;
    }
    EXPECT_EQ(account_scope_json(AccountScope{std::vector<std::int64_t>{3}}).dump(), R"({"kind":"only","ids":[3]})");
}

TEST_F(AccountsScope, LabelsAndNotesFollowTheScopeAndTheEarlierTradeCount) {
    add_account(2, "MT5", "Broker", "222", 2000, "USD");
    add_account(3, "MT4", "", "333", 3000, "USD");
    const auto view_with = [&](std::string_view stored) {
        store_scope(stored);
        return reporting_scope_view(*store_);
    };
    auto view = reporting_scope_view(*store_);
    EXPECT_EQ(view["scope"].dump(), R"({"kind":"all"})");
    EXPECT_TRUE(view["selected"].is_null());
    EXPECT_EQ(view["label"], "All accounts");
    EXPECT_TRUE(view["legacy_note"].is_null()) << "no earlier trades, no note";

    add_trade(101, kLegacyAccountId, 101, 10'000);
    EXPECT_EQ(view_with(R"({"kind":"all"})")["legacy_note"],
              "Includes earlier history (no account): 1 trade recorded before the app told accounts apart. Assign "
              "them to an account in Settings \u2192 Trading accounts.");
    add_trade(102, kLegacyAccountId, 102, 20'000);
    struct Case {
        std::string stored, label, note;
        std::optional<std::int64_t> selected;
    };
    const std::string excludes =
        "Earlier history (no account) isn't included: 2 trades from before the app told accounts apart, until you "
        "assign them to an account in Settings \u2192 Trading accounts.";
    const std::string includes =
        "Includes earlier history (no account): 2 trades recorded before the app told accounts apart. Assign them "
        "to an account in Settings \u2192 Trading accounts.";
    const std::vector<Case> cases{
        {R"({"kind":"only","ids":[2]})", "MT5 222 \u00b7 Broker", excludes, 2},
        {R"({"kind":"only","ids":[2,9]})", "MT5 222 \u00b7 Broker", excludes, 2},
        {R"({"kind":"only","ids":[1]})", "Earlier history (no account)",
         "Earlier history: trades recorded before the app told accounts apart. Assign them to an account in "
         "Settings \u2192 Trading accounts.",
         1},
        {R"({"kind":"only","ids":[2,3]})", "2 accounts", excludes, std::nullopt},
        {R"({"kind":"only","ids":[1,2]})", "2 accounts", includes, std::nullopt},
    };
    for (const auto& c : cases) {
        view = view_with(c.stored);
        EXPECT_EQ(view["label"], c.label) << c.stored;
        EXPECT_EQ(view["legacy_note"], c.note) << c.stored;
        EXPECT_EQ(view["selected"], c.selected ? json::OrderedValue(*c.selected) : json::OrderedValue()) << c.stored;
        EXPECT_EQ(view["legacy_trades"], 2);
    }
    ASSERT_EQ(view["options"].size(), 3u);
    EXPECT_EQ(view["options"][0].dump(),
              R"x({"id":1,"label":"Earlier history (no account)","platform":"","server":"","login":"",)x"
              R"x("currency":"","kind":"","legacy":true,"archived":false,"active":false,"trades":2})x");
}

TEST_F(AccountsScope, MixedCurrenciesCountOnlyAccountsWithTrades) {
    add_account(2, "MT5", "S", "2", 2000);
    add_account(3, "MT5", "S", "3", 3000);
    add_account(4, "MT5", "S", "4", 4000, "JPY");  // no trades: ignored
    add_trade(201, 2, 201, 1000, 1.0, "mt5_close");
    add_trade(301, 3, 301, 1000, 1.0, "mt5_close");
    struct Case {
        std::string two, three;
        bool mixed;
    };
    const std::vector<Case> cases{{"usd", "USD", false}, {"USD", "EUR", true}, {"USD", "", true}, {"", "", true}};
    for (const auto& c : cases) {
        exec("UPDATE trading_accounts SET currency = '" + c.two + "' WHERE id = 2");
        exec("UPDATE trading_accounts SET currency = '" + c.three + "' WHERE id = 3");
        EXPECT_EQ(reporting_scope_view(*store_)["mixed_currency"], c.mixed) << c.two << "/" << c.three;
    }
    // A blank currency column falls back to the reported facts.
    exec(R"(UPDATE trading_accounts SET currency = 'USD' WHERE id = 2;
            UPDATE trading_accounts SET info = '{"account":"3","broker":"","server":"S","currency":" usd ","seen_ms":1}'
            WHERE id = 3)");
    auto view = reporting_scope_view(*store_);
    EXPECT_FALSE(view["mixed_currency"]);
    EXPECT_EQ(view["options"][2]["currency"], "USD");
    // Earlier trades with no known currency beside a USD account: mixed, whatever the scope.
    add_trade(101, kLegacyAccountId, 101, 1000);
    store_scope(R"({"kind":"only","ids":[2]})");
    EXPECT_TRUE(reporting_scope_view(*store_)["mixed_currency"]);
}

TEST_F(AccountsScope, SettingAScopeChecksIdsAndStoresIt) {
    add_account(4, "MT5", "S", "4");
    exec("UPDATE trading_accounts SET archived_ms = 1 WHERE id = 4");
    const std::vector<std::pair<AccountScope, std::string>> refusals{
        {AccountScope{std::vector<std::int64_t>{}}, "choose an account, or All accounts"},
        {AccountScope{std::vector<std::int64_t>{4, 8, 9}}, "no trading account 8"}};
    for (const auto& [scope, sentence] : refusals) {
        auto refused = set_reporting_scope(*store_, scope);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, sentence);
        EXPECT_EQ(history::app_kv_get(*store_, "reporting_account"), std::nullopt);
    }
    auto set = set_reporting_scope(*store_, AccountScope{std::vector<std::int64_t>{4, 1}});
    ASSERT_TRUE(set.has_value()) << set.error().message;
    EXPECT_EQ((*set)["label"], "2 accounts");
    EXPECT_EQ(history::app_kv_get(*store_, "reporting_account"), R"({"kind":"only","ids":[4,1]})");
}

TEST_F(AccountsScope, AFailedWriteIsAnErrorNotTheOldScopeShownAsSaved) {
    exec("CREATE TRIGGER no_scope BEFORE INSERT ON app_kv WHEN NEW.k = 'reporting_account' "
         "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    auto refused = set_reporting_scope(*store_, AccountScope{std::vector<std::int64_t>{1}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "the reporting scope could not be saved: disk is full");
}

}  // namespace
}  // namespace vostrel::accounts
