#pragma once
// A fresh, fully upgraded "history.db" in a temporary folder, with one-line
// helpers to run a script and read a single value.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "agents/history/history_store.hpp"
#include "agents/history/open_history.hpp"
#include "core/tests/temp_folder.hpp"

namespace vostrel::history::testing {

inline constexpr std::int64_t kNowMs = 1'700'000'000'000;

class HistoryDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = open_history_db(folder_.path() / "history.db", kNowMs);
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        store_ = make_history_store(std::move(*opened));
    }

    // The connection for one statement or one call; the lock ends with the expression.
    HistoryStore::Guard db() { return store_->lock(); }

    void exec(std::string_view script) {
        auto ran = db()->exec(script);
        ASSERT_TRUE(ran.has_value()) << ran.error().message << "\n" << script;
    }

    std::int64_t scalar(std::string_view sql) {
        auto read = db()->query_one(sql, [](const sql::Row& row) { return row.int64(0); });
        EXPECT_TRUE(read.has_value()) << sql;
        return read && *read ? **read : -1;
    }

    std::string text(std::string_view sql) {
        auto read = db()->query_one(sql, [](const sql::Row& row) { return row.text(0); });
        EXPECT_TRUE(read.has_value()) << sql;
        return read && *read ? **read : "<none>";
    }

    std::int64_t count(std::string_view table) { return scalar("SELECT COUNT(*) FROM " + std::string(table)); }

    vostrel::testing::TempFolder folder_;
    SharedHistoryStore store_;
};

}  // namespace vostrel::history::testing
