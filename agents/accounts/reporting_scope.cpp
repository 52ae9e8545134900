#include "agents/accounts/reporting_scope.hpp"

#include <set>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "agents/accounts/accounts_overview.hpp"
#include "agents/accounts/active_account.hpp"
#include "agents/accounts/trading_account.hpp"
#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "agents/history/counted.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/log.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::accounts {
namespace {

using Json = json::OrderedValue;
constexpr std::string_view kScopeName = "internally tagged enum AccountScope";

json::ReadResult<AccountScope> scope_of(const json::Value& kind, const json::Value* ids) {
    if (!kind.is_string()) return json::read_failure(json::message::invalid_type(json::found::of(kind), "variant identifier"));
    const auto& word = kind.get_ref<const std::string&>();
    if (word == "all") {
        if (ids && !ids->is_null()) {
            return json::read_failure(json::message::invalid_type(json::found::of(*ids), "unit variant"));
        }
        return AccountScope{};
    }
    if (word != "only") return json::read_failure(json::message::unknown_variant(word, {"all", "only"}));
    if (!ids) return json::read_failure(json::message::missing_field("ids"));
    auto list = json::Codec<std::vector<std::int64_t>>::from_value(*ids);
    if (!list) return std::unexpected(std::move(list.error()));
    return AccountScope{std::move(*list)};
}

std::string includes_note(std::int64_t n) {
    return fmt::format(
        "Includes earlier history (no account): {} recorded before the app told accounts apart. Assign them to an "
        "account in Settings \u2192 Trading accounts.",
        history::counted(n, "trade", "trades"));
}

std::string excludes_note(std::int64_t n) {
    return fmt::format(
        "Earlier history (no account) isn't included: {} from before the app told accounts apart, until you assign "
        "them to an account in Settings \u2192 Trading accounts.",
        history::counted(n, "trade", "trades"));
}

constexpr std::string_view kLegacyOnlyNote =
    "Earlier history: trades recorded before the app told accounts apart. Assign them to an account in Settings "
    "\u2192 Trading accounts.";

// An empty currency is a key of its own that matches no other.
bool currencies_mixed(const Json& options) {
    std::set<std::string> keys;
    for (const auto& option : options) {
        if (option["trades"].get<std::int64_t>() <= 0) continue;
        const auto& currency = option["currency"].get_ref<const std::string&>();
        keys.insert(currency.empty() ? fmt::format("\x01{}", option["id"].get<std::int64_t>()) : currency);
    }
    return keys.size() >= 2;
}

}  // namespace

json::ReadResult<AccountScope> read_account_scope(const json::Value& value) {
    if (value.is_object()) {
        const auto kind = value.find("kind");
        if (kind == value.end()) return json::read_failure(json::message::missing_field("kind"));
        const auto ids = value.find("ids");
        return scope_of(*kind, ids == value.end() ? nullptr : &*ids);
    }
    if (value.is_array()) {
        if (value.empty() || value.size() > 2) {
            return json::read_failure(json::message::invalid_length(value.size(), "tuple of 2 elements"));
        }
        return scope_of(value[0], value.size() == 2 ? &value[1] : nullptr);
    }
    return json::read_failure(json::message::invalid_type(json::found::of(value), kScopeName));
}

json::OrderedValue account_scope_json(const AccountScope& scope) {
    Json out = Json::object();
    out["kind"] = scope.only ? "only" : "all";
    if (scope.only) out["ids"] = *scope.only;
    return out;
}

AccountScope account_scope_resolve(history::HistoryStore& store) {
    const auto stored = history::app_kv_get(store, history::kv_key::reporting_account);
    if (!stored) return {};
    const auto value = json::parse_json(*stored);
    if (!value) return {};
    auto scope = read_account_scope(*value);
    if (!scope || !scope->only) return {};
    std::vector<std::int64_t> kept;
    for (const std::int64_t id : *scope->only) {
        if (load_trading_account(store, id)) kept.push_back(id);
    }
    if (kept.empty()) return {};
    return AccountScope{std::move(kept)};
}

