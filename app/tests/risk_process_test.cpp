// The risk path end to end: the real program and the terminal stand-in as
// two processes. The book valued from the stand-in's positions and its reuse
// window, the pause after repeated off-quotes rejections, a news blackout,
// and a challenge that fails on the account's own figures and then blocks
// the account's orders.

#include <gtest/gtest.h>

// The program and the stand-in are named by the build; without them there is nothing to run.
#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/tests/trading_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;

constexpr std::string_view kLogin = "4242";

std::size_t occurrences(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

std::int64_t wall_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool starts_with(const json& answer, std::string_view prefix) {
    return answer.contains("error") && answer.at("error").get<std::string>().starts_with(prefix);
}

class RiskProcess : public TradingProcess {
protected:
    // The program, then a stand-in on account 4242 with these extra options.
    void start(const std::vector<std::string>& sim_options = {}) {
        run_ = start_program();
        start_sim(sim_options);
    }

    // A new run of the stand-in on the same account (the previous one is killed first).
    void start_sim(const std::vector<std::string>& options) {
        connect_stand_in(StandIn().login(std::string(kLogin)).chart("EURUSD-H1").options(options));
    }

    json order(std::string_view side, std::string_view symbol, std::uint32_t sl_points = 200) {
        return call("place_order", {{"side", side}, {"symbol", symbol}, {"lots", 0.1}, {"slPoints", sl_points},
                                    {"tpPoints", 0}});
    }

    json latest_command() {
        const json rows = call("recent_commands", {{"limit", 1}});
        return rows.empty() ? json() : rows[0];
    }
};

TEST_F(RiskProcess, TheBookIsValuedFromTheStandInsPositionsAndReusedWithinTenSeconds) {
    start();
    ASSERT_EQ(order("BUY", "EURUSD").value("status", ""), "ok") << trace();
    ASSERT_EQ(order("SELL", "GBPUSD", 300).value("status", ""), "ok") << trace();

    const json view = call("risk_book");
    ASSERT_FALSE(view.contains("error")) << view.dump() << "\n" << trace();
    EXPECT_EQ(view.at("account"), kLogin);
    EXPECT_TRUE(view.at("complete").get<bool>()) << view.dump();
    EXPECT_EQ(view.at("age_ms"), 0);
    ASSERT_EQ(view.at("positions").size(), 2u) << view.dump();

    // Each stop lies 200 or 300 points from its fill on 0.1 lots, so the
    // stand-in measures a little under 20 and 30 dollars (the spread and the
    // drift since the fill).
    double eurusd = 0.0;
    double gbpusd = 0.0;
    for (const json& position : view.at("positions")) {
        ASSERT_TRUE(position.at("risk").is_number()) << position.dump();
        const double risk = position.at("risk").get<double>();
        if (position.at("symbol") == "EURUSD") {
            EXPECT_EQ(position.at("side"), "BUY");
            eurusd = risk;
        } else {
            EXPECT_EQ(position.at("side"), "SELL");
            gbpusd = risk;
        }
    }
    EXPECT_GT(eurusd, 10.0);
    EXPECT_LT(eurusd, 25.0);
    EXPECT_GT(gbpusd, 20.0);
    EXPECT_LT(gbpusd, 35.0);
    EXPECT_NEAR(view.at("total_known").get<double>(), eurusd + gbpusd, 1e-6);
    EXPECT_NEAR(view.at("total_pct").get<double>(),
                (eurusd + gbpusd) / view.at("equity").get<double>() * 100.0, 1e-6);

    // Long EUR and short USD from the buy, short GBP and long USD from the sell.
    const std::vector<std::tuple<std::string, std::string, double>> expected{
        {"EUR", "long", eurusd}, {"USD", "short", eurusd}, {"GBP", "short", gbpusd}, {"USD", "long", gbpusd}};
    for (const auto& [currency, direction, amount] : expected) {
        bool found = false;
        for (const json& bucket : view.at("buckets")) {
            if (bucket.at("currency") == currency && bucket.at("direction") == direction) {
                found = true;
                EXPECT_NEAR(bucket.at("amount").get<double>(), amount, 1e-6) << bucket.dump();
            }
        }
        EXPECT_TRUE(found) << currency << " " << direction << " in " << view.at("buckets").dump();
    }

    // A second look within the window costs the terminal nothing.
    const std::size_t snapshots = occurrences(sim_->output(), "ran SNAPSHOT");
    ASSERT_GT(snapshots, 0u) << sim_->output();
    const json again = call("risk_book", {{"symbol", "USDJPY"}});
    ASSERT_FALSE(again.contains("error")) << again.dump();
    EXPECT_EQ(again.at("measured_at_ms"), view.at("measured_at_ms"));
    EXPECT_EQ(again.at("total_known"), view.at("total_known"));
    EXPECT_GE(again.at("age_ms").get<std::int64_t>(), 0);
    EXPECT_LT(again.at("age_ms").get<std::int64_t>(), 10'000);
    EXPECT_EQ(occurrences(sim_->output(), "ran SNAPSHOT"), snapshots) << sim_->output();
}

TEST_F(RiskProcess, ThreeOffQuotesRejectionsPauseNewOrders) {
    start({"--fault", "off-quotes:ORDER@3"});
    for (int attempt = 0; attempt < 3; ++attempt) {
        const json rejected = order("BUY", "EURUSD");
        EXPECT_EQ(rejected.value("kind", ""), "OFF_QUOTES") << rejected.dump();
    }
    ASSERT_EQ(occurrences(sim_->output(), "ran BUY 0.10 EURUSD"), 3u) << trace();

    json risk;
    ASSERT_TRUE(eventually([&] {
        risk = call("get_status").at("risk");
        return risk.at("paused_until_ms").is_number();
    })) << risk.dump() << "\n" << trace();
    EXPECT_EQ(risk.at("pause_reason"), "repeated off-quotes rejections (no price from the broker)");
    const std::int64_t left_ms = risk.at("paused_until_ms").get<std::int64_t>() - wall_ms();
    EXPECT_GT(left_ms, 540'000);
    EXPECT_LE(left_ms, 600'000);

    // The stand-in would fill this one; the pause stops it first.
    const json refused = order("BUY", "EURUSD");
    EXPECT_TRUE(starts_with(refused,
                            "blocked by risk manager: LOSS_STREAK_PAUSE: paused after repeated off-quotes rejections "
                            "(no price from the broker); new orders resume "))
        << refused.dump();
    EXPECT_EQ(latest_command().value("state", ""), "blocked");
    EXPECT_EQ(occurrences(sim_->output(), "ran BUY 0.10 EURUSD"), 3u) << sim_->output();
}

TEST_F(RiskProcess, ANewsBlackoutRefusesOrdersUntilItIsRemoved) {
    start();
    const std::int64_t now = wall_ms();
    const json id = call("add_blackout", {{"blackout",
                                           {{"start_ms", now - 60'000},
                                            {"end_ms", now + 600'000},
                                            {"symbols", {" usd "}},
                                            {"reason", "US CPI"}}}});
    ASSERT_TRUE(id.is_number_integer()) << id.dump();

    const json refused = order("BUY", "EURUSD");
    EXPECT_TRUE(starts_with(refused, "blocked by risk manager: NEWS_BLACKOUT: US CPI (until ")) << refused.dump();
    EXPECT_EQ(latest_command().value("state", ""), "blocked");
    EXPECT_EQ(sim_->output().find("ran BUY"), std::string::npos) << sim_->output();

    // A symbol the window does not name is not held back by it.
    EXPECT_EQ(order("BUY", "EURGBP").value("status", ""), "ok") << trace();

    ASSERT_EQ(call("remove_blackout", {{"id", id}}), true);
    EXPECT_EQ(call("list_blackouts"), json::array());
    const json filled = order("BUY", "EURUSD");
    EXPECT_EQ(filled.value("status", ""), "ok") << filled.dump() << "\n" << trace();
}

TEST_F(RiskProcess, AChallengeFailsOnTheAccountsEquityAndBlocksItsOrders) {
    start();
    const json started = call("challenge_start", {{"name", "Desk trial"},
                                                  {"rules", {{"daily_loss_pct", 2}, {"daily_basis", "balance"},
                                                             {"zone", "utc"}, {"buffer_pct", 0}}},
                                                  {"startBalance", 10000}});
    ASSERT_FALSE(started.contains("error")) << started.dump() << "\n" << trace();
    EXPECT_EQ(started.at("account"), kLogin);
    EXPECT_EQ(started.at("status"), "active");

    // The day starts from the first account reading at 10,000.
    ASSERT_TRUE(eventually([&] {
        return call("challenge_overview").at("active").at("equity") == 10000;
    }, std::chrono::seconds(20))) << call("challenge_overview").dump() << "\n" << trace();

    // The terminal comes back with 250 less: past the day's floor of 9,800.
    start_sim({"--equity", "9750"});
    json active;
    ASSERT_TRUE(eventually([&] {
        active = call("challenge_overview").at("active");
        return active.at("status") == "failed";
    }, std::chrono::seconds(25))) << active.dump() << "\n" << trace();
    const std::string reason = "daily loss limit: equity 9750.00 reached the day's floor 9800.00 (2% from 10000.00)";
    EXPECT_EQ(active.at("reason"), reason);
    EXPECT_EQ(active.at("blocked"), "challenge failed: " + reason);
    EXPECT_EQ(call("get_status").at("challenge").at("status"), "failed");

    const json refused = order("BUY", "EURUSD");
    EXPECT_EQ(refused.value("error", ""), "blocked by risk manager: CHALLENGE_FAILED: the challenge failed (" + reason +
                                              "); end it on the Challenge page to trade this account without it")
        << refused.dump();
    EXPECT_EQ(latest_command().value("state", ""), "blocked");
    EXPECT_EQ(sim_->output().find("ran BUY"), std::string::npos) << sim_->output();

    // The change hook wrote the failure to the challenge's row.
    json history;
    ASSERT_TRUE(eventually([&] {
        history = call("challenge_overview").at("history");
        return history.size() == 1 && history[0].at("status") == "failed";
    })) << history.dump();
    EXPECT_EQ(history[0].at("reason"), reason);
    EXPECT_EQ(history[0].at("account"), kLogin);
    EXPECT_EQ(history[0].at("active"), true);
    EXPECT_TRUE(history[0].at("ended_ms").is_number()) << history.dump();
}

}  // namespace
}  // namespace vostrel::app

#else

TEST(RiskProcess, NeedsTheProgramAndTheStandIn) { GTEST_SKIP() << "built without vostrel and vostrel-ea-sim"; }

#endif
