#pragma once
// What the engine's tests share: a private folder, the log as records, and
// an engine on a fresh "trading.db" whose clocks only move when told.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.hpp"
#include "core/log.hpp"
#include "engine/core/command_rows.hpp"
#include "core/tests/log_capture.hpp"
#include "core/tests/temp_folder.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/replies.hpp"
#include "engine/core/trading_db.hpp"

namespace vostrel::engine::testing {

using TempFolder = vostrel::testing::TempFolder;

class CapturedLog : public vostrel::testing::CaptureSink {
public:
    // Records at `level` on `target` whose message contains `part`.
    std::vector<std::string> find(log::Level level, std::string_view target, std::string_view part = {}) const {
        std::vector<std::string> found;
        for (const auto& record : records()) {
            if (record.level == level && record.target == target &&
                record.message.find(part) != std::string::npos) {
                found.push_back(record.message);
            }
        }
        return found;
    }

    std::size_t count() const { return records().size(); }
};

// Installs a capturing sink for the life of the object.
class LogCapture {
public:
    LogCapture() : log_(std::make_shared<CapturedLog>()), previous_(log::install_sink(log_)) {}
    ~LogCapture() { log::install_sink(previous_); }
    CapturedLog& operator*() const { return *log_; }
    CapturedLog* operator->() const { return log_.get(); }

private:
    std::shared_ptr<CapturedLog> log_;
    std::shared_ptr<log::Sink> previous_;
};

inline constexpr std::int64_t kStartMs = 1'700'000'000'000;

class EngineTest : public ::testing::Test {
protected:
    std::filesystem::path db_path() const { return folder_.path() / "trading.db"; }

    // A connection to the engine's file, upgraded, for seeding rows before start.
    sql::Connection open_db() {
        auto db = open_trading_db_file(db_path());
        if (!db) throw std::runtime_error(db.error().message);
        return std::move(*db);
    }

    Engine& start(std::optional<sql::Connection> db = std::nullopt) {
        EngineClocks clocks{wall_, monotonic_, std::chrono::milliseconds(2)};
        engine_ = make_engine(EngineTimeouts{}, db ? std::move(*db) : open_db(), risk::RiskLimits{},
                              std::move(clocks));
        return *engine_;
    }

    Engine& engine() { return *engine_; }

    void advance(std::chrono::milliseconds by) {
        monotonic_->advance(by);
        wall_->advance(by);
    }

    std::optional<CommandRow> row(const std::string& id) {
        auto db = engine_->trading_db.lock();
        auto read = command_by_id(*db, id);
        EXPECT_TRUE(read.has_value());
        return read ? *read : std::nullopt;
    }

    // Runs statements on the engine's own connection (to arm triggers and the like).
    void exec(std::string_view script) {
        auto db = engine_->trading_db.lock();
        auto ran = db->exec(script);
        ASSERT_TRUE(ran.has_value()) << ran.error().message;
    }

    // A row of `commands` as an earlier submission would have left it.
    struct SeededCommand {
        std::string id;
        std::string wire;
        std::string state = "placed";
        std::int64_t created_at = kStartMs;
        std::optional<std::int64_t> completed_at{};
        std::optional<std::string> ack{};
        std::optional<std::int64_t> ticket{};
        std::optional<double> remaining_lots{};
        std::int64_t placed_misses = 0;
        std::optional<std::string> in_flight_est{};
        std::int64_t stop_repair = 0;
        std::optional<std::int64_t> reviewed_at{};
        std::string source = "desk";
    };
    void seed_row(const SeededCommand& c) {
        auto db = engine_->trading_db.lock();
        auto inserted = db->execute(
            "INSERT INTO commands (id, source, wire, state, created_at, completed_at, ack, ticket, remaining_lots, "
            "placed_misses, in_flight_est, stop_repair, reviewed_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
            c.id, c.source, c.wire, c.state, c.created_at, c.completed_at, c.ack, c.ticket, c.remaining_lots,
            c.placed_misses, c.in_flight_est, c.stop_repair, c.reviewed_at);
        ASSERT_TRUE(inserted.has_value()) << inserted.error().message;
    }

    // A poll of the Expert Advisor of `account`.
    std::optional<std::string> poll(std::string_view account = "1001", std::string_view chart = "EURUSD-H1") {
        return next_command(*engine_, account, "3.10", chart, "mt5");
    }

    TempFolder folder_;
    LogCapture log_;
    std::shared_ptr<time::ManualWallClock> wall_ = std::make_shared<time::ManualWallClock>(kStartMs);
    std::shared_ptr<time::ManualMonotonicClock> monotonic_ =
        std::make_shared<time::ManualMonotonicClock>(time::MonotonicClock::time_point(std::chrono::hours(1000)));
    std::shared_ptr<Engine> engine_;
};

// A terminal running the Expert Advisor on another thread: it polls, and
// answers each command line with what `answer` gives for (id, wire), if anything.
class FakeEa {
public:
    using Answer = std::function<std::optional<std::string>(const std::string& id, const std::string& wire)>;

    FakeEa(Engine& engine, std::string account, Answer answer, std::string chart = "EURUSD-H1")
        : thread_([&engine, account = std::move(account), answer = std::move(answer),
                   chart = std::move(chart)](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  auto line = next_command(engine, account, "3.10", chart, "MT5");
                  if (!line) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      continue;
                  }
                  const auto bar = line->find('|');
                  const std::string id = line->substr(1, bar - 1);
                  if (auto reply = answer(id, line->substr(bar + 1))) accept_reply(engine, *reply);
              }
          }) {}

private:
    std::jthread thread_;
};

}  // namespace vostrel::engine::testing
