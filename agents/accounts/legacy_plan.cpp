#include "agents/accounts/legacy_plan.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "agents/accounts/trading_account.hpp"
#include "core/time.hpp"
#include "engine/bridge/refusal.hpp"

namespace vostrel::accounts {
namespace {

using Json = json::OrderedValue;

struct EarlierTrade {
    std::int64_t id = 0;
    std::int64_t ticket = 0;
    std::string symbol;
    std::int64_t close_ms = 0;
    double net = 0.0;
    std::string day;
};

struct Evidence {
    std::int64_t account_id = 0;
    bool fields_match = false;
    std::string detail;
};

struct EarlierDay {
    std::int64_t id = 0;
    std::string login;
    std::string day;
};

Result<TradingAccount> plan_target(sql::Connection& db, std::int64_t account_id) {
    auto target = trading_account_from_row(db, account_id);
    if (!target) return std::unexpected(target.error());
    if (!*target) return fail("no such trading account");
    if (account_id == kLegacyAccountId) return fail("choose the account these trades belong to");
    if ((*target)->archived_ms) return fail("that account is archived: restore it first");
    if ((*target)->platform != "MT4" && (*target)->platform != "MT5") {
        return fail("that account's platform isn't known, so its tickets can't be matched");
    }
    return std::move(**target);
}

Result<std::vector<EarlierTrade>> earlier_trades(sql::Connection& db) {
    std::vector<EarlierTrade> trades;
    auto read = db.query_all(
        "SELECT id, ext_id, symbol, close_ms, profit + swap + commission FROM closed_trades "
        "WHERE account_id = ?1 AND status = 'active' ORDER BY close_ms, id",
        [&trades](const sql::Row& row) -> Result<void> {
            auto day = time::utc_day_key(row.int64(3));
            if (!day) return std::unexpected(day.error());
            trades.push_back({row.int64(0), row.int64(1), row.text(2), row.int64(3), row.real(4), std::move(*day)});
            return {};
        },
        kLegacyAccountId);
    if (!read) return std::unexpected(read.error());
    return trades;
}

Result<std::map<std::int64_t, std::vector<Evidence>>> evidence_by_trade(sql::Connection& db) {
    std::map<std::int64_t, std::vector<Evidence>> evidence;
    auto read = db.query_all("SELECT trade_id, account_id, fields_match, detail FROM legacy_evidence",
                             [&evidence](const sql::Row& row) {
                                 evidence[row.int64(0)].push_back({row.int64(1), row.int64(2) == 1, row.text(3)});
                             });
    if (!read) return std::unexpected(read.error());
    return evidence;
}

Result<std::set<std::int64_t>> taken_tickets(sql::Connection& db, std::int64_t account_id, std::string_view kind) {
    std::set<std::int64_t> tickets;
    auto read = db.query_all("SELECT ext_id FROM closed_trades WHERE account_id = ?1 AND ext_kind = ?2",
                             [&tickets](const sql::Row& row) { tickets.insert(row.int64(0)); }, account_id, kind);
    if (!read) return std::unexpected(read.error());
    return tickets;
}

Result<std::string> reporter_label(sql::Connection& db, std::int64_t account_id) {
    auto account = trading_account_from_row(db, account_id);
    if (!account) return std::unexpected(account.error());
    if (!*account) return fmt::format("account {}", account_id);
    return account_display_label(**account);
}

// Why the trade stays out, nothing when it moves; a trade left out
// silently gives an empty reason.
Result<std::optional<std::string>> trade_verdict(sql::Connection& db, const EarlierTrade& trade,
                                                 const std::vector<Evidence>& evidence, std::int64_t target,
                                                 MappingMode mode, const std::set<std::int64_t>& taken) {
    const Evidence* own = nullptr;
    const Evidence* other = nullptr;
    for (const auto& row : evidence) {
        if (row.account_id == target) {
            if (!own) own = &row;
        } else if (!other && (row.fields_match || row.detail.starts_with("conflict"))) {
            other = &row;
        }
    }
    if (mode == MappingMode::confirmed && !own) return std::optional<std::string>(std::string());
    if (other) {
        auto label = reporter_label(db, other->account_id);
        if (!label) return std::unexpected(label.error());
        return std::optional(fmt::format("{}'s MetaTrader reported this trade", *label));
    }
    if (own && !own->fields_match) {
        return std::optional(fmt::format("this account's MetaTrader reports ticket #{} differently ({})", trade.ticket,
                                         own->detail));
    }
    if (taken.contains(trade.ticket)) {
        return std::optional(fmt::format("this account already has a trade with ticket #{}", trade.ticket));
    }
    return std::optional<std::string>();
}

Result<void> plan_trades(sql::Connection& db, LegacyMappingPlan& plan, const std::vector<EarlierTrade>& trades) {
    auto evidence = evidence_by_trade(db);
    if (!evidence) return std::unexpected(evidence.error());
    auto taken = taken_tickets(db, plan.account_id, plan.ext_kind);
    if (!taken) return std::unexpected(taken.error());
    static const std::vector<Evidence> none;
    double net = 0.0;
    for (const auto& trade : trades) {
        const auto found = evidence->find(trade.id);
        auto verdict = trade_verdict(db, trade, found == evidence->end() ? none : found->second, plan.account_id,
                                     plan.mode, *taken);
        if (!verdict) return std::unexpected(verdict.error());
        if (!*verdict) {
            plan.trade_ids.push_back(trade.id);
            net += trade.net;
            if (!plan.first_close_ms) plan.first_close_ms = trade.close_ms;
            plan.last_close_ms = trade.close_ms;
        } else if (!(*verdict)->empty()) {
            plan.skipped.push_back({trade.id, trade.ticket, trade.symbol, trade.close_ms, std::move(**verdict)});
        }
    }
    plan.net = std::round(net * 100.0) / 100.0;
    return {};
}

Result<std::vector<EarlierDay>> earlier_days(sql::Connection& db) {
    std::vector<EarlierDay> days;
    auto read = db.query_all("SELECT id, legacy_login, day FROM trading_days WHERE account_id = ?1 ORDER BY day, id",
                             [&days](const sql::Row& row) {
                                 days.push_back({row.int64(0), row.text(1), row.text(2)});
                             },
                             kLegacyAccountId);
    if (!read) return std::unexpected(read.error());
    return days;
}

Result<void> plan_days(sql::Connection& db, LegacyMappingPlan& plan, const TradingAccount& target,
                       const std::vector<EarlierTrade>& trades) {
    auto days = earlier_days(db);
    if (!days) return std::unexpected(days.error());
    std::map<std::string, int> records_per_day;
    for (const auto& day : *days) ++records_per_day[day.day];
    const std::set<std::int64_t> moving(plan.trade_ids.begin(), plan.trade_ids.end());
    for (const auto& day : *days) {
        int of_day = 0;
        int moved = 0;
        for (const auto& trade : trades) {
            if (trade.day != day.day) continue;
            ++of_day;
            if (moving.contains(trade.id)) ++moved;
        }
        std::string stays;
        if (of_day > 0) {
            if (moved == 0) {
                stays = "its trades aren't part of this assignment";
            } else if (moved < of_day) {
                stays = "other earlier trades of that day stay unassigned";
            }
        } else if (target.login.empty() || day.login != target.login) {
            stays = "no trades that day to tell which account it was";
        }
        if (stays.empty() && records_per_day[day.day] > 1) stays = "that day was saved under more than one login";
        if (stays.empty()) {
            auto held = db.query_one("SELECT 1 FROM trading_days WHERE account_id = ?1 AND day = ?2",
                                     [](const sql::Row& row) { return row.int64(0); }, plan.account_id, day.day);
            if (!held) return std::unexpected(held.error());
            if (*held) stays = "the account already has a record of that day";
        }
        if (stays.empty()) {
            plan.days_move.push_back({day.id, day.day});
        } else {
            plan.days_stay.push_back({day.day, day.login, std::move(stays)});
        }
    }
    return {};
}

Result<void> plan_live_rows(sql::Connection& db, LegacyMappingPlan& plan, const std::vector<EarlierTrade>& trades) {
    std::set<std::int64_t> tickets;
    const std::set<std::int64_t> moving(plan.trade_ids.begin(), plan.trade_ids.end());
    for (const auto& trade : trades) {
        if (moving.contains(trade.id)) tickets.insert(trade.ticket);
    }
    for (const std::string_view table : kLiveTicketTables) {
        const bool with_result = table == "proposals";
        const std::string sql = fmt::format("SELECT rowid, ticket{} FROM {} WHERE account_id = ?1 ORDER BY rowid",
                                            with_result ? ", result" : "", table);
        auto read = db.query_all(
            sql,
            [&](const sql::Row& row) {
                std::optional<std::int64_t> ticket = row.int64(1);
                if (*ticket == 0) {
                    ticket = with_result ? ticket_from_result_text(row.optional_text(2).value_or("")) : std::nullopt;
                }
                if (ticket && tickets.contains(*ticket)) plan.live_rows.push_back({table, row.int64(0)});
            },
            kLegacyAccountId);
        if (!read) return std::unexpected(read.error());
    }
    return {};
}

}  // namespace

std::optional<MappingMode> parse_mapping_mode(std::string_view word) {
    if (word == "confirmed") return MappingMode::confirmed;
    if (word == "remaining") return MappingMode::remaining;
    return std::nullopt;
}

std::string_view mapping_mode_word(MappingMode mode) {
    return mode == MappingMode::confirmed ? "confirmed" : "remaining";
}

std::string_view ext_kind_for_platform(std::string_view platform) {
    return bridge::platform_text(platform) == "MT5" ? "mt5_close" : "mt4_ticket";
}

std::optional<std::int64_t> ticket_from_result_text(std::string_view text) {
    constexpr std::string_view prefix = "ticket #";
    if (!text.starts_with(prefix)) return std::nullopt;
    text.remove_prefix(prefix.size());
    // from_chars would also take a sign: the digits must come first.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::int64_t ticket = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), ticket).ec != std::errc{}) return std::nullopt;
    return ticket;
}

Result<LegacyMappingPlan> build_legacy_plan(sql::Connection& db, std::int64_t account_id, MappingMode mode) {
    auto target = plan_target(db, account_id);
    if (!target) return std::unexpected(target.error());
    LegacyMappingPlan plan;
    plan.account_id = account_id;
    plan.label = account_display_label(*target);
    plan.mode = mode;
    plan.ext_kind = std::string(ext_kind_for_platform(target->platform));
    auto trades = earlier_trades(db);
    if (!trades) return std::unexpected(trades.error());
    if (auto planned = plan_trades(db, plan, *trades); !planned) return std::unexpected(planned.error());
    if (auto planned = plan_days(db, plan, *target, *trades); !planned) return std::unexpected(planned.error());
    if (auto planned = plan_live_rows(db, plan, *trades); !planned) return std::unexpected(planned.error());
    return plan;
}

json::OrderedValue legacy_plan_json(const LegacyMappingPlan& plan) {
    Json out = Json::object();
    out["account_id"] = plan.account_id;
    out["label"] = plan.label;
    out["mode"] = mapping_mode_word(plan.mode);
    out["ext_kind"] = plan.ext_kind;
    out["trades"] = plan.trade_ids.size();
    out["net"] = plan.net;
    out["first_close_ms"] = plan.first_close_ms ? Json(*plan.first_close_ms) : Json();
    out["last_close_ms"] = plan.last_close_ms ? Json(*plan.last_close_ms) : Json();
    Json skipped = Json::array();
    for (const auto& trade : plan.skipped) {
        Json entry = Json::object();
        entry["trade_id"] = trade.trade_id;
        entry["ticket"] = trade.ticket;
        entry["symbol"] = trade.symbol;
        entry["close_ms"] = trade.close_ms;
        entry["reason"] = trade.reason;
        skipped.push_back(std::move(entry));
    }
    out["skipped"] = std::move(skipped);
    Json moving_days = Json::array();
    for (const auto& day : plan.days_move) moving_days.push_back(day.day);
    out["days_move"] = std::move(moving_days);
    Json staying = Json::array();
    for (const auto& day : plan.days_stay) {
        Json entry = Json::object();
        entry["day"] = day.day;
        entry["login"] = day.login;
        entry["reason"] = day.reason;
        staying.push_back(std::move(entry));
    }
    out["days_stay"] = std::move(staying);
    out["live_rows"] = plan.live_rows.size();
    return out;
}

Result<json::OrderedValue> legacy_mapping_plan(history::HistoryStore& store, std::int64_t account_id,
                                               MappingMode mode) {
    auto db = history::lock_history_db(store);
    auto plan = build_legacy_plan(*db, account_id, mode);
    if (!plan) return std::unexpected(plan.error());
    return legacy_plan_json(*plan);
}

}  // namespace vostrel::accounts

namespace vostrel::json {

ReadResult<accounts::MappingMode> Codec<accounts::MappingMode>::read(TextReader& reader) {
    auto value = reader.read_value<Value>();
    if (!value) return std::unexpected(std::move(value.error()));
    return from_value(*value);
}

ReadResult<accounts::MappingMode> Codec<accounts::MappingMode>::from_value(const Value& value) {
    if (!value.is_string()) return read_failure(message::invalid_type(found::of(value), "enum MappingMode"));
    const auto& word = value.get_ref<const std::string&>();
    const auto mode = accounts::parse_mapping_mode(word);
    if (!mode) return read_failure(message::unknown_variant(word, {"confirmed", "remaining"}));
    return *mode;
}

void Codec<accounts::MappingMode>::write(Writer& writer, const accounts::MappingMode& mode) {
    write_tree(writer, to_value(mode));
}

}  // namespace vostrel::json
