#pragma once
// The reporting scope: which trading accounts the history pages cover, all
// of them or a chosen list. It is stored as JSON under the app key
// "reporting_account"; ids whose account can't be read drop out when it is
// read, without the stored value changing. It decides what pages show,
// never the account MetaTrader trades on.

#include <cstdint>
#include <optional>
#include <vector>

#include "agents/history/history_store.hpp"
#include "core/json_schema.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace vostrel::accounts {

struct AccountScope {
    std::optional<std::vector<std::int64_t>> only;  // nothing: all accounts
    friend bool operator==(const AccountScope&, const AccountScope&) = default;
};

// {"kind":"all"} or {"kind":"only","ids":[3,5]}; also ["all", null] and ["only", [3,5]].
json::ReadResult<AccountScope> read_account_scope(const json::Value& value);
json::OrderedValue account_scope_json(const AccountScope& scope);

// The listed ids whose account can be read, in stored order; all accounts
// for nothing stored, an unreadable value, "all" or no id left. Never writes.
AccountScope account_scope_resolve(history::HistoryStore& store);

// The view the scope chooser shows; reads only and never fails.
json::OrderedValue reporting_scope_view(history::HistoryStore& store);

// Checks and stores the scope, then answers with the view built afterwards.
Result<json::OrderedValue> set_reporting_scope(history::HistoryStore& store, const AccountScope& scope);

}  // namespace vostrel::accounts

namespace vostrel::json {

template <>
struct Codec<accounts::AccountScope> {
    static ReadResult<accounts::AccountScope> read(TextReader& reader);
    static ReadResult<accounts::AccountScope> from_value(const Value& value) {
        return accounts::read_account_scope(value);
    }
    static void write(Writer& writer, const accounts::AccountScope& scope);
    static OrderedValue to_value(const accounts::AccountScope& scope) { return accounts::account_scope_json(scope); }
};

}  // namespace vostrel::json
