#include "app/account_commands.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "agents/accounts/account_edits.hpp"
#include "agents/accounts/accounts_overview.hpp"
#include "agents/accounts/legacy_mapping.hpp"
#include "agents/accounts/legacy_plan.hpp"
#include "agents/accounts/reporting_scope.hpp"
#include "core/clock.hpp"
#include "core/command_args.hpp"
#include "core/text_unicode.hpp"
#include "engine/core/ea_link.hpp"

namespace vostrel::app {
namespace {

using accounts::TradingAccount;

Result<AnswerJson> account_answer(Result<TradingAccount> account) {
    if (!account) return std::unexpected(std::move(account).error());
    return accounts::account_json(*account);
}

// A handler that reads the account id and one more argument, then edits.
template <class Arg, class Edit>
CommandHandler account_edit(std::shared_ptr<AppState> state, std::string_view key, Edit edit) {
    return [state, key, edit](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
        const ArgsReader reader(context.command, args);
        auto id = reader.required<std::int64_t>("id");
        if (!id) return std::unexpected(id.error());
        auto value = reader.required<Arg>(key);
        if (!value) return std::unexpected(value.error());
        return account_answer(edit(*state->history, *id, *value));
    };
}

struct MappingArgs {
    std::int64_t account_id = 0;
    accounts::MappingMode mode = accounts::MappingMode::confirmed;
};

Result<MappingArgs> mapping_args(const CommandContext& context, const nlohmann::json& args) {
    const ArgsReader reader(context.command, args);
    auto account_id = reader.required<std::int64_t>("accountId");
    if (!account_id) return std::unexpected(account_id.error());
    auto mode = reader.required<accounts::MappingMode>("mode");
    if (!mode) return std::unexpected(mode.error());
    return MappingArgs{*account_id, *mode};
}

void register_account_edits(CommandDispatcher& dispatcher, const std::shared_ptr<AppState>& state) {
    dispatcher.register_handler(
        "trading_accounts", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return accounts::accounts_overview(*state->history);
        });
    dispatcher.register_handler("vostrel_account_rename",
                                account_edit<std::string>(state, "name", accounts::rename_trading_account));
    dispatcher.register_handler("vostrel_account_kind",
                                account_edit<std::string>(state, "kind", accounts::set_trading_account_kind));
    dispatcher.register_handler(
        "vostrel_account_archive",
        account_edit<bool>(state, "archived", [](history::HistoryStore& store, std::int64_t id, bool archived) {
            return accounts::archive_trading_account(store, id, archived, time::now_ms());
        }));
    dispatcher.register_handler(
        "vostrel_account_resolve",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto pending_id = reader.required<std::int64_t>("pendingId");
            if (!pending_id) return std::unexpected(pending_id.error());
            auto same_as = reader.optional<std::int64_t>("sameAs");
            if (!same_as) return std::unexpected(same_as.error());
            return account_answer(
                accounts::resolve_pending_account(*state->history, *pending_id, *same_as, time::now_ms()));
        });
}

void register_scope_and_mapping(CommandDispatcher& dispatcher, const std::shared_ptr<AppState>& state) {
    dispatcher.register_handler(
        "reporting_account", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return accounts::reporting_scope_view(*state->history);
        });
    dispatcher.register_handler(
        "reporting_account_set",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto scope = ArgsReader(context.command, args).required<accounts::AccountScope>("scope");
            if (!scope) return std::unexpected(scope.error());
            return accounts::set_reporting_scope(*state->history, *scope);
        });
    dispatcher.register_handler(
        "legacy_mapping_plan",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto read = mapping_args(context, args);
            if (!read) return std::unexpected(read.error());
            return accounts::legacy_mapping_plan(*state->history, read->account_id, read->mode);
        });
    dispatcher.register_handler(
        "legacy_mapping_apply",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto read = mapping_args(context, args);
            if (!read) return std::unexpected(read.error());
            auto row = accounts::apply_legacy_mapping(*state->history, read->account_id, read->mode, time::now_ms());
            if (!row) return std::unexpected(row.error());
            return accounts::mapping_row_json(*row);
        });
    dispatcher.register_handler(
        "legacy_mapping_revert",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto id = ArgsReader(context.command, args).required<std::int64_t>("id");
            if (!id) return std::unexpected(id.error());
            auto outcome = accounts::revert_legacy_mapping(*state->history, *id, time::now_ms());
            if (!outcome) return std::unexpected(outcome.error());
            return accounts::revert_outcome_json(*outcome);
        });
    dispatcher.register_handler(
        "legacy_mapping_dismiss",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto dismissed = ArgsReader(context.command, args).required<bool>("dismissed");
            if (!dismissed) return std::unexpected(dismissed.error());
            accounts::dismiss_legacy_mapping(*state->history, *dismissed);
            return AnswerJson(nullptr);
        });
}

}  // namespace

Result<void> set_vostrel_account(AppState& state, std::string_view account) {
    const std::string trimmed(text::trim(account));
    const bool digits = std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || trimmed.size() > kMaxAccountNumberChars) return fail("an account number has digits only");
    auto settings = settings::lock_settings(state.settings);
    settings->vostrel_account = trimmed;
    if (auto saved = settings::save_settings(*settings, state.data_dir); !saved) return saved;
    engine::set_heartbeat_account(*state.engine, trimmed);
    return {};
}

void register_account_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    register_account_edits(dispatcher, state);
    register_scope_and_mapping(dispatcher, state);
    dispatcher.register_handler(
        "set_vostrel_account", [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto account = ArgsReader(context.command, args).required<std::string>("account");
            if (!account) return std::unexpected(account.error());
            if (auto set = set_vostrel_account(*state, *account); !set) return std::unexpected(set.error());
            return AnswerJson(nullptr);
        });
}

}  // namespace vostrel::app
