#include "agents/history/log_sink.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agents/history/rows.hpp"

namespace vostrel::history {
namespace {

constexpr std::string_view kAppLogSchema =
    "CREATE TABLE app_log (id INTEGER PRIMARY KEY AUTOINCREMENT, at_ms INTEGER NOT NULL, level TEXT NOT NULL, "
    "source TEXT NOT NULL, message TEXT NOT NULL);";

SharedHistoryStore store_with(std::string_view schema) {
    auto db = sql::Connection::open(":memory:");
    if (!db || !db->exec(schema)) throw std::runtime_error("test database");
    return make_history_store(std::move(*db));
}

log::AppLogEntry entry(std::string message) {
    return {.id = 0, .at_ms = 1700000000000, .level = "error", .source = "Orders", .message = std::move(message)};
}

std::int64_t count(HistoryStore& store, const std::string& sql) {
    auto db = lock_history_db(store);
    return query_i64(*db, sql).value();
}

// Rows first..last, as the sink would have stored them.
void fill_rows(HistoryStore& store, std::int64_t first, std::int64_t last) {
    auto db = lock_history_db(store);
    ASSERT_TRUE(db->execute(
        "WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
        "INSERT INTO app_log (id, at_ms, level, source, message) SELECT i, 0, 'warn', 'App', 'old' FROM n",
        first, last));
}

TEST(HistoryLogSink, PrunesByIdAtEveryFiveHundredthRow) {
    const auto store = store_with(kAppLogSchema);
    fill_rows(*store, 1, 499);
    EXPECT_EQ(store_app_log_entry(*store, entry("500th")), 500);  // bound -9,500: nothing goes
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM app_log"), 500);

    fill_rows(*store, 501, 10499);
    EXPECT_EQ(store_app_log_entry(*store, entry("10500th")), 10500);
    EXPECT_EQ(count(*store, "SELECT MIN(id) FROM app_log"), 501);
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM app_log"), 10000);
    for (int i = 0; i < 499; ++i) store_app_log_entry(*store, entry("more"));
    EXPECT_EQ(count(*store, "SELECT MIN(id) FROM app_log"), 501);
    EXPECT_EQ(count(*store, "SELECT MAX(id) FROM app_log"), 10999);
}

TEST(HistoryLogSink, ContinuesIdsAfterTheTableWasEmptied) {
    const auto store = store_with(kAppLogSchema);
    store_app_log_entry(*store, entry("a"));
    store_app_log_entry(*store, entry("b"));
    {
        auto db = lock_history_db(*store);
        ASSERT_TRUE(db->exec("DELETE FROM app_log;"));
    }
    EXPECT_EQ(store_app_log_entry(*store, entry("c")), 3);
}

class Emitted {
public:
    LogEventEmitter emitter() {
        return [this](const nlohmann::ordered_json& payload) {
            std::lock_guard lock(mutex_);
            payloads_.push_back(payload);
        };
    }
    std::vector<nlohmann::ordered_json> payloads() const {
        std::lock_guard lock(mutex_);
        return payloads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::ordered_json> payloads_;
};

TEST(HistoryLogSink, StoresAndEmitsEveryEntryInOrderFromItsThread) {
    const auto store = store_with(kAppLogSchema);
    Emitted emitted;
    auto [sender, receiver] = log::make_in_app_log_channel();
    {
        const LogSinkThread sink(std::move(receiver), store, emitted.emitter());
        for (int i = 1; i <= 50; ++i) sender.send(entry("entry " + std::to_string(i)));
    }  // stopping stores what is still queued
    const auto payloads = emitted.payloads();
    ASSERT_EQ(payloads.size(), 50u);
    EXPECT_EQ(payloads.front().dump(),
              R"({"id":1,"at_ms":1700000000000,"level":"error","source":"Orders","message":"entry 1"})");
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(payloads[i]["id"], static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(payloads[i]["message"], "entry " + std::to_string(i + 1));
    }
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM app_log WHERE message LIKE 'entry %'"), 50);
}

TEST(HistoryLogSink, EmitsAnEntryItCouldNotStoreWithIdZero) {
    const auto store = store_with("CREATE TABLE other (x);");
    Emitted emitted;
    auto [sender, receiver] = log::make_in_app_log_channel();
    sender.send(entry("lost row"));
    std::stop_source stop;
    stop.request_stop();
    run_log_sink(receiver, *store, emitted.emitter(), stop.get_token());
    const auto payloads = emitted.payloads();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0]["id"], 0);
    EXPECT_EQ(payloads[0]["message"], "lost row");
}

}  // namespace
}  // namespace vostrel::history
