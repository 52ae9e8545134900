// The risk monitor on the real program against the terminal stand-in: a
// daily loss that flattens the account, a crash in the middle of that close,
// and a position left without its stop that is repaired, or closed when the
// repairs are spent. The monitor runs every 5 seconds, so these take a while.

#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/tests/trading_process.hpp"
#include "core/number_text.hpp"
#include "core/sqlite.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using namespace std::chrono_literals;

constexpr std::string_view kLogin = "4242";

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class MonitorProcess : public TradingProcess {
protected:
    // Room for the orders below; the daily loss limit is the one under test.
    static void set_limits(const ProgramRun& run, double daily_loss_limit_pct, bool flatten) {
        json limits = run.call("get_status").at("limits");
        limits["daily_loss_limit_pct"] = daily_loss_limit_pct;
        limits["flatten_on_daily_loss"] = flatten;
        limits["max_risk_per_trade_pct"] = 5.0;
        limits["max_notional_x"] = 50.0;
        limits["max_margin_pct"] = 90.0;
        ASSERT_EQ(run.call("set_risk_limits", {{"limits", limits}}), nullptr) << run.program->output();
    }

    static json buy(const ProgramRun& run, double lots, int sl_points) {
        return run.call("place_order", {{"side", "BUY"}, {"symbol", "EURUSD"}, {"lots", lots},
                                        {"slPoints", sl_points}, {"tpPoints", 0}});
    }

    static std::int64_t filled_ticket(const json& answer) {
        EXPECT_EQ(answer.value("status", ""), "ok") << answer.dump();
        return std::stoll(answer.at("fields").value("TICKET", "0"));
    }

    // The stored emergency close of the account, read straight from trading.db.
    std::optional<json> stored_emergency() const {
        auto db = sql::Connection::open(data_.path() / "trading.db", {.mode = sql::OpenMode::read_only});
        if (!db) return std::nullopt;
        auto state = db->query_one("SELECT state FROM emergency_close WHERE account = ?1",
                                   [](const sql::Row& row) { return row.text(0); }, std::string(kLogin));
        if (!state || !*state) return std::nullopt;
        return json::parse(**state);
    }

    bool emergency_in(std::string_view phase) const {
        const auto record = stored_emergency();
        return record && record->at("phase") == phase;
    }

    // Changes a stop check the way the app's own automation would have left it.
    void edit_check(std::int64_t ticket, std::string_view assignments) const {
        auto db = sql::Connection::open(data_.path() / "trading.db", {.mode = sql::OpenMode::read_write});
        ASSERT_TRUE(db) << db.error().message;
        const auto done = db->execute("UPDATE protection_checks SET " + std::string(assignments) +
                                          " WHERE account = ?1 AND ticket = ?2",
                                      std::string(kLogin), ticket);
        ASSERT_TRUE(done) << done.error().message;
        ASSERT_EQ(db->changes(), 1);
    }

    // The program's stop check of the ticket; an empty object without one.
    static json check_of(const ProgramRun& run, std::int64_t ticket) {
        const json status = run.call("get_status");
        for (const json& check : status.at("protection")) {
            if (check.at("ticket") == ticket) return check;
        }
        return json::object();
    }

    // Two buys of 0.5 lot with a distant stop; the stand-in's price drop comes after them.
    static void open_two_buys(const ProgramRun& run, const EaSim& sim) {
        for (int i = 0; i < 2; ++i) filled_ticket(buy(run, 0.5, 600));
        ASSERT_FALSE(contains(sim.output(), "EURUSD moved by"))
            << "the price fell before the orders were in; the machine is too slow for this timing\n"
            << sim.output();
    }
};

// The price drop costs the two buys 40 pips on 1 lot, 4% of the account.
const std::string kDrop = "10:move=EURUSD:-0.004";

