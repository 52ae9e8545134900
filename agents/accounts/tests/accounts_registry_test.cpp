// Registering the accounts MetaTrader reports, deciding pending entries and
// the trader's edits of name, kind and archive state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agents/accounts/account_edits.hpp"
#include "agents/accounts/registry.hpp"
#include "agents/accounts/tests/accounts_test_db.hpp"

namespace vostrel::accounts {
namespace {

using testing::AccountsDb;
using testing::kNowMs;

class AccountsRegistry : public AccountsDb {
protected:
    Registration registered(const SeenAccount& seen, std::int64_t at = kNowMs) {
        auto done = register_seen_account(*store_, seen, at);
        EXPECT_TRUE(done.has_value()) << done.error().message;
        return done ? *done : Registration{};
    }

    TradingAccount account_of(const SeenAccount& seen, std::int64_t at = kNowMs) {
        auto done = registered(seen, at);
        EXPECT_TRUE(std::holds_alternative<TradingAccount>(done));
        return std::holds_alternative<TradingAccount>(done) ? std::get<TradingAccount>(done) : TradingAccount{};
    }

    PendingRegistration pending_of(const SeenAccount& seen, std::int64_t at = kNowMs) {
        auto done = registered(seen, at);
        EXPECT_TRUE(std::holds_alternative<PendingRegistration>(done));
        return std::holds_alternative<PendingRegistration>(done) ? std::get<PendingRegistration>(done)
                                                                 : PendingRegistration{};
    }
};

TEST_F(AccountsRegistry, AFirstReportAddsANormalisedAccount) {
    const auto account = account_of({" mt5 ", " Broker-Live ", " 123 ", " usd ", " Broker Ltd "});
    EXPECT_EQ(account.platform, "MT5");
    EXPECT_EQ(account.server, "Broker-Live");
    EXPECT_EQ(account.login, "123");
    EXPECT_EQ(account.currency, "USD");
    EXPECT_EQ(account.broker, "Broker Ltd");
    EXPECT_EQ(account.origin, "bridge");
    EXPECT_EQ(account.created_ms, kNowMs);
    EXPECT_EQ(account.last_seen_ms, kNowMs);
    EXPECT_EQ(account.name, "");
    EXPECT_NE(account.id, kLegacyAccountId);
}

TEST_F(AccountsRegistry, IncompleteReportsAreRefusedWithoutTouchingTheStore) {
    const std::vector<SeenAccount> refused{
        {"MT6", "S", "1", "", ""}, {"", "S", "1", "", ""}, {"MT5", " ", "1", "", ""}, {"MT5", "S", "", "", ""}};
    for (const auto& seen : refused) {
        auto done = register_seen_account(*store_, seen, kNowMs);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().message, kIncompleteReport);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM trading_accounts"), 1);
}

TEST_F(AccountsRegistry, AMatchKeepsWhatAnEmptyReportLeavesOutAndStaysArchived) {
    const auto first = account_of({"MT5", "Broker-Live", "123", "EUR", "Broker"});
    exec("UPDATE trading_accounts SET archived_ms = 5 WHERE id = " + std::to_string(first.id));
    const auto again = account_of({"MT5", "Broker-Live", "123", "", ""}, kNowMs + 10);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.currency, "EUR");
    EXPECT_EQ(again.broker, "Broker");
    EXPECT_EQ(again.last_seen_ms, kNowMs + 10);
    EXPECT_EQ(again.archived_ms, 5);
    const auto changed = account_of({"MT5", "Broker-Live", "123", "gbp", "Other"}, kNowMs + 20);
    EXPECT_EQ(changed.currency, "GBP");
    EXPECT_EQ(changed.broker, "Other");
}

TEST_F(AccountsRegistry, TheSameLoginElsewhereWaitsAsPendingButNotOnTheOtherPlatform) {
    const auto known = account_of({"MT5", "Broker-Live", "123", "USD", "B"});
    // Another platform is another account; a server differing only in case or spaces is another server.
    EXPECT_NE(account_of({"MT4", "Broker-Live", "123", "", ""}).id, known.id);
    const auto pending = pending_of({"MT5", "broker-live", "123", "USD", "B"}, kNowMs + 1);
    EXPECT_EQ(pending.pending.server, "broker-live");
    EXPECT_EQ(pending.pending.first_seen_ms, kNowMs + 1);
    ASSERT_EQ(pending.candidates.size(), 1u);
    EXPECT_EQ(pending.candidates[0].id, known.id);

    // A repeat keeps the first sighting and takes the new currency and broker, empty ones too.
    const auto repeat = pending_of({"MT5", "broker-live", "123", "", ""}, kNowMs + 2);
    EXPECT_EQ(repeat.pending.id, pending.pending.id);
    EXPECT_EQ(repeat.pending.first_seen_ms, kNowMs + 1);
    EXPECT_EQ(repeat.pending.last_seen_ms, kNowMs + 2);
    EXPECT_EQ(text("SELECT currency || '|' || broker FROM vostrel_account_pending"), "|");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM vostrel_account_pending"), 1);
}

TEST_F(AccountsRegistry, AnAliasMatchesItsAccount) {
    const auto known = account_of({"MT5", "Broker-Live", "123", "USD", "B"});
    exec("INSERT INTO vostrel_account_aliases (account_id, platform, server, login, created_ms) VALUES (" +
         std::to_string(known.id) + ", 'MT5', 'Broker-Live2', '123', 0)");
    const auto matched = account_of({"MT5", "Broker-Live2", "123", "EUR", ""}, kNowMs + 5);
    EXPECT_EQ(matched.id, known.id);
    EXPECT_EQ(matched.currency, "EUR");
    EXPECT_EQ(matched.last_seen_ms, kNowMs + 5);
}

class AccountsResolve : public AccountsRegistry {
protected:
    void SetUp() override {
        AccountsRegistry::SetUp();
        known_ = account_of({"MT5", "Broker-Live", "123", "USD", "B"});
        pending_ = pending_of({"MT5", "Broker-New", "123", "EUR", "NewCo"}).pending;
    }
    TradingAccount known_;
    PendingAccount pending_;
};

TEST_F(AccountsResolve, TheSameAccountGetsAnAliasAndTheNextReportMatchesIt) {
    auto resolved = resolve_pending_account(*store_, pending_.id, known_.id, kNowMs + 100);
    ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
    EXPECT_EQ(resolved->id, known_.id);
    EXPECT_EQ(resolved->server, "Broker-Live");
    EXPECT_EQ(resolved->currency, "USD") << "the entry's currency is not copied";
    EXPECT_EQ(resolved->last_seen_ms, kNowMs + 100);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM vostrel_account_pending"), 0);
    EXPECT_EQ(account_of({"MT5", "Broker-New", "123", "", ""}).id, known_.id);

    auto twice = resolve_pending_account(*store_, pending_.id, known_.id, kNowMs);
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().message, "that decision was already made");
}