json::OrderedValue reporting_scope_view(history::HistoryStore& store) {
    const AccountScope scope = account_scope_resolve(store);
    const auto active = active_account_id(store);
    const auto trade_counts = trade_counts_by_account(store);

    std::int64_t legacy_trades = 0;
    Json options = Json::array();
    for (const auto& account : trading_accounts_list(store)) {
        const auto found = trade_counts.find(account.id);
        const std::int64_t trades = found == trade_counts.end() ? 0 : found->second;
        if (account.id == kLegacyAccountId) legacy_trades = trades;
        Json option = Json::object();
        option["id"] = account.id;
        option["label"] = account_display_label(account);
        option["platform"] = account.platform;
        option["server"] = account.server;
        option["login"] = account.login;
        option["currency"] = account_currency(store, account);
        option["kind"] = account.kind;
        option["legacy"] = account.id == kLegacyAccountId;
        option["archived"] = account.archived_ms.has_value();
        option["active"] = active && active->id == account.id;
        option["trades"] = trades;
        options.push_back(std::move(option));
    }

    std::optional<std::int64_t> selected;
    if (scope.only && scope.only->size() == 1) selected = scope.only->front();
    std::string label = "All accounts";
    std::string note = includes_note(legacy_trades);
    if (selected) {
        label.clear();
        for (const auto& option : options) {
            if (option["id"].get<std::int64_t>() == *selected) label = option["label"].get<std::string>();
        }
        note = *selected == kLegacyAccountId ? std::string(kLegacyOnlyNote) : excludes_note(legacy_trades);
    } else if (scope.only) {
        label = fmt::format("{} accounts", scope.only->size());
        const bool with_legacy =
            std::find(scope.only->begin(), scope.only->end(), kLegacyAccountId) != scope.only->end();
        if (!with_legacy) note = excludes_note(legacy_trades);
    }

    Json view = Json::object();
    view["scope"] = account_scope_json(scope);
    view["selected"] = selected ? Json(*selected) : Json();
    view["label"] = label;
    const bool mixed = currencies_mixed(options);
    view["options"] = std::move(options);
    view["legacy_trades"] = legacy_trades;
    view["legacy_note"] = legacy_trades > 0 ? Json(note) : Json();
    view["mixed_currency"] = mixed;
    view["active_id"] = active ? Json(active->id) : Json();
    return view;
}

Result<json::OrderedValue> set_reporting_scope(history::HistoryStore& store, const AccountScope& scope) {
    if (scope.only) {
        if (scope.only->empty()) return fail("choose an account, or All accounts");
        for (const std::int64_t id : *scope.only) {
            if (!load_trading_account(store, id)) return fail(fmt::format("no trading account {}", id));
        }
    }
    {
        // A scope that was not stored must not answer as if it were.
        auto db = history::lock_history_db(store);
        auto stored = history::app_kv_set_conn(*db, history::kv_key::reporting_account,
                                               json::write_tree(account_scope_json(scope), json::Style::compact));
        if (!stored) return fail(fmt::format("the reporting scope could not be saved: {}", stored.error().message));
    }
    Json view = reporting_scope_view(store);
    log::info("journal", "viewing {} in History and Du Roruvev Aze (reporting only)",
              view["label"].get<std::string>());
    return view;
}

}  // namespace vostrel::accounts

namespace vostrel::json {

ReadResult<accounts::AccountScope> Codec<accounts::AccountScope>::read(TextReader& reader) {
    auto value = reader.read_value<Value>();
    if (!value) return std::unexpected(std::move(value.error()));
    return accounts::read_account_scope(*value);
}

void Codec<accounts::AccountScope>::write(Writer& writer, const accounts::AccountScope& scope) {
    write_tree(writer, accounts::account_scope_json(scope));
}

}  // namespace vostrel::json
