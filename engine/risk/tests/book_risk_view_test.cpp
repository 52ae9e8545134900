// The valuation of the open book as the risk page, the board and the phone
// ask for it: reuse for 10 seconds on the same account, the snapshot's
// symbol, the failure sentences (which leave the cache alone) and the
// JSON form of the view.

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/tests/engine_test_support.hpp"
#include "engine/risk/book_risk_view.hpp"

namespace vostrel::risk {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBook =
    "|EQUITY|1000|CAPS|RISK1|SNAP_TIME|1700000000|POSITIONS|COUNT|1|REC|SYMBOL|EURUSD|TYPE|BUY|LOTS|0.1|TICKET|11|"
    "VOL|0.1|LIQ|1.1|QTIME|1700000000|SL|1.09|RSTAT|OK|RISK|12.5|BASE|EUR|PCCY|USD|CALC|FOREX";

// A terminal on its own thread: polls as `account` from `chart` and answers
// every command with what `answer` makes of (id, wire).
class Terminal {
public:
    using Answer = std::function<std::string(const std::string& id, const std::string& wire)>;

    Terminal(engine::Engine& engine, std::string account, std::string chart, Answer answer)
        : thread_([&engine, account, chart, answer, this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  auto line = engine::next_command(engine, account, "3.10", chart, "MT5");
                  polled_ = true;
                  if (!line) {
                      std::this_thread::sleep_for(1ms);
                      continue;
                  }
                  const auto bar = line->find('|');
                  const std::string wire = line->substr(bar + 1);
                  {
                      std::lock_guard lock(mutex_);
                      wires_.push_back(wire);
                  }
                  engine::accept_reply(engine, answer(line->substr(1, bar - 1), wire));
              }
          }) {
        // Online, bound and listed before the first request.
        while (!polled_) std::this_thread::sleep_for(1ms);
    }

    std::vector<std::string> wires() const {
        std::lock_guard lock(mutex_);
        return wires_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> wires_;
    std::atomic<bool> polled_ = false;
    std::jthread thread_;
};

Terminal::Answer snapshot_of(std::string account) {
    return [account](const std::string& id, const std::string& wire) {
        const std::string symbol = wire.substr(wire.find('|') + 1);
        return "OK|SNAPSHOT|REQ_ID|" + id + "|ACCOUNT|" + account + "|SYMBOL|" + symbol + std::string(kBook);
    };
}

class BookRiskViewTest : public engine::testing::EngineTest {
protected:
    void SetUp() override { start(); }

    BookRiskView must_value(const std::optional<std::string>& symbol = std::nullopt) {
        auto view = book_risk(engine(), symbol);
        EXPECT_TRUE(view.has_value()) << view.error().message;
        return view.value_or(BookRiskView{});
    }

