#pragma once
// A fresh, fully upgraded "history.db" in a temporary folder for the
// intent and approach tests, with small helpers to seed and read rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "agents/history/history_store.hpp"
#include "agents/history/open_history.hpp"
#include "core/tests/temp_folder.hpp"

namespace vostrel::intents::testing {

inline constexpr std::int64_t kNowMs = 1'700'000'000'000;

class HistoryDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = history::open_history_db(folder_.path() / "history.db", kNowMs);
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        store_ = history::make_history_store(std::move(*opened));
    }

    // The connection for one statement or one call; the lock ends with the expression.
    history::HistoryStore::Guard db() { return store_->lock(); }

    void exec(std::string_view script) {
        auto ran = db()->exec(script);
        ASSERT_TRUE(ran.has_value()) << ran.error().message;
    }

    std::int64_t count(std::string_view table) {
        auto read = db()->query_one("SELECT COUNT(*) FROM " + std::string(table),
                                   [](const sql::Row& row) { return row.int64(0); });
        EXPECT_TRUE(read.has_value());
        return read && *read ? **read : -1;
    }

    vostrel::testing::TempFolder folder_;
    history::SharedHistoryStore store_;
};

}  // namespace vostrel::intents::testing
