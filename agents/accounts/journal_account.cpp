#include "agents/accounts/journal_account.hpp"

#include <chrono>
#include <cmath>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "agents/accounts/active_account.hpp"
#include "agents/accounts/registry.hpp"
#include "core/clock.hpp"
#include "core/interval.hpp"
#include "core/log.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/submit_order.hpp"

namespace vostrel::accounts {
namespace {

constexpr std::string_view kJournal = "journal";

std::optional<std::string> field(const bridge::Ack& reply, std::string_view key) {
    const auto it = reply.fields.find(key);
    if (it == reply.fields.end()) return std::nullopt;
    return it->second;
}

// The reported balance when it is a finite number above 0, else the stored one.
std::optional<double> balance_of(const bridge::Ack& reply, const std::optional<AccountInfo>& stored) {
    if (const auto text = field(reply, "BALANCE")) {
        const auto value = parse_wire_decimal(text::trim(*text));
        if (value && std::isfinite(*value) && *value > 0) return value;
    }
    return stored ? stored->balance : std::nullopt;
}

void save_account_info(history::HistoryStore& store, std::int64_t id, const AccountInfo& info) {
    auto db = history::lock_history_db(store);
    (void)db->execute(
        "UPDATE trading_accounts SET info = ?2, currency = CASE WHEN ?3 <> '' THEN ?3 ELSE currency END "
        "WHERE id = ?1 AND id <> ?4",
        id, account_info_text(info), text::to_upper(text::trim(info.currency)), kLegacyAccountId);
}

}  // namespace

Result<TradingAccount> register_reported_account(history::HistoryStore& store, const bridge::Ack& reply,
                                                 std::optional<std::string_view> expected_login,
                                                 std::optional<std::string_view> greeted_platform,
                                                 std::int64_t now_ms) {
    if (reply.is_err) {
        return fail(fmt::format("MetaTrader didn't describe its account: {} {}", reply.kind,
                                reply.detail.value_or("")));
    }
    const std::string login(text::trim(field(reply, "ACCOUNT").value_or("")));
    if (login.empty()) return fail("MetaTrader didn't say which account it is; the journal waits until it does");
    if (expected_login && *expected_login != login) {
        return fail("the MetaTrader account changed during sync; will retry");
    }
    const std::string server(text::trim(field(reply, "SERVER").value_or("")));
    if (server.empty()) {
        return fail(
            "this Corvale doesn't report its broker server, so its trades can't be told apart from another "
            "account's; update it from Settings \u2192 Connect MetaTrader");
    }
    const std::string platform =
        field(reply, "PLATFORM").value_or(std::string(greeted_platform.value_or("MT4")));
    const SeenAccount seen{platform, server, login, field(reply, "CURRENCY").value_or(""),
                           field(reply, "COMPANY").value_or("")};
    auto registration = register_seen_account(store, seen, now_ms);
    if (!registration) return std::unexpected(registration.error());
    if (std::holds_alternative<PendingRegistration>(*registration)) {
        return fail(fmt::format(
            "MetaTrader account {} on {} has the login of an account you already have on another server name; "
            "choose in Settings \u2192 Trading accounts whether it's the same account. Its trades wait until then",
            login, server));
    }
    const auto& account = std::get<TradingAccount>(*registration);
    set_active_account(store, account.id, login, now_ms);
    const auto stored = account_info_by_id(store, account.id);
    save_account_info(store, account.id,
                      AccountInfo{login, seen.broker, server, seen.currency, now_ms, balance_of(reply, stored)});
    return account;
}

Result<TradingAccount> journal_account_step(engine::Engine& engine, history::HistoryStore& store) {
    if (!engine::ea_online(engine)) return fail(std::string(kNotConnected));
    const auto expected = engine::status_slot_get(engine);
    auto reply = engine::submit_order(engine, std::nullopt, bridge::request::Account{}, "journal");
    if (!reply) return fail(reply.error().text());
    const std::string login(text::trim(field(*reply, "ACCOUNT").value_or("")));
    std::optional<std::string> greeted;
    for (const auto& instance : engine::list_ea_instances(engine)) {
        if (instance.account == login) {
            greeted = instance.platform;
            break;
        }
    }
    const auto expected_login = expected ? std::optional<std::string_view>(*expected) : std::nullopt;
    const auto greeted_platform = greeted ? std::optional<std::string_view>(*greeted) : std::nullopt;
    return register_reported_account(store, *reply, expected_login, greeted_platform, time::now_ms());
}

tasks::MakeWork make_journal_account_work(std::shared_ptr<engine::Engine> engine, history::SharedHistoryStore store) {
    return [engine, store]() -> tasks::Work {
        return [engine, store](std::stop_token stop) {
            Interval every(std::chrono::seconds(15));
            std::string last_failure;
            while (every.tick(stop)) {
                auto step = journal_account_step(*engine, *store);
                const std::string failure = step ? std::string() : step.error().message;
                if (!failure.empty() && failure != last_failure && failure != kNotConnected) {
                    log::warn(kJournal, "{}", failure);
                }
                last_failure = failure;
            }
        };
    };
}

}  // namespace vostrel::accounts