TEST_F(MonitorProcess, DailyLossFlattensTheAccountAndRefusesNewOrders) {
    const ProgramRun run = start_program();
    const auto sim = start_stand_in(run, StandIn().options({"--at", kDrop}));
    set_limits(run, 2.0, true);
    open_two_buys(run, *sim);

    ASSERT_TRUE(eventually([&] { return emergency_in("verified_flat"); }, 30s))
        << sim->output() << run.program->output();
    const json record = *stored_emergency();
    const json status = run.call("get_status");
    EXPECT_EQ(status.at("day").at("loss_halted"), true);
    EXPECT_EQ(record.at("trigger"), "daily_loss");
    EXPECT_EQ(record.at("key"), "daily:" + status.at("day").at("day").get<std::string>());
    EXPECT_EQ(record.at("reason"), "today's loss reached the 2% daily limit");
    EXPECT_EQ(record.at("total"), 2);
    EXPECT_EQ(record.at("closed"), 2);
    EXPECT_EQ(record.at("note"), "All 2 positions closed; MetaTrader's list shows no open position.");
    // A finished close no longer holds orders; the day's halt does.
    EXPECT_EQ(status.at("emergency"), nullptr);

    const std::string out = run.program->output();
    EXPECT_TRUE(contains(out, "Daily loss limit hit: equity")) << out;
    EXPECT_TRUE(contains(out, "Daily loss limit: today's loss reached the 2% daily limit; closing every open "
                              "position now."))
        << out;
    EXPECT_TRUE(contains(out, "Daily loss limit: All 2 positions closed; MetaTrader's list shows no open position."))
        << out;
    EXPECT_EQ(occurrences(sim->output(), "ran CLOSEALL"), 1u) << sim->output();

    const json refused = buy(run, 0.1, 600);
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    EXPECT_TRUE(contains(refused.at("error").get<std::string>(), "DAILY_LOSS_LIMIT")) << refused.dump();

    // Later passes neither start a second close nor send anything more.
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(occurrences(sim->output(), "ran CLOSEALL"), 1u) << sim->output();
    EXPECT_EQ(occurrences(run.program->output(), "closing every open position now"), 1u);
}

