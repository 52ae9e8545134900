#include "engine/monitor/stop_notices.hpp"

#include <algorithm>
#include <chrono>
#include <set>

#include <fmt/format.h>

#include "core/log.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/trading_db.hpp"
#include "engine/monitor/positions_summary.hpp"
#include "engine/monitor/protection_check.hpp"
#include "engine/monitor/risk_event.hpp"
#include "engine/monitor/stop_checks.hpp"

namespace vostrel::engine {

namespace {

constexpr std::chrono::seconds kNoticeInterval{60};
constexpr std::string_view kOrdersTarget = "orders";

// Claims this run's turn; false while the previous one is under a minute old.
bool claim_turn(Engine& engine) {
    const Instant now = engine.monotonic_now();
    auto checked_at = engine.no_stop_checked_at.lock();
    if (*checked_at > now || now - *checked_at < kNoticeInterval) return false;
    *checked_at = now;
    return true;
}

// Runs `work` in one transaction on the engine's connection.
template <class Work>
Result<void> in_transaction(Engine& engine, Work&& work) {
    auto db = engine.trading_db.lock();
    if (auto began = db->exec("BEGIN IMMEDIATE"); !began) return began;
    auto done = work(*db);
    if (done) done = db->exec("COMMIT");
    if (!done) rollback_left_open(*db);
    return done;
}

void forget_in_table(Engine& engine, const std::string& account, const std::set<std::int64_t>& without_stop) {
    auto forgotten = in_transaction(engine, [&](sql::Connection& db) -> Result<void> {
        std::vector<std::int64_t> told;
        auto read = db.query_all(
            "SELECT ticket FROM no_stop_told WHERE account = ?1",
            [&](const sql::Row& r) { told.push_back(r.int64(0)); }, account);
        if (!read) return read;
        for (const auto ticket : told) {
            if (without_stop.contains(ticket)) continue;
            auto deleted = db.execute("DELETE FROM no_stop_told WHERE account = ?1 AND ticket = ?2", account, ticket);
            if (!deleted) return deleted;
        }
        return {};
    });
    if (!forgotten) {
        log::warn(kOrdersTarget, "couldn't forget the positions now with a stop or closed ({})",
                  forgotten.error().message);
    }
}

void remember_in_table(Engine& engine, const std::string& account, const std::vector<PositionWithoutStop>& told) {
    const std::int64_t told_at = engine.wall_ms();
    auto saved = in_transaction(engine, [&](sql::Connection& db) -> Result<void> {
        for (const auto& position : told) {
            auto inserted =
                db.execute("INSERT OR IGNORE INTO no_stop_told (account, ticket, told_at) VALUES (?1, ?2, ?3)", account,
                           position.ticket, told_at);
            if (!inserted) return inserted;
        }
        return {};
    });
    if (!saved) {
        log::warn(kOrdersTarget,
                  "couldn't save that positions without a stop were reported ({}); they may be reported again "
                  "after a restart",
                  saved.error().message);
    }
}

}  // namespace

std::vector<PositionWithoutStop> positions_without_stop(const std::vector<bridge::ReplyFields>& rows) {
    std::vector<PositionWithoutStop> found;
    for (const auto& row : rows) {
        if (!is_market_position(row) || has_usable_stop(row)) continue;
        const auto ticket = reply_ticket(row);
        if (!ticket || *ticket < 1) continue;
        const auto symbol = row.find("SYMBOL");
        found.push_back({row.at("TYPE"), *ticket, symbol != row.end() ? symbol->second : std::string()});
    }
    return found;
}

void report_positions_without_stop(Engine& engine) {
    if (!claim_turn(engine)) return;
    auto reply =
        enqueue_and_wait(engine, std::nullopt, bridge::request::Positions{bridge::PositionFilter::Open, {}}, "risk");
    if (!reply) return;
    const auto summary = parse_positions_summary(*reply);
    if (!summary) return;
    const std::string& account = summary->account;

    std::set<std::int64_t> checked;
    {
        auto db = engine.trading_db.lock();
        // Unreadable checks count as none: every position is then a candidate.
        if (auto checks = select_protection_checks(*db, account)) {
            for (const auto& check : *checks) checked.insert(check.ticket);
        }
    }
    const auto without_stop = positions_without_stop(summary->rows);
    std::set<std::int64_t> without_stop_tickets;
    for (const auto& position : without_stop) without_stop_tickets.insert(position.ticket);

    std::vector<PositionWithoutStop> fresh;
    {
        auto told = engine.no_stop_reported.lock();
        if (summary->complete) {
            std::erase_if(*told, [&](const auto& pair) {
                return pair.first == account && !without_stop_tickets.contains(pair.second);
            });
        }
        for (const auto& position : without_stop) {
            if (checked.contains(position.ticket)) continue;
            if (told->insert({account, position.ticket}).second) fresh.push_back(position);
        }
    }
    if (summary->complete) forget_in_table(engine, account, without_stop_tickets);
    if (!fresh.empty()) remember_in_table(engine, account, fresh);
    for (const auto& position : fresh) {
        emit_risk_event(engine, "UNPROTECTED_ANY",
                        fmt::format("Ticket #{} {} {} has no stop loss at the broker. Add one with Edit SL/TP "
                                    "(Trade page or MetaTrader), or close it if that isn't meant. The app doesn't "
                                    "change it.",
                                    position.ticket, position.side, position.symbol));
    }
}

}  // namespace vostrel::engine