TEST_F(AccountsResolve, ASeparateAccountIsAddedFromTheEntry) {
    auto resolved = resolve_pending_account(*store_, pending_.id, std::nullopt, kNowMs + 100);
    ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
    EXPECT_NE(resolved->id, known_.id);
    EXPECT_EQ(resolved->server, "Broker-New");
    EXPECT_EQ(resolved->currency, "EUR");
    EXPECT_EQ(resolved->broker, "NewCo");
    EXPECT_EQ(resolved->created_ms, kNowMs + 100);
}

TEST_F(AccountsResolve, RefusalsLeaveTheEntryPending) {
    add_account(50, "MT4", "Broker-Live", "123");
    add_account(51, "MT5", "Broker-Live", "999");
    for (const std::int64_t wrong : {kLegacyAccountId, std::int64_t{50}, std::int64_t{51}, std::int64_t{404}}) {
        auto refused = resolve_pending_account(*store_, pending_.id, wrong, kNowMs);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "only an account with the same platform and login can be the same account");
    }
    // An account with the very triple, added meanwhile, fails the insert on uniqueness.
    add_account(52, "MT5", "Broker-New", "123");
    auto clash = resolve_pending_account(*store_, pending_.id, std::nullopt, kNowMs);
    ASSERT_FALSE(clash.has_value());
    EXPECT_THAT(clash.error().message, ::testing::HasSubstr("UNIQUE"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM vostrel_account_pending"), 1);
}

TEST_F(AccountsResolve, AnAliasAlreadyNamingAnotherAccountIsReportedNotPassedOffAsDone) {
    add_account(60, "MT5", "Broker-Old", "123", 2000);
    exec("INSERT INTO vostrel_account_aliases (account_id, platform, server, login, created_ms) "
         "VALUES (60, 'MT5', 'Broker-New', '123', 0)");
    auto refused = resolve_pending_account(*store_, pending_.id, known_.id, kNowMs + 100);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              "123 on Broker-New is already recorded as the same account as MT5 123 \u00b7 Broker-Old; nothing was "
              "changed");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM vostrel_account_pending"), 1);
    EXPECT_EQ(scalar("SELECT last_seen_ms FROM trading_accounts WHERE id = " + std::to_string(known_.id)), kNowMs);
    // Choosing the account the alias names is fine.
    auto same = resolve_pending_account(*store_, pending_.id, 60, kNowMs + 100);
    ASSERT_TRUE(same.has_value()) << same.error().message;
    EXPECT_EQ(same->id, 60);
}

