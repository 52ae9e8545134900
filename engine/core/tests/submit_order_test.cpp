#include "engine/core/submit_order.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/command_queue.hpp"
#include "engine/core/in_flight_estimate.hpp"
#include "engine/core/tests/engine_test_support.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTest;
using testing::FakeEa;
using testing::kStartMs;

bridge::EaRequest buy(std::string symbol = "EURUSD", std::uint32_t sl_points = 150) {
    return bridge::request::Order{bridge::Side::Buy, std::move(symbol), 0.1, sl_points, 300, 0, std::nullopt};
}

const bridge::EaRequest kMoveStop = bridge::request::Modify{5, 1.1, std::nullopt};

// A full snapshot of a quiet account of 1001 holding nothing.
std::string snapshot_reply(const std::string& id, const std::string& equity = "10000",
                           const std::string& symbol = "EURUSD") {
    return "OK|SNAPSHOT|REQ_ID|" + id + "|ACCOUNT|1001|SYMBOL|" + symbol + "|EQUITY|" + equity +
           "|BALANCE|" + equity + "|MARGIN|0|LEVERAGE|100|MARKET_COUNT|0|PENDING_COUNT|0|QUOTE|BID|1.1|ASK|1.1002"
           "|POINT|0.00001|TICK_SIZE|0.00001|TICK_VALUE|1|LOT_MIN|0.01|LOT_MAX|100|LOT_STEP|0.01|SPREAD|12"
           "|MARGIN_PER_LOT|1000|CONTRACT_SIZE|100000|POSITIONS|COUNT|0";
}

std::string filled_reply(const std::string& id, const std::string& fill_state = "FILLED") {
    std::string line = "OK|ORDER|REQ_ID|" + id + "|TICKET|77|ACCOUNT|1001|SYMBOL|EURUSD|PRICE|1.10000|LOTS|0.1";
    if (!fill_state.empty()) line += "|FILL_STATE|" + fill_state;
    return line;
}

class SubmitOrder : public EngineTest {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        start();
    }

    void set_limits(const std::function<void(risk::RiskLimits&)>& change) {
        auto limits = engine().risk_limits.lock();
        change(*limits);
    }

    // A terminal of account 1001; `answer` sees each command line and
    // every line is kept in `wires()`.
    void run_terminal(FakeEa::Answer answer, std::string chart = "EURUSD-H1") {
        terminal_.emplace(
            engine(), "1001",
            [this, answer = std::move(answer)](const std::string& id, const std::string& wire) {
                {
                    std::lock_guard lock(wires_mutex_);
                    wires_.push_back(wire);
                }
                return answer(id, wire);
            },
            std::move(chart));
        while (!ea_online(engine())) std::this_thread::yield();
    }

    // Snapshots as `snapshot_reply`, orders filled with ticket 77, stop changes done.
    void run_ordinary_terminal(std::string fill_state = "FILLED") {
        run_terminal([fill_state](const std::string& id, const std::string& wire) -> std::optional<std::string> {
            if (wire.starts_with("SNAPSHOT")) return snapshot_reply(id, "10000", "EURUSD.m");
            if (wire.starts_with("BUY")) return filled_reply(id, fill_state);
            if (wire.starts_with("ACCOUNT")) return "OK|ACCOUNT|REQ_ID|" + id + "|ACCOUNT|1001|EQUITY|10000";
            return "OK|MODIFY|REQ_ID|" + id;
        });
    }

    std::vector<std::string> wires() {
        std::lock_guard lock(wires_mutex_);
        return wires_;
    }

    struct StoredRow {
        std::string id;
        std::string state;
        std::string ack;
    };
    std::vector<StoredRow> stored_rows() {
        std::vector<StoredRow> rows;
        auto db = engine().trading_db.lock();
        auto read = db->query_all("SELECT id, state, COALESCE(ack, '') FROM commands ORDER BY created_at, id",
                                  [&](const sql::Row& row) { rows.push_back({row.text(0), row.text(1), row.text(2)}); });
        EXPECT_TRUE(read.has_value());
        return rows;
    }

    std::vector<ProtectionCheck> stop_checks() {
        auto db = engine().trading_db.lock();
        auto read = select_protection_checks(*db, "1001");
        EXPECT_TRUE(read.has_value());
        return read ? *read : std::vector<ProtectionCheck>{};
    }

    void stop_terminal() { terminal_.reset(); }

    std::mutex wires_mutex_;
    std::vector<std::string> wires_;
    std::optional<FakeEa> terminal_;
};

