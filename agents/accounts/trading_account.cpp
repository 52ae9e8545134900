#include "agents/accounts/trading_account.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "agents/history/rows.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::accounts {
namespace {

const json::Value* member(const json::Value& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const json::Value& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

std::string select_account_sql(std::string_view tail) {
    return "SELECT " + std::string(kAccountColumns) + " FROM trading_accounts " + std::string(tail);
}

Result<TradingAccount> trading_account_row(const sql::Row& row) {
    TradingAccount account;
    auto id = history::integer_column(row, 0);
    if (!id) return std::unexpected(id.error());
    auto created = history::integer_column(row, 9);
    if (!created) return std::unexpected(created.error());
    auto seen = history::optional_integer_column(row, 10);
    if (!seen) return std::unexpected(seen.error());
    auto archived = history::optional_integer_column(row, 11);
    if (!archived) return std::unexpected(archived.error());
    account.id = *id;
    account.platform = row.text(1);
    account.server = row.text(2);
    account.login = row.text(3);
    account.currency = row.text(4);
    account.broker = row.text(5);
    account.name = row.text(6);
    account.kind = row.text(7);
    account.origin = row.text(8);
    account.created_ms = *created;
    account.last_seen_ms = *seen;
    account.archived_ms = *archived;
    account.currency_note = row.text(12);
    return account;
}

Result<std::optional<TradingAccount>> trading_account_from_row(sql::Connection& db, std::int64_t id) {
    return db.query_one(select_account_sql("WHERE id = ?1"), trading_account_row, id);
}

std::optional<TradingAccount> load_trading_account(history::HistoryStore& store, std::int64_t id) {
    auto db = history::lock_history_db(store);
    auto read = trading_account_from_row(*db, id);
    return read ? *read : std::nullopt;
}

std::vector<TradingAccount> trading_accounts_list(history::HistoryStore& store) {
    auto db = history::lock_history_db(store);
    return select_trading_accounts(*db, "ORDER BY id = 1 DESC, created_ms, id").value_or(std::vector<TradingAccount>{});
}

std::string account_display_label(const TradingAccount& account) {
    const std::string_view name = text::trim(account.name);
    if (!name.empty()) return std::string(name);
    std::string label(text::trim(account.platform + " " + account.login));
    if (!account.server.empty()) label += " \u00b7 " + account.server;
    return label;
}

json::OrderedValue account_json(const TradingAccount& account) {
    json::OrderedValue out = json::OrderedValue::object();
    out["id"] = account.id;
    out["platform"] = account.platform;
    out["server"] = account.server;
    out["login"] = account.login;
    out["currency"] = account.currency;
    out["broker"] = account.broker;
    out["name"] = account.name;
    out["kind"] = account.kind;
    out["origin"] = account.origin;
    out["created_ms"] = account.created_ms;
    out["last_seen_ms"] = account.last_seen_ms ? json::OrderedValue(*account.last_seen_ms) : json::OrderedValue();
    out["archived_ms"] = account.archived_ms ? json::OrderedValue(*account.archived_ms) : json::OrderedValue();
    out["currency_note"] = account.currency_note;
    return out;
}

std::optional<AccountInfo> parse_account_info(std::string_view text) {
    auto parsed = json::parse_json(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    AccountInfo info;
    auto login = text_member(*parsed, "account");
    auto broker = text_member(*parsed, "broker");
    auto server = text_member(*parsed, "server");
    auto currency = text_member(*parsed, "currency");
    if (!login || !broker || !server || !currency) return std::nullopt;
    const auto* seen = member(*parsed, "seen_ms");
    if (!seen || !seen->is_number_integer()) return std::nullopt;
    if (seen->is_number_unsigned() &&
        seen->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    if (const auto* balance = member(*parsed, "balance"); balance && !balance->is_null()) {
        if (!balance->is_number()) return std::nullopt;
        info.balance = balance->get<double>();
    }
    info.account = std::move(*login);
    info.broker = std::move(*broker);
    info.server = std::move(*server);
    info.currency = std::move(*currency);
    info.seen_ms = seen->get<std::int64_t>();
    return info;
}

std::string account_info_text(const AccountInfo& info) {
    json::OrderedValue out = json::OrderedValue::object();
    out["account"] = info.account;
    out["broker"] = info.broker;
    out["server"] = info.server;
    out["currency"] = info.currency;
    out["seen_ms"] = info.seen_ms;
    out["balance"] = json::finite_or_null(info.balance);
    return json::write_tree(out, json::Style::compact);
}

std::optional<AccountInfo> account_info_by_id(history::HistoryStore& store, std::int64_t id) {
    const auto read = [&] {
        auto db = history::lock_history_db(store);
        return db->query_one("SELECT info FROM trading_accounts WHERE id = ?1",
                             [](const sql::Row& row) { return row.optional_text(0); }, id);
    }();
    if (!read || !*read || !**read) return std::nullopt;
    return parse_account_info(***read);
}

std::string account_currency(history::HistoryStore& store, const TradingAccount& account) {
    const std::string_view stored = text::trim(account.currency);
    if (!stored.empty()) return text::to_upper(stored);
    const auto info = account_info_by_id(store, account.id);
    if (!info) return "";
    return text::to_upper(text::trim(info->currency));
}

}  // namespace vostrel::accounts