TEST_F(MonitorProcess, ACloseCutShortByACrashIsReadBackNotSentAgain) {
    const ProgramRun first = start_program();
    // The stand-in closes at once but holds its answer past the crash.
    const auto sim = start_stand_in(first, StandIn().options({"--at", kDrop, "--fault", "hold=20:CLOSEALL"}));
    set_limits(first, 2.0, true);
    open_two_buys(first, *sim);
    ASSERT_TRUE(eventually([&] { return emergency_in("closing"); }, 30s))
        << sim->output() << first.program->output();
    ASSERT_TRUE(eventually([&] { return contains(sim->output(), "ran CLOSEALL"); })) << sim->output();
    first.kill();

    const json closing = *stored_emergency();
    EXPECT_EQ(closing.at("attempts"), 1);
    const std::int64_t sent_ms = closing.at("updated_ms");

    const ProgramRun second = start_program();
    // The close still counts as running after the restart.
    ASSERT_TRUE(eventually([&] { return second.call("get_status").at("ea_online") == true; }, 20s))
        << sim->output();
    const json running = second.call("get_status").at("emergency");
    EXPECT_TRUE(running.is_object() && running.at("phase") == "closing") << running.dump();

    ASSERT_TRUE(eventually([&] { return emergency_in("verified_flat"); }, 45s))
        << sim->output() << second.program->output();
    const json flat = *stored_emergency();
    EXPECT_GE(flat.at("updated_ms").get<std::int64_t>(), sent_ms + 30'000) << flat.dump();
    EXPECT_EQ(flat.at("attempts"), 1);
    EXPECT_EQ(flat.at("total"), nullptr);
    EXPECT_EQ(flat.at("note"), "MetaTrader's list shows no open position: the account is flat.");
    EXPECT_EQ(occurrences(sim->output(), "ran CLOSEALL"), 1u) << sim->output();
    EXPECT_FALSE(contains(sim->output(), "ran CLOSEPARTIAL")) << sim->output();
    // The restarted day tracker knew the day's close had been started.
    EXPECT_FALSE(contains(second.program->output(), "already running")) << second.program->output();
}

class StopProtection : public MonitorProcess {
protected:
    // A buy whose stop the stand-in drops at the fill, turned into an
    // auto-mode trade (no page command places one), once the program follows it.
    std::int64_t unprotected_auto_buy(const ProgramRun& run) {
        const std::int64_t ticket = filled_ticket(buy(run, 0.1, 300));
        const json check = check_of(run, ticket);
        EXPECT_EQ(check.value("state", ""), "pending") << ticket;
        edit_check(ticket, "source = 'auto'");
        const bool unprotected =
            eventually([&] { return check_of(run, ticket).value("state", "") == "unprotected"; }, 20s);
        EXPECT_TRUE(unprotected) << check_of(run, ticket).dump() << run.program->output();
        EXPECT_EQ(check_of(run, ticket).at("missing_sl"), 2);
        return ticket;
    }
};

TEST_F(StopProtection, AStopRefusedOnceIsSetAgainByTheRepair) {
    const ProgramRun run = start_program();
    const auto sim =
        start_stand_in(run, StandIn().options({"--fault", "unset-stop:ORDER@1", "--fault", "stops-error:MODIFY@1"}));
    const std::int64_t ticket = unprotected_auto_buy(run);
    const double sl_price = check_of(run, ticket).at("sl_price");

    // Held until it is protected again.
    const json refused = buy(run, 0.1, 300);
    EXPECT_TRUE(contains(refused.value("error", ""), "UNPROTECTED_POSITION")) << refused.dump();

    // The first stop change is refused, the second one 15 s later goes through.
    ASSERT_TRUE(eventually([&] { return check_of(run, ticket).value("repair_tries", 0) == 1; }, 10s));
    EXPECT_TRUE(contains(check_of(run, ticket).value("note", ""), "MetaTrader refused the stop (STOPS_ERROR"))
        << check_of(run, ticket).dump();
    ASSERT_TRUE(eventually([&] { return check_of(run, ticket).empty(); }, 35s))
        << sim->output() << run.program->output();
    // Both stop changes carry the stop the order asked for.
    const std::string stop_change =
        fmt::format("ran moving the stop of ticket #{} to {}", ticket, decimal_sentence_text(sl_price));
    EXPECT_EQ(occurrences(sim->output(), stop_change), 2u) << stop_change << "\n" << sim->output();
    EXPECT_FALSE(contains(sim->output(), "ran CLOSEPARTIAL")) << sim->output();

    const std::string out = run.program->output();
    EXPECT_TRUE(contains(out, "It is an auto-mode trade: the app sets the stop again (up to 3 tries)")) << out;
    EXPECT_TRUE(contains(out, "has its stop loss at the broker again (set again by the app).")) << out;
}

TEST_F(StopProtection, APositionWhoseRepairsAreSpentIsClosed) {
    const ProgramRun run = start_program();
    const auto sim = start_stand_in(run, StandIn().options({"--fault", "unset-stop=130:ORDER@1"}));
    const std::int64_t ticket = filled_ticket(buy(run, 0.1, 300));
    // The fill reply said the stop was refused, so it is unprotected at once.
    const json check = check_of(run, ticket);
    EXPECT_EQ(check.value("state", ""), "unprotected") << check.dump();
    EXPECT_EQ(check.value("stops_error", ""), "130 INVALID_STOPS") << check.dump();
    // Three repairs already refused, the wait after the last one over.
    edit_check(ticket, "source = 'auto', repair_tries = 3, repair_next_ms = 0");

    ASSERT_TRUE(eventually([&] { return check_of(run, ticket).value("close_tries", 0) == 3; }, 20s))
        << sim->output() << run.program->output();
    EXPECT_EQ(occurrences(sim->output(), "ran CLOSEPARTIAL"), 1u) << sim->output();
    EXPECT_FALSE(contains(sim->output(), "moving the stop")) << sim->output();
    EXPECT_EQ(check_of(run, ticket).value("note", ""), "closed: its stop couldn't be set");
    EXPECT_TRUE(contains(run.program->output(),
                         "was closed: auto mode opened it and its stop loss couldn't be set after 3 tries, so the app "
                         "closed it rather than leave it without one."))
        << run.program->output();

    // Two complete lists without it drop the check, and orders go again.
    ASSERT_TRUE(eventually([&] { return check_of(run, ticket).empty(); }, 20s)) << check_of(run, ticket).dump();
    EXPECT_EQ(buy(run, 0.1, 300).value("status", ""), "ok");
}

}  // namespace
}  // namespace vostrel::app

#else

#include <gtest/gtest.h>

TEST(MonitorProcess, NeedsTheProgramAndTheStandIn) {
    GTEST_SKIP() << "built without VOSTREL_BINARY and VOSTREL_EA_SIM (app/CMakeLists.txt)";
}

#endif
