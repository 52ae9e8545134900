#include "engine/monitor/stop_notices.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "engine/monitor/protection_check.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::utc_ms;
using namespace std::chrono_literals;

TEST(PositionsWithoutStopTest, OnlyMarketPositionsWithATicketAndNoUsableStop) {
    const std::vector<bridge::ReplyFields> rows{
        {{"TICKET", "1"}, {"TYPE", "BUY"}, {"SYMBOL", "EURUSD"}, {"SL", "0"}},
        {{"TICKET", "2"}, {"TYPE", "SELL"}},
        {{"TICKET", "3"}, {"TYPE", "BUY"}, {"SL", " 1.05 "}},
        {{"TICKET", "4"}, {"TYPE", "BUY_LIMIT"}},
        {{"TICKET", "0"}, {"TYPE", "BUY"}},
        {{"TICKET", "x"}, {"TYPE", "SELL"}},
        {{"TICKET", "5"}, {"TYPE", "SELL"}, {"SL", "nan"}},
    };
    const std::vector<PositionWithoutStop> expected{{"BUY", 1, "EURUSD"}, {"SELL", 2, ""}, {"SELL", 5, ""}};
    EXPECT_EQ(positions_without_stop(rows), expected);
}

class StopNoticesTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(utc_ms(2026, 12, 15, 10));
        ea_.emplace(engine(), "1001",
                    [this](const std::string& id, const std::string& wire) -> std::optional<std::string> {
                        ++requests_;
                        EXPECT_EQ(wire, "POSITIONSOPEN|ALL");
                        std::lock_guard lock(mutex_);
                        return "OK|POSITIONS|REQ_ID|" + id + "|ACCOUNT|1001|COUNT|" + count_ + rows_;
                    });
    }

    void terminal_lists(std::string rows, int count, bool complete = true) {
        std::lock_guard lock(mutex_);
        rows_ = std::move(rows);
        count_ = std::to_string(complete ? count : count + 1);
    }

    // One run a minute after the last.
    std::vector<std::string> run() {
        advance(60s);
        report_positions_without_stop(engine());
        std::vector<std::string> told;
        for (const auto& event : risk_events()) {
            if (event.code == "UNPROTECTED_ANY") told.push_back(event.message);
        }
        return told;
    }

    std::vector<std::int64_t> told_rows() {
        std::vector<std::int64_t> tickets;
        auto db = engine().trading_db.lock();
        EXPECT_TRUE(db->query_all("SELECT ticket FROM no_stop_told WHERE account = '1001' ORDER BY ticket",
                                  [&](const sql::Row& r) { tickets.push_back(r.int64(0)); })
                        .has_value());
        return tickets;
    }

    std::mutex mutex_;
    std::string rows_;
    std::string count_ = "0";
    std::atomic<int> requests_{0};
    std::optional<testing::FakeEa> ea_;
};

TEST_F(StopNoticesTest, RunsAtMostOnceAMinuteAndNotInTheFirstMinute) {
    advance(59s);
    report_positions_without_stop(engine());
    EXPECT_EQ(requests_.load(), 0);
    advance(1s);
    report_positions_without_stop(engine());
    report_positions_without_stop(engine());
    EXPECT_EQ(requests_.load(), 1);
}

TEST_F(StopNoticesTest, TellsOnceForgetsOnACompleteListAndTellsAgain) {
    {
        ProtectionCheck followed;
        followed.account = "1001";
        followed.ticket = 8;
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(save_protection_check(*db, followed, 1).has_value());
    }
    const std::string no_stop_7 = "|REC|TICKET|7|TYPE|BUY|SYMBOL|EURUSD|SL|0";
    const std::string no_stop_8 = "|REC|TICKET|8|TYPE|SELL|SYMBOL|GBPUSD";
    const std::string told_7 =
        "Ticket #7 BUY EURUSD has no stop loss at the broker. Add one with Edit SL/TP (Trade page or MetaTrader), "
        "or close it if that isn't meant. The app doesn't change it.";

    terminal_lists(no_stop_7 + no_stop_8, 2);
    EXPECT_EQ(run(), std::vector<std::string>{told_7});
    EXPECT_EQ(told_rows(), std::vector<std::int64_t>{7});
    EXPECT_TRUE(run().empty());

    terminal_lists("|REC|TICKET|7|TYPE|BUY|SYMBOL|EURUSD|SL|1.05", 1, false);  // incomplete: nothing forgotten
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(told_rows(), std::vector<std::int64_t>{7});

    terminal_lists("|REC|TICKET|7|TYPE|BUY|SYMBOL|EURUSD|SL|1.05", 1);
    EXPECT_TRUE(run().empty());
    EXPECT_TRUE(told_rows().empty());
    EXPECT_TRUE(engine().no_stop_reported.lock()->empty());

    terminal_lists(no_stop_7, 1);
    EXPECT_EQ(run(), std::vector<std::string>{told_7});
}

TEST_F(StopNoticesTest, AFailedSaveStillTellsAndIsLogged) {
    exec("CREATE TRIGGER no_save BEFORE INSERT ON no_stop_told BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    terminal_lists("|REC|TICKET|7|TYPE|BUY|SYMBOL|EURUSD", 1);
    EXPECT_EQ(run().size(), 1u);
    EXPECT_EQ(
        log_->find(log::Level::warn, "orders", "couldn't save that positions without a stop were reported (disk full)")
            .size(),
        1u);
}

}  // namespace
}  // namespace vostrel::engine
