// The real program killed with SIGKILL while a trading command is on its way
// to the Expert Advisor stand-in, then started again on the same data folder:
// what was never handed out stays unsent, what the stand-in took is marked as
// of unknown outcome until its late reply arrives. And without a crash: a
// reply that misses the wait tells the trader, and still completes the row,
// and a quit does not wait for a terminal that stopped answering.

#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <signal.h>

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/trading_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using namespace std::chrono_literals;

constexpr std::string_view kNeverSentAck = "APP_RESTARTED: the app stopped before the EA picked it up; never sent";
constexpr std::string_view kTakenAck =
    "APP_RESTARTED: the EA took it but the app stopped before its reply; check MetaTrader";

std::string in_flight_line(int expired, int unknown) {
    return "The app stopped with commands in flight: " + std::to_string(expired) + " never sent (now expired), " +
           std::to_string(unknown) + " taken by the EA without a reply (outcome unknown). None is sent again.";
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// One run of the program, with its close_all command at hand.
struct CrashRun : ProgramRun {
    // The close_all row of the order log; null while there is none.
    json close_all_row() const {
        for (const json& row : call("recent_commands")) {
            if (row.at("wire").get<std::string>().starts_with("CLOSEALL|")) return row;
        }
        return nullptr;
    }

    bool close_all_in(std::string_view state) const {
        const json row = close_all_row();
        return row.is_object() && row.at("state") == state;
    }

    // close_all from the page, answered on another thread: the answer's body,
    // or how the connection ended when the program died first.
    std::future<std::string> close_all_later() const {
        return std::async(std::launch::async, [port = program->port(), secret = secret]() -> std::string {
            try {
                return http_call(port, http::verb::post, "/ipc/close_all",
                                 {{"Authorization", "Bearer " + secret}, {"Content-Type", "application/json"}}, "{}",
                                 60s)
                    .body();
            } catch (const std::exception& e) {
                return std::string("connection ended: ") + e.what();
            }
        });
    }
};

class CrashRecovery : public TradingProcess {
protected:
    // These runs start with no terms accepted.
    void SetUp() override { write_settings({{"terms_accepted_version", nullptr}}); }

    CrashRun start() const { return {start_program()}; }
};

TEST_F(CrashRecovery, ACommandStillQueuedAtTheCrashExpiresAndIsNeverSent) {
    {
        const CrashRun first = start();
        const auto sim = start_stand_in(first, StandIn().options({"--at", "3:stop-polling"}));
        ASSERT_TRUE(eventually([&] { return contains(sim->output(), "polling stopped"); })) << sim->output();
        // Still online for a few seconds after its last poll: the command is queued, never taken.
        auto answer = first.close_all_later();
        ASSERT_TRUE(eventually([&] { return first.close_all_in("queued"); }))
            << first.call("recent_commands").dump() << "\n" << first.program->output();
        first.kill();
    }

    const CrashRun second = start();
    const json row = second.close_all_row();
    ASSERT_TRUE(row.is_object()) << second.program->output();
    EXPECT_EQ(row.at("state"), "expired");
    EXPECT_EQ(row.at("ack"), std::string(kNeverSentAck));
    EXPECT_TRUE(row.at("completed_at").is_number_integer());
    EXPECT_TRUE(contains(second.program->output(), in_flight_line(1, 0))) << second.program->output();
    const json unresolved = second.call("unresolved_commands");
    ASSERT_EQ(unresolved.size(), 1u) << unresolved.dump();
    EXPECT_EQ(unresolved[0].at("kind"), "never_sent_restart");

    // A stand-in polling now answers a query sent after the restart, and was
    // handed nothing before it.
    const auto sim = start_stand_in(second);
    EXPECT_EQ(second.call("get_account").at("status"), "ok") << sim->output();
    EXPECT_FALSE(contains(sim->output(), "CLOSEALL")) << sim->output();
    EXPECT_EQ(second.close_all_row().at("state"), "expired");
}

TEST_F(CrashRecovery, ACommandTakenBeforeTheCrashIsUnknownUntilItsLateReply) {
    const CrashRun first = start();
    // The reply comes long after the restart, so the recovered row can be read first.
    const auto sim = start_stand_in(first, StandIn().options({"--fault", "hold=15:CLOSEALL"}));
    auto answer = first.close_all_later();
    ASSERT_TRUE(eventually([&] { return first.close_all_in("dispatched"); }))
        << first.call("recent_commands").dump() << "\n" << sim->output();
    // The row turns dispatched as the command is handed out; the kill must
    // come after the stand-in has read it, or there is no reply to hold.
    ASSERT_TRUE(eventually([&] { return contains(sim->output(), "holding the reply"); })) << sim->output();
    const std::string id = first.close_all_row().at("id").get<std::string>();
    first.kill();

    const CrashRun second = start();
    const json row = second.close_all_row();
    ASSERT_TRUE(row.is_object()) << second.program->output();
    EXPECT_EQ(row.at("state"), "unknown");
    EXPECT_EQ(row.at("ack"), std::string(kTakenAck) + " (comment vq-" + id + ").");
    EXPECT_TRUE(contains(second.program->output(), in_flight_line(0, 1))) << second.program->output();
    const json unresolved = second.call("unresolved_commands");
    ASSERT_EQ(unresolved.size(), 1u) << unresolved.dump();
    EXPECT_EQ(unresolved[0].at("kind"), "outcome_unknown");

    // The stand-in greets the new run and hands in the reply it held.
    ASSERT_TRUE(eventually([&] { return second.close_all_in("done_late"); }, 30s))
        << second.close_all_row().dump() << "\n" << sim->output() << second.program->output();
    const json late = second.close_all_row();
    EXPECT_TRUE(late.at("ack").get<std::string>().starts_with("OK")) << late.dump();
    EXPECT_TRUE(contains(late.at("ack").get<std::string>(), id)) << late.dump();
    EXPECT_TRUE(contains(second.program->output(), "late ACK for " + id)) << second.program->output();
    EXPECT_TRUE(second.call("unresolved_commands").empty());
}

TEST_F(CrashRecovery, AReplyThatMissesTheWaitIsReportedAndStillCompletesTheRow) {
    const CrashRun run = start();
    // Past the 30 s that a caller waits for a reply.
    const auto sim = start_stand_in(run, StandIn().options({"--fault", "hold=33:CLOSEALL"}));
    const std::string answer = run.close_all_later().get();

    const json row = run.close_all_row();
    ASSERT_TRUE(row.is_object()) << answer;
    const std::string id = row.at("id").get<std::string>();
    EXPECT_EQ(answer, json({{"error", "EA received the command but no ACK arrived; check positions (comment vq-" +
                                          id + ")"}})
                          .dump());
    EXPECT_EQ(row.at("state"), "unknown");

    ASSERT_TRUE(eventually([&] { return run.close_all_in("done_late"); }, 20s))
        << run.close_all_row().dump() << "\n" << sim->output();
    EXPECT_TRUE(run.close_all_row().at("ack").get<std::string>().starts_with("OK"));
}

TEST_F(CrashRecovery, QuittingDoesNotWaitForATerminalThatStoppedAnswering) {
    const CrashRun run = start();
    const auto sim = start_stand_in(run, StandIn().options({"--fault", "hold=40:CLOSEALL"}));
    auto answer = run.close_all_later();
    ASSERT_TRUE(eventually([&] { return run.close_all_in("dispatched"); }))
        << run.call("recent_commands").dump() << "\n" << sim->output();

    // The caller's wait would last 30 s; the quit ends it and exits normally.
    run.program->signal(SIGTERM);
    EXPECT_EQ(run.program->wait_for_exit(10s), 0) << run.program->output();
    EXPECT_EQ(answer.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace vostrel::app

#else

#include <gtest/gtest.h>

TEST(CrashRecovery, NeedsTheProgramAndTheStandIn) {
    GTEST_SKIP() << "built without VOSTREL_BINARY and VOSTREL_EA_SIM (app/CMakeLists.txt)";
}

#endif
