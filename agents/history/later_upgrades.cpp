#include "agents/history/later_upgrades.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "agents/history/counted.hpp"
#include "agents/history/rows.hpp"
#include "agents/history/upgrade_checks.hpp"
#include "core/log.hpp"

namespace vostrel::history {
namespace {

constexpr std::string_view kCannotYet = ", which this version of the app cannot do yet";

Result<void> refuse(std::string sentence) {
    return std::unexpected(Error(std::string(kUpgradeAbortCode), std::move(sentence) + std::string(kCannotYet)));
}

class RuleVersionUpgrade final : public StepHooks {
public:
    Result<void> after(sql::Connection& db) override {
        auto rules = query_i64(db, "SELECT COUNT(*) FROM rules");
        if (!rules) return std::unexpected(rules.error());
        if (*rules == 0) return {};
        return refuse(*rules == 1 ? "1 own rule needs to be recorded as a rule version"
                                  : std::to_string(*rules) + " own rules need to be recorded as rule versions");
    }
};

class IdentityReview final : public StepHooks {
public:
    Result<void> after(sql::Connection& db) override {
        // Position-keyed closes paired with a deal-keyed close of the same position.
        auto pairs = query_i64(
            db,
            "SELECT COUNT(*) FROM (SELECT x.account_id, x.id, y.id FROM closed_trades x JOIN closed_trades y "
            "ON y.account_id = x.account_id AND y.ext_kind = 'mt5_close' AND y.position_id = x.ext_id "
            "AND y.deal_id = y.ext_id AND y.id <> x.id "
            "WHERE x.ext_kind = 'mt5_close' AND x.status = 'active' AND y.status = 'active' "
            "AND ABS(x.lots - y.lots) < 1e-9 AND x.close_ms = y.close_ms "
            "AND ABS(x.close_price - y.close_price) <= 1e-9 * MAX(ABS(x.close_price), 1.0))");
        if (!pairs) return std::unexpected(pairs.error());
        // Deal ids that an import wrote.
        auto enriched = query_i64(
            db,
            "SELECT COUNT(*) FROM (SELECT DISTINCT t.id, t.account_id FROM import_changes ch "
            "JOIN closed_trades t ON t.id = ch.trade_id "
            "WHERE ch.kind = 'enrich' AND ch.field = 'deal_id' AND t.status = 'active' AND t.deal_id IS NOT NULL)");
        if (!enriched) return std::unexpected(enriched.error());
        const std::int64_t trades = *pairs + *enriched;
        if (trades == 0) return {};
        return refuse(trades == 1 ? "1 closed trade needs an identity review"
                                  : std::to_string(trades) + " closed trades need an identity review");
    }
};

class StrategyEntryRecovery final : public StepHooks {
public:
    Result<void> after(sql::Connection& db) override {
        auto ideas = query_i64(db, "SELECT COUNT(*) FROM proposals WHERE kind = 'open' AND status = 'executed'");
        if (!ideas) return std::unexpected(ideas.error());
        auto entries = query_i64(db, "SELECT COUNT(*) FROM strat_entries");
        if (!entries) return std::unexpected(entries.error());
        if (*ideas > 0 || *entries > 0) {
            std::vector<std::string> parts;
            if (*ideas > 0) parts.push_back(counted(*ideas, "executed idea", "executed ideas"));
            if (*entries > 0) parts.push_back(counted(*entries, "strategy entry", "strategy entries"));
            const bool one = parts.size() == 1 && (*ideas + *entries) == 1;
            std::string subject = parts.front();
            if (parts.size() > 1) subject += " and " + parts.back();
            return refuse(subject + (one ? " needs" : " need") + " the strategy entry recovery");
        }
        // Nothing to recover or link: the playbook reviews are counted and left as they are.
        auto reviews = query_i64(db, "SELECT COUNT(*) FROM journal_trade_playbooks");
        if (!reviews) return std::unexpected(reviews.error());
        log::info("strategies",
                  "closure backfill: Counts {{ proposals: 0, rule_entries: 0, ai_entries: 0, trend_entries: 0, "
                  "ticket_from_result_text: 0, already_linked: 0, rule_without_version: 0, unknown_version: 0, "
                  "other_code: 0, no_account: 0, no_ticket: 0, playbook_reviews_untouched: {}, pieces_linked: 0 }}",
                  *reviews);
        return {};
    }
};

}  // namespace

std::unique_ptr<StepHooks> rule_version_upgrade_hooks() { return std::make_unique<RuleVersionUpgrade>(); }

std::unique_ptr<StepHooks> identity_review_hooks() { return std::make_unique<IdentityReview>(); }

std::unique_ptr<StepHooks> strategy_entry_recovery_hooks() { return std::make_unique<StrategyEntryRecovery>(); }

}  // namespace vostrel::history
