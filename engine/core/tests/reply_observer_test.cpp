#include "engine/monitor/reply_observer.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "engine/core/command_queue.hpp"
#include "engine/core/tests/engine_test_support.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::engine {
namespace {

using testing::EngineTest;
using testing::FakeEa;
using testing::kStartMs;

class ReplyObserver : public EngineTest {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        start();
        set_heartbeat_account(engine(), "1001");
    }

    std::optional<double> day_equity() { return engine().loss.day_tracker.lock()->equity; }

    std::vector<ProtectionCheck> stop_checks() {
        auto db = engine().trading_db.lock();
        auto read = select_protection_checks(*db, "1001");
        return read ? *read : std::vector<ProtectionCheck>{};
    }
};

TEST_F(ReplyObserver, AWaitersReplyIsObservedBeforeItIsHandedBack) {
    FakeEa terminal(engine(), "1001", [](const std::string& id, const std::string&) -> std::optional<std::string> {
        return "OK|ACCOUNT|REQ_ID|" + id + "|ACCOUNT|1001|EQUITY|10000";
    });
    auto answered = enqueue_and_wait(engine(), std::nullopt, bridge::request::Account{}, "page");
    ASSERT_TRUE(answered.has_value()) << answered.error().text();
    EXPECT_EQ(day_equity(), 10000.0);
}

TEST_F(ReplyObserver, EachKindOfReplyReachesItsOwnSteps) {
    struct Case {
        std::string line;
        bool account_steps;
        bool finishes_placed;
        bool marks_seen;
    };
    const std::string position = "|REC|TICKET|500|TYPE|BUY|LOTS|1|COMMENT|vq-q1";
    const std::vector<Case> cases = {
        {"OK|ACCOUNT|ACCOUNT|1001|EQUITY|9000", true, false, false},
        {"OK|SNAPSHOT|ACCOUNT|1001|SYMBOL|EURUSD|EQUITY|9000|MARKET_COUNT|1" + position, true, true, true},
        {"OK|POSITIONS|ACCOUNT|1001|STATE|ALL|FILTER|ALL|COUNT|1" + position, false, true, true},
        {"OK|HISTORY|ACCOUNT|1001|REC|POSITION_ID|500|LOTS|1", false, true, false},
        {"ERR|POSITIONS|busy|ACCOUNT|1001|STATE|ALL|FILTER|ALL|COUNT|1" + position, false, false, false},
        {"OK|QUOTE|ACCOUNT|1001|EQUITY|9000" + position, false, false, false},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM commands");
        *engine().loss.day_tracker.lock() = DayTracker{};
        engine().seen_ids.lock()->clear();
        seed_row({.id = "p1", .wire = "BUY|EURUSD|1|0|0|0|vq-p1", .ticket = 500, .remaining_lots = 1.0});
        seed_row({.id = "q1", .wire = "BUY|EURUSD|1|0|0|0|vq-q1", .state = "dispatched"});

        auto parsed = bridge::parse_reply_line(c.line);
        ASSERT_TRUE(parsed.has_value()) << c.line;
        observe_reply(engine(), *parsed);

        EXPECT_EQ(day_equity().has_value(), c.account_steps) << c.line;
        EXPECT_EQ(row("p1")->state, c.finishes_placed ? "done" : "placed") << c.line;
        EXPECT_EQ(engine().seen_ids.lock()->contains("q1"), c.marks_seen) << c.line;
    }
}

TEST_F(ReplyObserver, ALateFillOfAnOrderWithAStopGetsItsStopCheck) {
    struct Case {
        std::string name;
        std::string wire;
        std::optional<std::string> estimate;
        std::string reply_tail;  // after "REQ_ID|id"
        std::string state;
        bool checked;
        std::optional<double> sl_price;
    };
    const std::string with_point = R"({"v":1,"account":"1001","at_ms":1,"point":0.00001})";
    const std::string filled = "|TICKET|77|ACCOUNT|1001|PRICE|1.10000|FILL_STATE|FILLED";
    const std::vector<Case> cases = {
        {"estimate's point", "BUY|EURUSD|0.1|200|0|0|vq-x", with_point, filled, "done_late", true, 1.098},
        {"quote's point", "SELL|GBPUSD|0.1|200|0|0|vq-x", std::nullopt, filled, "done_late", true, 1.102},
        {"no point at all", "BUY|USDJPY|0.1|200|0|0|vq-x", std::nullopt, filled, "done_late", true, std::nullopt},
        {"working order", "BUY|EURUSD|0.1|200|0|0|vq-x", with_point, "|TICKET|77|FILL_STATE|PLACED", "placed", false,
         std::nullopt},
        {"no stop asked", "BUY|EURUSD|0.1|0|0|0|vq-x", with_point, filled, "done_late", false, std::nullopt},
        {"stop change", "MODIFY|77|1.1|-1", std::nullopt, "|TICKET|77", "done_late", false, std::nullopt},
    };
    engine().pretrade_quotes.lock()->insert_or_assign("GBPUSD", PreTradeQuote{0.00001, 10.0, 1.1, 1.1002, kStartMs});
    for (const auto& c : cases) {
        exec("DELETE FROM commands; DELETE FROM protection_checks;");
        seed_row({.id = "x", .wire = c.wire, .state = "unknown", .in_flight_est = c.estimate, .stop_repair = 1});
        accept_reply(engine(), "OK|ORDER|REQ_ID|x" + c.reply_tail);
        EXPECT_EQ(row("x")->state, c.state) << c.name;
        const auto checks = stop_checks();
        ASSERT_EQ(checks.size(), c.checked ? 1U : 0U) << c.name;
        if (!c.checked) continue;
        EXPECT_EQ(checks[0].source, "lead_approved") << c.name;
        ASSERT_EQ(checks[0].sl_price.has_value(), c.sl_price.has_value()) << c.name;
        if (c.sl_price) {
            EXPECT_NEAR(*checks[0].sl_price, *c.sl_price, 1e-9) << c.name;
        }
    }
}

}  // namespace
}  // namespace vostrel::engine
