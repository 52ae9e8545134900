#include "engine/risk/risk_caps.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/bridge/wire_line.hpp"

namespace vostrel::risk {

namespace {

constexpr double relative_tolerance = 0.000000001;
// A stop below this is no stop at the terminal.
constexpr double no_stop_below = 0.00001;
constexpr std::size_t listed_rows = 5;

std::string num(double value) { return decimal_sentence_text(value); }

// "under 0.01%" for a share too small to show, else two decimals.
std::string small_percent_text(double pct) {
    if (pct > 0.0 && pct < 0.005) return "under 0.01%";
    return fmt::format("{:.2f}%", pct);
}

std::string item_text(const PositionRisk& row) {
    if (row.ticket) return fmt::format("ticket #{} {}", *row.ticket, row.symbol);
    return fmt::format("the new {} order", row.symbol);
}

std::string unmeasured_item_text(const PositionRisk& row) {
    return item_text(row) + " " + row.unmeasured.value_or("is not measured");
}

std::string unplaced_item_text(const PositionRisk& row) {
    if (const auto* unknown = std::get_if<attribution::Unknown>(&row.attribution)) {
        return fmt::format("{}: its currencies can't be placed ({})", item_text(row), unknown->reason);
    }
    return unmeasured_item_text(row);
}

std::string list_text(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < listed_rows; ++i) {
        if (i > 0) text += "; ";
        text += items[i];
    }
    if (items.size() > listed_rows) text += fmt::format("; and {} more", items.size() - listed_rows);
    return text;
}

bool cannot_place(const PositionRisk& row) {
    if (std::holds_alternative<attribution::Unknown>(row.attribution)) return true;
    return std::holds_alternative<attribution::Mapped>(row.attribution) && !row.risk;
}

bool in_gap(const PositionRisk& row, GapMode mode) { return mode == GapMode::Rows ? !row.risk : cannot_place(row); }

bool is_subset(const GapSet& part, const GapSet& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

bool grew(double after, double before) { return after - before > relative_tolerance * std::abs(before); }

struct Growth {
    std::string direction;
    std::string currency;
    double amount = 0.0;
};

std::vector<Growth> grown_entries(const BookRisk& before, const BookRisk& after) {
    std::vector<Growth> grown;
    const auto collect = [&](const std::map<std::string, double>& now, const std::map<std::string, double>& then,
                             std::string_view direction) {
        for (const auto& [currency, amount] : now) {
            const auto old = then.find(currency);
            if (grew(amount, old == then.end() ? 0.0 : old->second)) {
                grown.push_back({std::string(direction), currency, amount});
            }
        }
    };
    collect(after.long_risk, before.long_risk, "long");
    collect(after.short_risk, before.short_risk, "short");
    return grown;
}

std::string labelled(std::string_view label, std::string_view rest) { return fmt::format("{}: {}", label, rest); }

std::optional<Refusal> judge_open_risk(const BookRisk& after, double max_pct, double equity, std::string_view label) {
    std::vector<std::string> unmeasured;
    for (const auto& row : after.positions) {
        if (!row.risk) unmeasured.push_back(unmeasured_item_text(row));
    }
    if (!unmeasured.empty()) {
        return make_refusal("RISK_DATA_UNKNOWN",
                            labelled(label, "estimated decline to current stops can't be measured: " +
                                                list_text(unmeasured)));
    }
    const double pct = after.total_known / equity * 100.0;
    if (pct > max_pct * (1.0 + relative_tolerance)) {
        return make_refusal("OPEN_RISK_CAP",
                            labelled(label, fmt::format("estimated decline to current stops would be {} of equity "
                                                        "({:.2f}), limit {}%",
                                                        small_percent_text(pct), after.total_known, num(max_pct))));
    }
    return std::nullopt;
}

std::optional<Refusal> judge_currency_risk(const BookRisk& after, const std::vector<Growth>& grown, double max_pct,
                                           double equity, std::string_view label) {
    std::vector<std::string> unplaced;
    for (const auto& row : after.positions) {
        if (cannot_place(row)) unplaced.push_back(unplaced_item_text(row));
    }
    if (!unplaced.empty()) {
        return make_refusal("RISK_DATA_UNKNOWN",
                            labelled(label, "stop risk per currency can't be measured: " + list_text(unplaced)));
    }
    for (const auto& entry : grown) {
        const double pct = entry.amount / equity * 100.0;
        if (pct > max_pct * (1.0 + relative_tolerance)) {
            return make_refusal("CURRENCY_RISK_CAP",
                                labelled(label, fmt::format("{} {} allocated stop risk would be {} of equity ({:.2f}), "
                                                            "limit {}%",
                                                            entry.direction, entry.currency, small_percent_text(pct),
                                                            entry.amount, num(max_pct))));
        }
    }
    return std::nullopt;
}

enum class StopChangeKind { Unchanged, StopAdded, Tightened, Removed, Widened };

StopChangeKind classify_stop_change(bridge::Side side, double old_stop, double new_stop) {
    const bool had_stop = old_stop >= no_stop_below;
    const bool has_stop = new_stop >= no_stop_below;
    if (!had_stop) return has_stop ? StopChangeKind::StopAdded : StopChangeKind::Unchanged;
    if (!has_stop) return StopChangeKind::Removed;
    if (std::abs(new_stop - old_stop) <= relative_tolerance * old_stop) return StopChangeKind::Unchanged;
    const bool tighter = side == bridge::Side::Buy ? new_stop > old_stop : new_stop < old_stop;
    return tighter ? StopChangeKind::Tightened : StopChangeKind::Widened;
}

}  // namespace

bool stop_risk_limits_on(const RiskLimits& limits) {
    return limits.max_open_risk_pct > 0.0 || limits.max_currency_risk_pct > 0.0;
}

GapSet risk_gap_set(const BookRisk& book, GapMode mode) {
    GapSet gaps;
    for (const auto& row : book.positions) {
        if (in_gap(row, mode)) gaps.emplace(row.ticket, row.symbol);
    }
    return gaps;
}

BookRisk mark_risk_at_new_stop(const BookRisk& book, std::int64_t ticket, RiskClass risk_class,
                               std::optional<double> risk) {
    BookRisk marked = book;
    const bool measured = risk_class == RiskClass::Measured && risk.has_value();
    const RiskClass reason_class = risk_class == RiskClass::Measured ? RiskClass::Invalid : risk_class;
    for (auto& row : marked.positions) {
        if (row.ticket != ticket) continue;
        if (measured) {
            row.risk = risk;
            row.unmeasured.reset();
        } else {
            row.risk.reset();
            row.unmeasured = fmt::format("{} at the new stop", unmeasured_reason(reason_class));
        }
    }
    recompute_book_totals(marked);
    return marked;
}

Refusal stop_check_refusal(std::string_view label, std::string_view reason) {
    return make_refusal("RISK_DATA_UNKNOWN", labelled(label, reason));
}

std::optional<Refusal> check_open_risk_caps(const BookRisk& before, const BookRisk& after, const RiskLimits& limits,
                                            std::string_view label) {
    if (!stop_risk_limits_on(limits)) return std::nullopt;
    const double max_open = limits.max_open_risk_pct;
    const double max_currency = limits.max_currency_risk_pct;
    if (!after.capability) {
        return make_refusal("EA_CAPABILITY_MISSING",
                            labelled(label, "the limits on risk across open trades need Corvale 3.03 or newer to "
                                            "measure the open positions; update Corvale to v3.03 from the app"));
    }
    const bool open_engaged =
        !is_subset(risk_gap_set(after, GapMode::Rows), risk_gap_set(before, GapMode::Rows)) ||
        grew(after.total_known, before.total_known);
    const auto grown = grown_entries(before, after);
    const bool currency_engaged =
        !is_subset(risk_gap_set(after, GapMode::Currency), risk_gap_set(before, GapMode::Currency)) ||
        !grown.empty();
    const bool open_check = max_open > 0.0 && open_engaged;
    const bool currency_check = max_currency > 0.0 && currency_engaged;
    if (!open_check && !currency_check) return std::nullopt;

    if (!after.complete) {
        return make_refusal("RISK_DATA_UNKNOWN",
                            labelled(label, fmt::format("the snapshot is incomplete ({}), so risk across open trades "
                                                        "can't be measured",
                                                        after.incomplete.value_or(""))));
    }
    const double equity = after.equity;
    if (!std::isfinite(equity) || !(equity > 0.0)) {
        return make_refusal("RISK_DATA_UNKNOWN",
                            labelled(label, fmt::format("equity {} is not a positive number, so risk can't be "
                                                        "measured as a share of it",
                                                        num(equity))));
    }
    if (open_check) {
        if (auto refusal = judge_open_risk(after, max_open, equity, label)) return refusal;
    }
    if (currency_check) return judge_currency_risk(after, grown, max_currency, equity, label);
    return std::nullopt;
}

std::optional<Refusal> check_stop_change(const bridge::EaRequest& request, const bridge::TerminalSnapshot& snapshot,
                                         const RiskLimits& limits, std::int64_t measured_at_ms) {
    const auto* modify = std::get_if<bridge::request::Modify>(&request);
    if (modify == nullptr || !modify->sl) return std::nullopt;
    const std::string label = bridge::command_wording(request);
    const std::int64_t ticket = modify->ticket;
    const auto refuse = [&](std::string_view reason) { return stop_check_refusal(label, reason); };
    const std::string not_found = fmt::format("ticket #{} not found as an open position; it may have closed", ticket);

    const auto& measurement = snapshot.modify_check;
    if (measurement) {
        if (measurement->ticket != ticket) return refuse("the terminal measured another ticket; try again");
        if (measurement->target == "MISSING") return refuse(not_found);
        if (measurement->target == "PENDING") return std::nullopt;
        if (measurement->target != "FOUND") {
            return refuse(fmt::format("the terminal answered `{}` for ticket #{}", measurement->target, ticket));
        }
    }

    const auto row = std::find_if(snapshot.positions.begin(), snapshot.positions.end(),
                                  [&](const bridge::SnapshotRow& r) { return r.ticket == ticket; });
    if (row == snapshot.positions.end()) {
        if (snapshot.problem) return refuse(fmt::format("the snapshot is incomplete ({})", *snapshot.problem));
        return refuse(not_found);
    }
    if (is_pending_order_type(row->type)) return std::nullopt;
    if (!row->side) return refuse(fmt::format("ticket #{} is an unrecognised position type `{}`", ticket, row->type));
    if (!row->sl) return refuse(fmt::format("the current stop of ticket #{} {} is unknown", ticket, row->symbol));

    const double new_stop = measurement && measurement->new_sl ? *measurement->new_sl : *modify->sl;
    const StopChangeKind kind = classify_stop_change(*row->side, *row->sl, new_stop);
    if (!stop_risk_limits_on(limits)) return std::nullopt;
    if (kind == StopChangeKind::Removed) {
        return refuse(fmt::format("removing the stop makes the risk of ticket #{} {} unmeasurable, and a limit on "
                                  "risk across open trades is on",
                                  ticket, row->symbol));
    }
    if (kind != StopChangeKind::Widened) return std::nullopt;
    const BookRisk before = value_open_positions(snapshot, measured_at_ms);
    const BookRisk after = measurement ? mark_risk_at_new_stop(before, ticket, risk_class_of(measurement->status),
                                                               measurement->risk)
                                       : mark_risk_at_new_stop(before, ticket, RiskClass::NotSent, std::nullopt);
    return check_open_risk_caps(before, after, limits, label);
}

}  // namespace vostrel::risk