TEST_F(SubmitOrder, QueriesNeedAnOnlineTerminalButNeverTheOrderGate) {
    auto offline = submit_order(engine(), std::nullopt, bridge::request::Account{}, "desk");
    ASSERT_FALSE(offline.has_value());
    EXPECT_EQ(offline.error().text(), "EA is offline");
    EXPECT_TRUE(engine().command_queue.inner.lock()->entries.empty());

    run_ordinary_terminal();
    const auto held = engine().order_gate.acquire();
    auto answered = submit_order(engine(), std::nullopt, bridge::request::Account{}, "desk");
    ASSERT_TRUE(answered.has_value()) << answered.error().text();
    EXPECT_EQ(answered->kind, "ACCOUNT");
    EXPECT_TRUE(stored_rows().empty()) << "a query leaves no row";
}

TEST_F(SubmitOrder, ALimitRefusalIsStoredAsBlockedEvenWhileOffline) {
    set_limits([](risk::RiskLimits& limits) { limits.trading_halted = true; });
    auto refused = submit_order(engine(), std::nullopt, buy(), "desk");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "blocked by risk manager: TRADING_HALTED: trading is halted");

    set_limits([](risk::RiskLimits& limits) { limits.trading_halted = false; });
    auto offline = submit_order(engine(), std::nullopt, buy(), "desk");
    ASSERT_FALSE(offline.has_value());
    EXPECT_EQ(offline.error().kind(), EngineError::Kind::Offline);

    const auto rows = stored_rows();
    ASSERT_EQ(rows.size(), 1U) << "an offline refusal writes no row";
    EXPECT_EQ(rows[0].state, "blocked");
    EXPECT_EQ(rows[0].ack, "TRADING_HALTED: trading is halted");
}

TEST_F(SubmitOrder, AFailedSnapshotBlocksTheOrderWhichIsNeverQueued) {
    struct Case {
        std::string name;
        std::string reply_tail;  // after "REQ_ID|id"
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"error reply", "", "terminal refused snapshot: SYMBOL_NOT_FOUND no such symbol"},
        {"no equity", "|ACCOUNT|1001|SYMBOL|EURUSD", "snapshot was incomplete"},
    };
    std::string tail;
    std::mutex tail_mutex;
    run_terminal([&](const std::string& id, const std::string&) -> std::optional<std::string> {
        std::lock_guard lock(tail_mutex);
        if (tail.empty()) return "ERR|SYMBOL_NOT_FOUND|no such symbol|REQ_ID|" + id;
        return "OK|SNAPSHOT|REQ_ID|" + id + tail;
    });
    for (const auto& c : cases) {
        {
            std::lock_guard lock(tail_mutex);
            tail = c.reply_tail;
        }
        auto refused = submit_order(engine(), std::nullopt, buy(), "desk");
        ASSERT_FALSE(refused.has_value()) << c.name;
        EXPECT_EQ(refused.error().text(), "blocked by risk manager: PRETRADE_CHECK_FAILED: " + c.sentence) << c.name;
    }
    for (const auto& wire : wires()) EXPECT_EQ(wire, "SNAPSHOT|EURUSD") << "only snapshots went out";
    for (const auto& row : stored_rows()) EXPECT_EQ(row.state, "blocked");
    EXPECT_EQ(stored_rows().size(), cases.size());
}

TEST_F(SubmitOrder, ASnapshotNobodyTakesExpiresIntoARefusal) {
    *engine().last_heartbeat.lock() = Heartbeat{"1001", engine().monotonic_now()};
    auto outcome = std::async(std::launch::async, [&] { return submit_order(engine(), std::nullopt, buy(), "desk"); });
    while (engine().command_queue.inner.lock()->entries.empty()) std::this_thread::yield();
    advance(30s);
    auto refused = outcome.get();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(),
              "blocked by risk manager: PRETRADE_CHECK_FAILED: no snapshot from terminal (command expired before the "
              "EA picked it up)");
    ASSERT_EQ(stored_rows().size(), 1U);
    EXPECT_EQ(stored_rows()[0].state, "blocked");
}