    // Moves both clocks; the terminal's next poll keeps it online.
    void later(std::chrono::milliseconds by) {
        advance(by);
        while (!engine::ea_online(engine())) std::this_thread::sleep_for(1ms);
    }
};

TEST_F(BookRiskViewTest, AValuationIsReusedForTenSecondsWithTheCurrentLimits) {
    Terminal terminal(engine(), "1001", "EURUSD-H1", snapshot_of("1001"));
    const BookRiskView first = must_value();
    EXPECT_EQ(first.age_ms, 0u);
    EXPECT_EQ(first.book.account, "1001");
    EXPECT_EQ(first.book.total_known, 12.5);
    EXPECT_EQ(first.book.measured_at_ms, engine::testing::kStartMs);

    later(3'000ms);
    engine().risk_limits.lock()->max_open_risk_pct = 2.5;
    const BookRiskView reused = must_value("GBPUSD");
    EXPECT_EQ(reused.book, first.book);
    EXPECT_EQ(reused.age_ms, 3'000u);
    EXPECT_EQ(reused.max_open_risk_pct, 2.5);
    EXPECT_EQ(terminal.wires().size(), 1u);

    later(7'000ms);
    const BookRiskView fresh = must_value();
    EXPECT_EQ(fresh.age_ms, 0u);
    EXPECT_EQ(fresh.book.measured_at_ms, engine::testing::kStartMs + 10'000);
    EXPECT_EQ(terminal.wires().size(), 2u);
}

TEST_F(BookRiskViewTest, AnEntryStoredAheadOfNowIsReusedWithAgeZero) {
    Terminal terminal(engine(), "1001", "EURUSD-H1", snapshot_of("1001"));
    const BookRiskView first = must_value();
    engine().book_risk_cache.lock()->value().at += 5s;
    const BookRiskView reused = must_value();
    EXPECT_EQ(reused.book, first.book);
    EXPECT_EQ(reused.age_ms, 0u);
    EXPECT_EQ(terminal.wires().size(), 1u);
}

TEST_F(BookRiskViewTest, AnotherAccountIsNeverServedTheOldValuation) {
    {
        Terminal terminal(engine(), "1001", "EURUSD-H1", snapshot_of("1001"));
        must_value();
    }
    engine::set_heartbeat_account(engine(), "2002");
    Terminal terminal(engine(), "2002", "EURUSD-H1", snapshot_of("2002"));
    EXPECT_EQ(must_value().book.account, "2002");
    EXPECT_EQ(terminal.wires().size(), 1u);
}

TEST_F(BookRiskViewTest, TheSnapshotIsForTheGivenSymbolElseTheChartsElseAll) {
    struct Row {
        std::string chart;
        std::optional<std::string> symbol;
        std::string wire;
    };
    const std::vector<Row> rows{
        {"EURUSD-H1", " gbpusd ", "SNAPSHOT|gbpusd"},
        {"EURUSD-H1", "   ", "SNAPSHOT|EURUSD"},
        {"XAUUSD.m-M5", std::nullopt, "SNAPSHOT|XAUUSD.m"},
        {"nochart", std::nullopt, "SNAPSHOT|*"},
    };
    for (const auto& row : rows) {
        engine().ea_instance_map.lock()->clear();
        *engine().book_risk_cache.lock() = std::nullopt;
        Terminal terminal(engine(), "1001", row.chart, snapshot_of("1001"));
        must_value(row.symbol);
        EXPECT_EQ(terminal.wires(), std::vector<std::string>{row.wire}) << row.chart;
    }
}

TEST_F(BookRiskViewTest, FailuresSaySoAndLeaveTheCacheAsItWas) {
    BookRisk old_book;
    old_book.account = "1001";
    old_book.equity = 5;
    const engine::BookRiskCache stale{engine().monotonic_now() - 60s, old_book};
    *engine().book_risk_cache.lock() = stale;
    EXPECT_EQ(book_risk(engine(), std::nullopt).error().message, "EA is offline");

    struct Row {
        std::string reply_tail;  // after "|REQ_ID|{id}"
        std::string head;
        std::string sentence;
    };
    const std::vector<Row> rows{
        {"", "ERR|X", "the terminal refused the snapshot: X"},
        {"", "ERR|NO_QUOTE|market closed", "the terminal refused the snapshot: NO_QUOTE market closed"},
        {"|ACCOUNT|1001|SYMBOL|EURUSD", "OK|SNAPSHOT", "incomplete snapshot from the terminal"},
        {"|ACCOUNT|1001|SYMBOL|EURUSD|EQUITY|1000", "OK|QUOTE", "incomplete snapshot from the terminal"},
    };
    for (const auto& row : rows) {
        Terminal terminal(engine(), "1001", "EURUSD-H1", [&row](const std::string& id, const std::string&) {
            return row.head + "|REQ_ID|" + id + row.reply_tail;
        });
        auto view = book_risk(engine(), std::nullopt);
        ASSERT_FALSE(view.has_value()) << row.head;
        EXPECT_EQ(view.error().message, row.sentence);
        EXPECT_EQ(engine().book_risk_cache.lock()->value().book, stale.book);
    }
}

TEST(BookRiskJson, WritesEveryMemberInOrderWithNullForTheUnknown) {
    BookRisk book;
    book.account = "1001";
    book.equity = 1000.0;
    book.capability = true;
    book.complete = false;
    book.incomplete = "a row was cut";
    book.measured_at_ms = 7;
    book.positions = {
        PositionRisk{11, "EURUSD", "BUY", bridge::Side::Buy, 0.25, 12.5, std::nullopt,
                     attribution::Mapped{"EUR", "USD"}, "EUR", "USD"},
        PositionRisk{std::nullopt, "US30", "ODD", std::nullopt, std::nullopt, std::nullopt, "has no stop",
                     attribution::Outside{"an index"}, std::nullopt, std::nullopt},
    };
    book.total_known = 12.5;
    book.long_risk = {{"EUR", 12.5}};
    book.short_risk = {{"USD", 12.5}};
    book.buckets = {RiskBucket{"EUR", "long", 12.5, std::numeric_limits<double>::quiet_NaN()}};
    book.unknown = {UnmeasuredItem{std::nullopt, "US30", "has no stop"}};
    book.outside = {AttributionItem{std::nullopt, "US30", "an index", std::nullopt}};
    book.pending = {PendingOrderItem{12, "EURUSD", "BUYLIMIT"}};
    const BookRiskView view{book, 1.5, 0.0, 3000};

    EXPECT_EQ(book_risk_view_json(view).dump(),
              R"({"account":"1001","equity":1000.0,"capability":true,"complete":false,"incomplete":"a row was cut",)"
              R"("snap_time":null,"measured_at_ms":7,"positions":[)"
              R"({"ticket":11,"symbol":"EURUSD","kind":"BUY","side":"BUY","volume":0.25,"risk":12.5,"unmeasured":null,)"
              R"("attribution":{"kind":"mapped","base":"EUR","quote":"USD"},"long":"EUR","short":"USD"},)"
              R"({"ticket":null,"symbol":"US30","kind":"ODD","side":null,"volume":null,"risk":null,)"
              R"("unmeasured":"has no stop","attribution":{"kind":"outside","reason":"an index"},"long":null,)"
              R"("short":null}],"total_known":12.5,"total_pct":null,"long":{"EUR":12.5},"short":{"USD":12.5},)"
              R"("buckets":[{"currency":"EUR","direction":"long","amount":12.5,"pct":null}],)"
              R"("unknown":[{"ticket":null,"symbol":"US30","reason":"has no stop"}],)"
              R"("outside":[{"ticket":null,"symbol":"US30","reason":"an index","risk":null}],"unmapped":[],)"
              R"("pending":[{"ticket":12,"symbol":"EURUSD","kind":"BUYLIMIT"}],)"
              R"("max_open_risk_pct":1.5,"max_currency_risk_pct":0.0,"age_ms":3000})");
    EXPECT_EQ(book_risk_json(book).size(), 17u);
    book.positions[1].attribution = attribution::Unknown{"no currencies"};
    EXPECT_EQ(book_risk_json(book)["positions"][1]["attribution"].dump(),
              R"({"kind":"unknown","reason":"no currencies"})");
}

}  // namespace
}  // namespace vostrel::risk
