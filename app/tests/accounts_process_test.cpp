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

#include "app/tests/ea_sim_process.hpp"
#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::TempFolder;

// A journal pass runs every 15 seconds; two of them may be needed.
constexpr std::chrono::seconds kPatience{40};

class AccountsProcess : public ::testing::Test {
protected:
    void SetUp() override {
        bridge_port_ = free_port();
        vostrel::testing::write_text(data_.path() / "settings.json",
                                     json{{"bridge_port", bridge_port_}, {"terms_accepted_version", "2026-11-11"}}.dump());
        program_ = start_serving(data_.path(), {"VOSTREL_SECRET_BACKEND=file"});
        const std::string code = json::parse(vostrel::testing::read_text(runtime_file(data_.path()))).at("main_code");
        secret_ = secret_for(program_->port(), code);
        key_ = call("get_bridge_key").get<std::string>();
    }

    void run_terminal(const std::string& server) {
        sim_.reset();
        sim_ = std::make_unique<EaSim>(
            data_.path() / ("ea-sim-" + server + ".log"),
            std::vector<std::string>{"--bridge", "http://127.0.0.1:" + std::to_string(bridge_port_), "--key", key_,
                                     "--login", "10001", "--server", server});
    }

    json call(std::string_view command, json args = json::object()) {
        return json::parse(ipc(program_->port(), command, secret_, args.dump()).body());
    }

    std::string diagnostics() { return program_->output() + "\n" + (sim_ ? sim_->output() : ""); }

    TempFolder data_;
    std::uint16_t bridge_port_ = 0;
    std::unique_ptr<Program> program_;
    std::string secret_;
    std::string key_;
    std::unique_ptr<EaSim> sim_;
};

TEST_F(AccountsProcess, ALoginOnAnotherServerWaitsUntilTheTraderSaysItIsTheSameAccount) {
    run_terminal("Vostrel-Sim");
    json overview;
    ASSERT_TRUE(eventually([&] {
        overview = call("trading_accounts");
        return overview.at("accounts").size() == 2 && overview.at("active").is_object();
    }, kPatience)) << overview.dump() << "\n" << diagnostics();
    const json account = overview.at("accounts").at(1);
    EXPECT_EQ(account.at("server"), "Vostrel-Sim");
    EXPECT_EQ(account.at("platform"), "MT5");
    EXPECT_EQ(account.at("currency"), "USD");
    EXPECT_EQ(account.at("active"), true);

    run_terminal("Vostrel-Sim-2");
    ASSERT_TRUE(eventually([&] {
        overview = call("trading_accounts");
        return !overview.at("pending").empty();
    }, kPatience)) << overview.dump() << "\n" << diagnostics();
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
    }, kPatience)) << overview.dump() << "\n" << diagnostics();
    EXPECT_EQ(overview.at("active").at("id"), account.at("id"));
    EXPECT_TRUE(overview.at("pending").empty());
}

}  // namespace
}  // namespace vostrel::app

#else

TEST(AccountsProcess, NeedsTheProgramAndTheStandIn) { GTEST_SKIP() << "built without vostrel and vostrel-ea-sim"; }

#endif
