#pragma once
// A fresh, fully upgraded "history.db" in a temporary folder for the
// trading-account tests, with helpers that seed accounts, trades, days and
// evidence in one line each.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "agents/history/tests/history_test_db.hpp"

namespace vostrel::accounts::testing {

using history::testing::kNowMs;

class AccountsDb : public history::testing::HistoryDbTest {
protected:
    void add_account(std::int64_t id, std::string_view platform, std::string_view server, std::string_view login,
                     std::int64_t created_ms = 1000, std::string_view currency = "") {
        exec(fmt::format("INSERT INTO trading_accounts (id, platform, server, login, currency, origin, created_ms) "
                         "VALUES ({}, '{}', '{}', '{}', '{}', 'bridge', {})",
                         id, platform, server, login, currency, created_ms));
    }

    void add_trade(std::int64_t id, std::int64_t account, std::int64_t ticket, std::int64_t close_ms,
                   double profit = 1.0, std::string_view kind = "legacy", std::string_view status = "active") {
        exec(fmt::format(
            "INSERT INTO closed_trades (id, account_id, ext_kind, ext_id, symbol, side, lots, open_price, "
            "close_price, profit, open_ms, close_ms, seen_ms, status) VALUES ({}, {}, '{}', {}, 'EURUSD', 'BUY', "
            "0.1, 1.1, 1.2, {}, {}, {}, 0, '{}')",
            id, account, kind, ticket, profit, close_ms - 60'000, close_ms, status));
    }

    void add_day(std::int64_t id, std::int64_t account, std::string_view day, std::string_view login = "") {
        exec(fmt::format("INSERT INTO trading_days (id, account_id, legacy_login, day, created_ms, updated_ms) "
                         "VALUES ({}, {}, '{}', '{}', 0, 0)",
                         id, account, login, day));
    }

    void add_evidence(std::int64_t trade, std::int64_t account, bool match, std::string_view detail = "") {
        exec(fmt::format("INSERT INTO legacy_evidence (trade_id, account_id, fields_match, detail, seen_ms) "
                         "VALUES ({}, {}, {}, '{}', 0)",
                         trade, account, match ? 1 : 0, detail));
    }
};

}  // namespace vostrel::accounts::testing
