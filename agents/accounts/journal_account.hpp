#pragma once
// The first step of every journal sync pass: ask MetaTrader which account
// it is, register that account, record it as the active account and keep
// its reported facts. A login known under another server name waits as a
// pending entry, and the pass stops there until the trader decides.

#include <cstdint>
#include <memory>
#include <string_view>

#include "agents/accounts/trading_account.hpp"
#include "agents/history/history_store.hpp"
#include "agents/tasks/supervisor.hpp"
#include "core/result.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::accounts {

inline constexpr std::string_view kNotConnected = "MetaTrader is not connected";

// From an ACCOUNT reply: the account registered (matched or added) and
// recorded as active, or why the pass can't go on.
Result<TradingAccount> register_reported_account(history::HistoryStore& store, const bridge::Ack& reply,
                                                 std::optional<std::string_view> expected_login,
                                                 std::optional<std::string_view> greeted_platform,
                                                 std::int64_t now_ms);

// The whole step against the engine: the ACCOUNT request goes out with the
// source "journal" and is waited for.
Result<TradingAccount> journal_account_step(engine::Engine& engine, history::HistoryStore& store);

// The "journal" task: every 15 seconds, the first pass at once. A failure is
// logged when it differs from the one before.
tasks::MakeWork make_journal_account_work(std::shared_ptr<engine::Engine> engine, history::SharedHistoryStore store);

}  // namespace vostrel::accounts
