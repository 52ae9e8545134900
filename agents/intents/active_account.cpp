#include "agents/intents/active_account.hpp"

#include <string>

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "core/json_reader.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::intents {

std::optional<std::int64_t> active_account_id_for(history::HistoryStore& store, std::optional<std::string_view> login) {
    if (!login) return std::nullopt;
    const std::string_view trimmed = text::trim(*login);
    if (trimmed.empty()) return std::nullopt;
    const auto stored = history::app_kv_get(store, history::kv_key::active_account);
    if (!stored) return std::nullopt;
    const auto record = json::parse_json(*stored);
    if (!record || !record->is_object()) return std::nullopt;
    const auto id = record->find("id");
    const auto record_login = record->find("login");
    const auto at = record->find("at_ms");
    if (id == record->end() || !id->is_number_integer() || record_login == record->end() ||
        !record_login->is_string() || at == record->end() || !at->is_number_integer()) {
        return std::nullopt;
    }
    if (record_login->get_ref<const std::string&>() != trimmed) return std::nullopt;
    return id->get<std::int64_t>();
}

}  // namespace vostrel::intents
