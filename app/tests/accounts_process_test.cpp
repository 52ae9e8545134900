// Trading accounts end to end: the real program and the terminal stand-in as
// two processes. The journal registers the account the stand-in reports;
// the same login reported from another server name waits as a pending entry
// and is resolved through the page commands.

#include <gtest/gtest.h>

// The program and the stand-in are named by the build; without them there is nothing to run.
#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/trading_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;

// A journal pass runs every 15 seconds; two of them may be needed.
constexpr std::chrono::seconds kPatience{40};

class AccountsProcess : public TradingProcess {
protected:
    void SetUp() override { run_ = start_program(); }

    void run_terminal(const std::string& server) { connect_stand_in(StandIn().login("10001").server(server)); }
};

TEST_F(AccountsProcess, ALoginOnAnotherServerWaitsUntilTheTraderSaysItIsTheSameAccount) {
    run_terminal("Vostrel-Sim");
    json overview;
    ASSERT_TRUE(eventually([&] {
        overview = call("trading_accounts");
        return overview.at("accounts").size() == 2 && overview.at("active").is_object();
    }, kPatience)) << overview.dump() << "\n" << trace();
    const json account = overview.at("accounts").at(1);
    EXPECT_EQ(account.at("server"), "Vostrel-Sim");
    EXPECT_EQ(account.at("platform"), "MT5");
    EXPECT_EQ(account.at("currency"), "USD");
    EXPECT_EQ(account.at("active"), true);

    run_terminal("Vostrel-Sim-2");
    ASSERT_TRUE(eventually([&] {
        overview = call("trading_accounts");
        return !overview.at("pending").empty();
    }, kPatience)) << overview.dump() << "\n" << trace();
    const json pending = overview.at("pending").at(0);
    EXPECT_EQ(pending.at("server"), "Vostrel-Sim-2");
    ASSERT_EQ(pending.at("candidates").size(), 1u);
    EXPECT_EQ(pending.at("candidates").at(0).at("id"), account.at("id"));
    EXPECT_EQ(overview.at("accounts").size(), 2u);

    const json resolved = call("vostrel_account_resolve", {{"pendingId", pending.at("id")}, {"sameAs", account.at("id")}});
    ASSERT_FALSE(resolved.contains("error")) << resolved.dump();
    EXPECT_EQ(resolved.at("id"), account.at("id"));
    overview = call("trading_accounts");
    EXPECT_TRUE(overview.at("pending").empty());
    EXPECT_EQ(overview.at("accounts").at(1).at("aliases").at(0).at("server"), "Vostrel-Sim-2");
    const json again = call("vostrel_account_resolve", {{"pendingId", pending.at("id")}, {"sameAs", nullptr}});
    EXPECT_EQ(again.value("error", ""), "that decision was already made");

    // The next pass matches the new server name through the alias.
    const auto first_seen = overview.at("active").at("at_ms").get<std::int64_t>();
    ASSERT_TRUE(eventually([&] {
        overview = call("trading_accounts");
        return overview.at("active").at("at_ms").get<std::int64_t>() > first_seen;
    }, kPatience)) << overview.dump() << "\n" << trace();
    EXPECT_EQ(overview.at("active").at("id"), account.at("id"));
    EXPECT_TRUE(overview.at("pending").empty());
}

}  // namespace
}  // namespace vostrel::app

#else

TEST(AccountsProcess, NeedsTheProgramAndTheStandIn) { GTEST_SKIP() << "built without vostrel and vostrel-ea-sim"; }

#endif