TEST_F(SubmitOrder, AFilledOrderKeepsItsQuoteEstimateAndStopCheck) {
    run_ordinary_terminal();
    auto filled = submit_order(engine(), std::nullopt, buy("eurusd"), "desk", std::nullopt, Approval::LeadApproved);
    ASSERT_TRUE(filled.has_value()) << filled.error().text();
    EXPECT_EQ(filled->fields.at("TICKET"), "77");

    const auto sent = wires();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0], "SNAPSHOT|eurusd") << "stop-risk limits off: the plain snapshot";
    const std::string id = sent[1].substr(sent[1].rfind("vq-") + 3);
    EXPECT_EQ(sent[1], "BUY|eurusd|0.1|150|300|0|vq-" + id);

    const PreTradeQuote expected{0.00001, 12.0, 1.1, 1.1002, kStartMs};
    EXPECT_EQ(pretrade_quote_get(engine(), "EURUSD"), expected);
    EXPECT_EQ(pretrade_quote_get(engine(), "eurusd.M"), expected) << "also under the terminal's own name";
    EXPECT_EQ(pretrade_quote_get(engine(), "GBPUSD"), std::nullopt);

    auto r = row(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, "done");
    std::optional<std::string> estimate;
    {
        auto db = engine().trading_db.lock();
        auto read = db->query_one("SELECT in_flight_est FROM commands WHERE id = ?1",
                                  [](const sql::Row& row) { return row.optional_text(0); }, id);
        ASSERT_TRUE(read && *read);
        estimate = **read;
    }
    ASSERT_TRUE(estimate);
    const auto read_back = in_flight::read_estimate(*estimate);
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->account, "1001");
    EXPECT_EQ(read_back->point, 0.00001);

    const auto checks = stop_checks();
    ASSERT_EQ(checks.size(), 1U);
    EXPECT_EQ(checks[0].ticket, 77);
    EXPECT_EQ(checks[0].side, "BUY");
    EXPECT_EQ(checks[0].source, "lead_approved");
    ASSERT_TRUE(checks[0].sl_price);
    EXPECT_NEAR(*checks[0].sl_price, 1.0985, 1e-9);
}

TEST_F(SubmitOrder, OnlyAFilledOrderWithAStopGetsAStopCheck) {
    struct Case {
        std::string fill_state;
        std::uint32_t sl_points;
        std::string row_state;
        bool checked;
    };
    const std::vector<Case> cases = {
        {"PLACED", 150, "placed", false},
        {"FILLED", 0, "done", false},
        {"", 150, "done", true},  // no FILL_STATE counts as filled
    };
    set_limits([](risk::RiskLimits& limits) {
        limits.require_stop_loss = false;
        limits.max_risk_per_trade_pct = 0.0;
    });
    for (const auto& c : cases) {
        exec("DELETE FROM protection_checks");
        run_ordinary_terminal(c.fill_state);
        auto answered = submit_order(engine(), std::nullopt, buy("EURUSD", c.sl_points), "desk");
        stop_terminal();
        ASSERT_TRUE(answered.has_value()) << answered.error().text();
        EXPECT_EQ(stored_rows().back().state, c.row_state) << c.fill_state << " " << c.sl_points;
        EXPECT_EQ(stop_checks().size(), c.checked ? 1U : 0U) << c.fill_state << " " << c.sl_points;
    }
}

TEST_F(SubmitOrder, StopRiskLimitsHaveTheTerminalMeasureTheOrder) {
    set_limits([](risk::RiskLimits& limits) { limits.max_open_risk_pct = 2.0; });
    run_ordinary_terminal();
    (void)submit_order(engine(), std::nullopt, buy(), "desk");
    ASSERT_FALSE(wires().empty());
    EXPECT_EQ(wires()[0], "SNAPSHOT|EURUSD|ORDER|BUY|0.1|150");
}

TEST_F(SubmitOrder, ASnapshotThatTripsTheDailyLimitBlocksItsOwnOrder) {
    set_limits([](risk::RiskLimits& limits) { limits.daily_loss_limit_pct = 3.0; });
    run_terminal([](const std::string& id, const std::string& wire) -> std::optional<std::string> {
        if (wire == "ACCOUNT") return "OK|ACCOUNT|REQ_ID|" + id + "|ACCOUNT|1001|EQUITY|10000";
        if (wire.starts_with("SNAPSHOT")) return snapshot_reply(id, "9600");
        return filled_reply(id);
    });
    ASSERT_TRUE(submit_order(engine(), std::nullopt, bridge::request::Account{}, "risk").has_value());

    auto refused = submit_order(engine(), std::nullopt, buy(), "desk");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "blocked by risk manager: DAILY_LOSS_LIMIT: daily loss limit reached");
    EXPECT_EQ(wires().back(), "SNAPSHOT|EURUSD") << "the order itself never went out";
}