TEST_F(AccountsRegistry, EditsCheckTheirValuesAndRefuseTheEarlierHistory) {
    const auto account = account_of({"MT5", "Broker-Live", "123", "USD", "B"});
    const std::string sixty(60, 'n');
    auto renamed = rename_trading_account(*store_, account.id, "  " + sixty + " ");
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->name, sixty);
    auto accented = rename_trading_account(*store_, account.id, std::string(59, 'n') + "\u00e9");
    EXPECT_TRUE(accented.has_value()) << "characters, not bytes, are counted";
    auto long_name = rename_trading_account(*store_, account.id, sixty + "n");
    ASSERT_FALSE(long_name.has_value());
    EXPECT_EQ(long_name.error().message, "an account name can be up to 60 characters");
    EXPECT_EQ(rename_trading_account(*store_, account.id, "   ")->name, "");

    for (const std::string kind : {"demo", "live", "prop", ""}) {
        EXPECT_EQ(set_trading_account_kind(*store_, account.id, kind)->kind, kind);
    }
    for (const std::string kind : {"Demo", " demo", "real"}) {
        auto refused = set_trading_account_kind(*store_, account.id, kind);
        ASSERT_FALSE(refused.has_value()) << kind;
        EXPECT_EQ(refused.error().message, "an account is demo, live or prop");
    }

    EXPECT_EQ(archive_trading_account(*store_, account.id, true, 7)->archived_ms, 7);
    EXPECT_EQ(archive_trading_account(*store_, account.id, true, 9)->archived_ms, 9);
    EXPECT_EQ(archive_trading_account(*store_, account.id, false, 11)->archived_ms, std::nullopt);

    const std::vector<std::pair<std::int64_t, std::string>> refusals{
        {kLegacyAccountId, "Earlier history isn't an account: assign its trades to one instead"},
        {404, "no such trading account"}};
    for (const auto& [id, sentence] : refusals) {
        EXPECT_EQ(rename_trading_account(*store_, id, "x").error().message, sentence);
        EXPECT_EQ(set_trading_account_kind(*store_, id, "demo").error().message, sentence);
        EXPECT_EQ(archive_trading_account(*store_, id, true, 1).error().message, sentence);
    }
}

}  // namespace
}  // namespace vostrel::accounts
