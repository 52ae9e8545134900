#include "agents/accounts/active_account.hpp"

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::accounts {

void set_active_account(history::HistoryStore& store, std::int64_t id, std::string_view login, std::int64_t at_ms) {
    json::OrderedValue record = json::OrderedValue::object();
    record["id"] = id;
    record["login"] = std::string(login);
    record["at_ms"] = at_ms;
    history::app_kv_set(store, history::kv_key::active_account, json::write_tree(record, json::Style::compact));
}

std::optional<Active> parse_active(std::string_view text) {
    const auto record = json::parse_json(text);
    if (!record || !record->is_object()) return std::nullopt;
    const auto id = record->find("id");
    const auto login = record->find("login");
    const auto at = record->find("at_ms");
    const auto whole = [](const json::Value& value) {
        return value.is_number_integer() &&
               (!value.is_number_unsigned() ||
                value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
    };
    if (id == record->end() || !whole(*id) || login == record->end() || !login->is_string() ||
        at == record->end() || !whole(*at)) {
        return std::nullopt;
    }
    return Active{id->get<std::int64_t>(), login->get<std::string>(), at->get<std::int64_t>()};
}

std::optional<Active> active_account_id(history::HistoryStore& store) {
    const auto stored = history::app_kv_get(store, history::kv_key::active_account);
    if (!stored) return std::nullopt;
    return parse_active(*stored);
}

std::optional<std::int64_t> active_account_id_for(history::HistoryStore& store,
                                                  std::optional<std::string_view> login) {
    if (!login) return std::nullopt;
    const std::string_view trimmed = text::trim(*login);
    if (trimmed.empty()) return std::nullopt;
    const auto active = active_account_id(store);
    if (!active || active->login != trimmed) return std::nullopt;
    return active->id;
}

}  // namespace vostrel::accounts