// The pause is decided elsewhere (the journal's losing streak) and can land
// while the snapshot is on its way.
TEST_F(SubmitOrder, APauseThatBeginsDuringTheSnapshotBlocksTheOrder) {
    run_terminal([this](const std::string& id, const std::string& wire) -> std::optional<std::string> {
        if (wire.starts_with("SNAPSHOT")) {
            auto state = engine().loss.account_loss_state.lock();
            state->account = "1001";
            state->paused_until_ms = kStartMs + 3'600'000;
            return snapshot_reply(id);
        }
        return filled_reply(id);
    });
    auto refused = submit_order(engine(), std::nullopt, buy(), "desk");
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().text().starts_with(
        "blocked by risk manager: LOSS_STREAK_PAUSE: paused after a run of losing trades; new orders resume "))
        << refused.error().text();
    EXPECT_EQ(wires().size(), 1U);
}

TEST_F(SubmitOrder, AStopChangeIsMeasuredFirstWhileStopRiskLimitsAreOn) {
    struct Case {
        std::string name;
        bool limits_on;
        std::string chart;
        std::string snapshot_error;  // the terminal's ERR code for the snapshot
        std::string first_wire;
        std::string error;  // empty: the change goes out
    };
    const std::vector<Case> cases = {
        {"limits off", false, "EURUSD-H1", "", "MODIFY|5|1.1|-1", ""},
        {"old terminal", true, "NOCHART", "SYMBOL_NOT_FOUND", "SNAPSHOT|*|MODIFY|5|1.1",
         "blocked by risk manager: EA_CAPABILITY_MISSING: moving the stop of ticket #5 to 1.1: checking a stop change "
         "needs Corvale 3.03 or newer; update Corvale to v3.03 from the app"},
        {"chart symbol", true, "GBPUSD-M5", "NO_DATA", "SNAPSHOT|GBPUSD|MODIFY|5|1.1",
         "blocked by risk manager: PRETRADE_CHECK_FAILED: terminal refused the snapshot before the stop change: "
         "NO_DATA busy; closing the position is still possible"},
    };
    for (const auto& c : cases) {
        set_limits([&](risk::RiskLimits& limits) { limits.max_open_risk_pct = c.limits_on ? 1.0 : 0.0; });
        wires_.clear();
        advance(61s);  // the last case's chart is forgotten
        run_terminal(
            [&](const std::string& id, const std::string& wire) -> std::optional<std::string> {
                if (wire.starts_with("SNAPSHOT")) return "ERR|" + c.snapshot_error + "|busy|REQ_ID|" + id;
                return "OK|MODIFY|REQ_ID|" + id;
            },
            c.chart);
        auto outcome = submit_order(engine(), std::nullopt, kMoveStop, "desk");
        stop_terminal();
        ASSERT_FALSE(wires().empty()) << c.name;
        EXPECT_EQ(wires()[0], c.first_wire) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(outcome.has_value()) << c.name;
        } else {
            ASSERT_FALSE(outcome.has_value()) << c.name;
            EXPECT_EQ(outcome.error().text(), c.error) << c.name;
        }
    }
}

TEST_F(SubmitOrder, TradingSubmissionsWaitForTheOneBefore) {
    run_ordinary_terminal();
    std::optional<FifoGate::Permit> earlier = engine().order_gate.acquire();
    auto outcome =
        std::async(std::launch::async, [&] { return submit_order(engine(), std::nullopt, kMoveStop, "desk"); });
    while (engine().order_gate.waiting() == 0) std::this_thread::yield();
    EXPECT_TRUE(wires().empty());
    EXPECT_TRUE(stored_rows().empty()) << "nothing is checked or queued while the gate is held";

    earlier.reset();
    auto answered = outcome.get();
    ASSERT_TRUE(answered.has_value()) << answered.error().text();
    EXPECT_EQ(wires(), (std::vector<std::string>{"MODIFY|5|1.1|-1"}));
}

}  // namespace
}  // namespace vostrel::engine
