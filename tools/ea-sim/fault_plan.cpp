#include "tools/ea-sim/fault_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "core/number_text.hpp"

namespace vostrel::ea_sim {

namespace {

struct FaultInfo {
    std::string_view name;
    FaultKind kind;
    bool takes_value;
    double default_value;
};

constexpr std::array kFaults = {
    FaultInfo{"off-quotes", FaultKind::OffQuotes, false, 0.0},
    FaultInfo{"stops-error", FaultKind::StopsError, false, 0.0},
    FaultInfo{"unset-stop", FaultKind::UnsetStop, true, 0.0},
    FaultInfo{"unknown-symbol", FaultKind::UnknownSymbol, false, 0.0},
    FaultInfo{"placed", FaultKind::Placed, false, 0.0},
    FaultInfo{"partial", FaultKind::Partial, true, 0.5},
    FaultInfo{"count-mismatch", FaultKind::CountMismatch, true, 1.0},
    FaultInfo{"hold", FaultKind::Hold, true, 30.0},
    FaultInfo{"drop", FaultKind::Drop, false, 0.0},
};

constexpr std::array<std::string_view, 2> kOrderWords = {"BUY", "SELL"};
constexpr std::array<std::string_view, 3> kStopWords = {"BUY", "SELL", "MODIFY"};
constexpr std::array<std::string_view, 4> kListWords = {"SNAPSHOT", "POSITIONS", "POSITIONSOPEN",
                                                        "POSITIONSPENDING"};
constexpr std::array<std::string_view, 16> kAllWords = {
    "ACCOUNT", "POSITIONS", "POSITIONSOPEN", "POSITIONSPENDING", "QUOTE",  "BARS",         "SNAPSHOT", "HISTORY",
    "SYMBOLS", "TICKS",     "UNTICKS",       "CLOSEALL",         "MODIFY", "CLOSEPARTIAL", "BUY",      "SELL"};
constexpr std::array<std::string_view, 7> kSymbolWords = {"QUOTE", "BARS", "SNAPSHOT", "TICKS",
                                                          "BUY",   "SELL", "HISTORY"};

bool contains(std::span<const std::string_view> words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The command words a fault can affect at all.
bool fault_fits(FaultKind kind, std::string_view keyword) {
    switch (kind) {
        case FaultKind::OffQuotes:
        case FaultKind::Placed:
        case FaultKind::Partial:
        case FaultKind::UnsetStop: return contains(kOrderWords, keyword);
        case FaultKind::StopsError: return contains(kStopWords, keyword);
        case FaultKind::UnknownSymbol: return contains(kSymbolWords, keyword);
        case FaultKind::CountMismatch: return contains(kListWords, keyword);
        case FaultKind::Hold:
        case FaultKind::Drop:
            return contains(kAllWords, keyword);
    }
    return false;
}

bool filter_matches(std::string_view filter, std::string_view keyword) {
    if (filter.empty()) return true;
    if (filter == "ORDER") return contains(kOrderWords, keyword);
    return filter == keyword;
}

Result<double> read_value(const FaultInfo& info, std::string_view text) {
    const auto invalid = [&] {
        return fail(fmt::format("The fault {} cannot take the value `{}`.", info.name, text));
    };
    switch (info.kind) {
        case FaultKind::Partial: {
            const auto share = parse_wire_decimal(text);
            if (!share || !(*share > 0.0 && *share < 1.0)) return invalid();
            return *share;
        }
        case FaultKind::CountMismatch: {
            const auto delta = parse_wire_integer(text);
            if (!delta || *delta == 0 || std::abs(*delta) > 1000) return invalid();
            return static_cast<double>(*delta);
        }
        case FaultKind::UnsetStop: {
            const auto code = parse_wire_integer(text);
            if (!code || *code < 1 || *code > 99999) return invalid();
            return static_cast<double>(*code);
        }
        case FaultKind::Hold: {
            const auto seconds = parse_wire_integer(text);
            if (!seconds || *seconds < 0 || *seconds > 86400) return invalid();
            return static_cast<double>(*seconds);
        }
        default: return invalid();
    }
}

}  // namespace

FaultGroup group_of(FaultKind kind) {
    return kind == FaultKind::Hold || kind == FaultKind::Drop ? FaultGroup::Delivery : FaultGroup::Outcome;
}

Result<FaultRule> parse_fault_rule(std::string_view text) {
    std::string_view rest = text;
    std::optional<std::string_view> count_text;
    if (const auto at = rest.find('@'); at != std::string_view::npos) {
        count_text = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    std::string_view command;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        command = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    std::optional<std::string_view> value_text;
    if (const auto equals = rest.find('='); equals != std::string_view::npos) {
        value_text = rest.substr(equals + 1);
        rest = rest.substr(0, equals);
    }

    const auto info = std::find_if(kFaults.begin(), kFaults.end(),
                                   [rest](const FaultInfo& candidate) { return candidate.name == rest; });
    if (info == kFaults.end()) return fail(fmt::format("`{}` names no fault the simulator knows.", text));

    FaultRule rule{info->kind, info->default_value, std::string(command), 0};
    if (value_text) {
        if (!info->takes_value) return fail(fmt::format("The fault {} takes no value.", info->name));
        auto value = read_value(*info, *value_text);
        if (!value) return std::unexpected(value.error());
        rule.value = *value;
    }
    if (!command.empty()) {
        const bool fits = command == "ORDER" ? fault_fits(info->kind, "BUY") : fault_fits(info->kind, command);
        if (!fits) return fail(fmt::format("The fault {} cannot apply to `{}`.", info->name, command));
    }
    if (count_text) {
        const auto count = parse_wire_integer(*count_text);
        if (!count || *count < 1 || *count > std::numeric_limits<std::uint32_t>::max()) {
            return fail(fmt::format("The fault {} needs a count of 1 or more after @, not `{}`.", info->name,
                                    *count_text));
        }
        rule.count = static_cast<std::uint32_t>(*count);
    }
    return rule;
}

FaultPlan::FaultPlan(std::vector<FaultRule> rules) {
    slots_.reserve(rules.size());
    for (auto& rule : rules) slots_.push_back({std::move(rule), 0});
}

std::optional<FaultRule> FaultPlan::take(FaultGroup group, std::string_view keyword, bool names_symbol) {
    for (auto& slot : slots_) {
        const FaultRule& rule = slot.rule;
        if (group_of(rule.kind) != group) continue;
        if (!fault_fits(rule.kind, keyword) || !filter_matches(rule.command, keyword)) continue;
        if (rule.kind == FaultKind::UnknownSymbol && !names_symbol) continue;
        if (rule.count != 0 && slot.used >= rule.count) continue;
        ++slot.used;
        return rule;
    }
    return std::nullopt;
}

}  // namespace vostrel::ea_sim
