#include "engine/bridge/wire_snapshot.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "core/number_text.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::bridge {
namespace {

// Below this a stop price is no stop at all.
constexpr double smallest_stop = 0.00001;

std::optional<std::string_view> sent(const ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return std::string_view(found->second);
}

std::string trimmed(const ReplyFields& fields, std::string_view key) {
    const auto value = sent(fields, key);
    return value ? std::string(text::trim(*value)) : std::string();
}

bool any_value(double) { return true; }
bool positive(double value) { return value > 0.0; }
bool not_negative(double value) { return value >= 0.0; }

// A decimal read exactly as sent, kept when finite and accepted.
template <class Accept>
std::optional<double> sent_decimal(const ReplyFields& fields, std::string_view key, Accept accept) {
    const auto value = sent(fields, key);
    if (!value) return std::nullopt;
    const auto number = parse_wire_decimal(*value);
    if (!number || !std::isfinite(*number) || !accept(*number)) return std::nullopt;
    return number;
}

// An optional "+" and decimal digits within 64 bits, after trimming.
std::optional<std::uint64_t> declared_count(const ReplyFields& fields, std::string_view key) {
    const auto value = sent(fields, key);
    if (!value) return std::nullopt;
    std::string_view digits = text::trim(*value);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::uint64_t count = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return count;
}

std::optional<Side> side_from(std::string_view word) {
    if (word == "BUY") return Side::Buy;
    if (word == "SELL") return Side::Sell;
    return std::nullopt;
}

RiskStatus status_from(const ReplyFields& fields, std::string_view key) {
    const auto value = sent(fields, key);
    if (!value) return RiskStatus::Missing;
    const std::string_view word = text::trim(*value);
    if (word == "OK") return RiskStatus::Ok;
    if (word == "NO_STOP") return RiskStatus::NoStop;
    if (word == "CALC_FAILED") return RiskStatus::CalcFailed;
    if (word == "UNSUPPORTED") return RiskStatus::Unsupported;
    if (word == "PENDING") return RiskStatus::Pending;
    return RiskStatus::Invalid;
}

// Reads counts and measurements of one group of values (a row, a check, the
// two times) and remembers whether any arrived garbled: a garbled input
// makes the terminal's verdict on that group untrustworthy.
class GroupReader {
public:
    explicit GroupReader(const ReplyFields& fields) : fields_(fields) {}

    // Trimmed whole number, kept when 0 or more.
    std::optional<std::int64_t> count(std::string_view key) {
        const auto value = sent(fields_, key);
        if (!value) return std::nullopt;
        const auto number = parse_wire_integer(text::trim(*value));
        if (number && *number >= 0) return number;
        had_bad_value_ = true;
        return std::nullopt;
    }

    // Trimmed decimal, kept when finite and 0 or more.
    std::optional<double> measurement(std::string_view key) {
        const auto value = sent(fields_, key);
        if (!value) return std::nullopt;
        const auto number = parse_wire_decimal(text::trim(*value));
        if (number && std::isfinite(*number) && *number >= 0.0) return number;
        had_bad_value_ = true;
        return std::nullopt;
    }

    bool had_bad_value() const { return had_bad_value_; }

private:
    const ReplyFields& fields_;
    bool had_bad_value_ = false;
};

bool is_at_least(const std::optional<double>& value, double floor) {
    return value && *value >= floor;
}
bool is_above_zero(const std::optional<double>& value) { return value && *value > 0.0; }

SnapshotRow read_row(const ReplyFields& record) {
    GroupReader reader(record);
    SnapshotRow row;
    row.symbol = std::string(sent(record, "SYMBOL").value_or(""));
    const std::string_view type_as_sent = sent(record, "TYPE").value_or("");
    row.type = std::string(text::trim(type_as_sent));
    row.is_market = type_as_sent == "BUY" || type_as_sent == "SELL";
    row.side = side_from(row.type);
    // "nan" or a negative size would slip past every lot cap that sums rows,
    // so such a value counts as unreadable, like any other.
    if (const auto lots = sent(record, "LOTS")) {
        const auto number = parse_wire_decimal(*lots);
        if (number && std::isfinite(*number) && *number >= 0.0) row.lots = *number;
    }
    row.notional = sent_decimal(record, "NOTIONAL", not_negative);
    row.ticket = reader.count("TICKET");
    row.vol = reader.measurement("VOL");
    row.price = reader.measurement("PRICE");
    row.sl = reader.measurement("SL");
    row.liq = reader.measurement("LIQ");
    row.qtime = reader.count("QTIME");
    row.base_ccy = trimmed(record, "BASE");
    row.profit_ccy = trimmed(record, "PCCY");
    row.margin_ccy = trimmed(record, "MCCY");
    row.calc = trimmed(record, "CALC");
    const std::optional<double> risk = reader.measurement("RISK");

    RiskStatus status = status_from(record, "RSTAT");
    if (row.is_market) {
        if (status == RiskStatus::Pending) status = RiskStatus::Invalid;
        const bool inputs_complete = is_above_zero(row.vol) && is_above_zero(row.liq) &&
                                     row.qtime.has_value() && is_at_least(row.sl, smallest_stop);
        if (status == RiskStatus::Ok && (!inputs_complete || !risk)) status = RiskStatus::Invalid;
        if (status != RiskStatus::Missing && reader.had_bad_value()) status = RiskStatus::Invalid;
    }
    row.risk_status = status;
    if (status == RiskStatus::Ok) row.risk = risk;
    return row;
}

std::optional<OrderCheck> read_order_check(const ReplyFields& fields) {
    if (!sent(fields, "QUOTE.ORISK_STAT")) return std::nullopt;
    GroupReader reader(fields);
    OrderCheck check;
    check.side = side_from(text::trim(sent(fields, "QUOTE.OSIDE").value_or("")));
    check.vol = reader.measurement("QUOTE.OVOL");
    check.entry = reader.measurement("QUOTE.OENTRY");
    check.sl = reader.measurement("QUOTE.OSL");
    const std::optional<double> risk = reader.measurement("QUOTE.ORISK");

    RiskStatus status = status_from(fields, "QUOTE.ORISK_STAT");
    const bool bad = reader.had_bad_value();
    const bool inputs_complete = is_above_zero(check.vol) && check.side.has_value() &&
                                 is_above_zero(check.entry) && is_at_least(check.sl, smallest_stop);
    if (inputs_complete && status == RiskStatus::Ok) {
        if (!risk || bad) status = RiskStatus::Invalid;
    } else if (status == RiskStatus::Ok || status == RiskStatus::Pending || bad) {
        status = RiskStatus::Invalid;
    }
    check.status = status;
    if (status == RiskStatus::Ok) check.risk = risk;
    return check;
}

std::optional<ModifyCheck> read_modify_check(const ReplyFields& fields) {
    if (!sent(fields, "QUOTE.MTARGET")) return std::nullopt;
    GroupReader reader(fields);
    ModifyCheck check;
    check.target = trimmed(fields, "QUOTE.MTARGET");
    check.ticket = reader.count("QUOTE.MTICKET");
    check.new_sl = reader.measurement("QUOTE.MNEW_SL");
    const std::optional<double> risk = reader.measurement("QUOTE.MRISK");

    RiskStatus status = status_from(fields, "QUOTE.MRISK_STAT");
    const bool bad = reader.had_bad_value();
    if (status == RiskStatus::Ok) {
        if (!risk || !is_at_least(check.new_sl, smallest_stop) || bad) status = RiskStatus::Invalid;
    } else if (bad) {
        status = RiskStatus::Invalid;
    }
    check.status = status;
    if (status == RiskStatus::Ok) check.risk = risk;
    return check;
}

std::optional<SnapshotQuote> read_quote(const ReplyFields& fields) {
    const auto point = sent_decimal(fields, "QUOTE.POINT", any_value);
    const auto tick_size = sent_decimal(fields, "QUOTE.TICK_SIZE", any_value);
    const auto tick_value = sent_decimal(fields, "QUOTE.TICK_VALUE", any_value);
    const auto lot_min = sent_decimal(fields, "QUOTE.LOT_MIN", any_value);
    const auto lot_max = sent_decimal(fields, "QUOTE.LOT_MAX", any_value);
    if (!point || !tick_size || !tick_value || !lot_min || !lot_max) return std::nullopt;

    SnapshotQuote quote;
    quote.point = *point;
    quote.tick_size = *tick_size;
    quote.tick_value = *tick_value;
    quote.lot_min = *lot_min;
    quote.lot_max = *lot_max;
    quote.lot_step = sent_decimal(fields, "QUOTE.LOT_STEP", positive).value_or(0.01);
    const double stop_level = sent_decimal(fields, "QUOTE.STOP_LEVEL", any_value).value_or(0.0);
    quote.stop_level = stop_level > 0.0 ? stop_level : 0.0;
    quote.spread = sent_decimal(fields, "QUOTE.SPREAD", not_negative);
    quote.margin_per_lot = sent_decimal(fields, "QUOTE.MARGIN_PER_LOT", positive);
    quote.contract_size = sent_decimal(fields, "QUOTE.CONTRACT_SIZE", positive);
    return quote;
}

std::vector<std::string> read_caps(const ReplyFields& fields) {
    std::vector<std::string> caps;
    std::string_view rest = sent(fields, "CAPS").value_or("");
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = text::trim(rest.substr(0, comma));
        if (!piece.empty()) caps.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return caps;
}

// Why the position list cannot be trusted as complete, if it cannot.
std::optional<std::string> position_list_problem(const ReplyFields& fields,
                                                 const TerminalSnapshot& snapshot,
                                                 bool times_had_bad_value) {
    if (!sent(fields, "POSITIONS.COUNT")) return "the terminal did not say how many positions it holds";
    const auto declared = declared_count(fields, "POSITIONS.COUNT");
    if (!declared) return "the terminal sent an unreadable position count";
    const std::size_t rows = snapshot.positions.size();
    if (*declared != rows) {
        return std::to_string(*declared) + " declared, " + std::to_string(rows) + " received";
    }

    bool measures_risk = false;
    for (const auto& cap : snapshot.caps) measures_risk = measures_risk || cap == "RISK1";
    if (!measures_risk) return std::nullopt;

    if (times_had_bad_value || !sent(fields, "SNAP_TIME")) {
        return "the terminal sent no readable snapshot time";
    }
    const auto market_declared = declared_count(fields, "MARKET_COUNT");
    const auto pending_declared = declared_count(fields, "PENDING_COUNT");
    if (!market_declared || !pending_declared) return "the terminal did not send readable position counts";

    std::size_t open_rows = 0;
    for (const auto& row : snapshot.positions) open_rows += row.is_market ? 1 : 0;
    const std::size_t pending_rows = rows - open_rows;
    if (*market_declared == open_rows && *pending_declared == pending_rows) return std::nullopt;
    return std::to_string(*market_declared) + " open positions and " +
           std::to_string(*pending_declared) + " pending orders declared, " +
           std::to_string(open_rows) + " and " + std::to_string(pending_rows) + " received";
}

}  // namespace

std::optional<TerminalSnapshot> parse_snapshot_reply(const Ack& reply) {
    if (reply.is_err || reply.kind != "SNAPSHOT" || reply.fields.empty()) return std::nullopt;
    const ReplyFields& fields = reply.fields;
    const auto account = sent(fields, "ACCOUNT");
    const auto symbol = sent(fields, "SYMBOL");
    const auto equity = sent_decimal(fields, "EQUITY", any_value);
    if (!account || !symbol || !equity) return std::nullopt;

    TerminalSnapshot snapshot;
    snapshot.account = std::string(*account);
    snapshot.symbol = std::string(*symbol);
    snapshot.equity = *equity;
    snapshot.balance = sent_decimal(fields, "BALANCE", any_value);
    snapshot.margin = sent_decimal(fields, "MARGIN", not_negative);
    snapshot.leverage = sent_decimal(fields, "LEVERAGE", positive);
    snapshot.bid = sent_decimal(fields, "QUOTE.BID", positive);
    snapshot.ask = sent_decimal(fields, "QUOTE.ASK", positive);

    GroupReader times(fields);
    snapshot.snap_time = times.count("SNAP_TIME");
    snapshot.quote_time = times.count("QUOTE.QTIME");

    snapshot.quote = read_quote(fields);
    snapshot.order_check = read_order_check(fields);
    snapshot.modify_check = read_modify_check(fields);
    snapshot.positions.reserve(reply.records.size());
    for (const auto& record : reply.records) snapshot.positions.push_back(read_row(record));
    snapshot.caps = read_caps(fields);
    snapshot.base_ccy = trimmed(fields, "QUOTE.BASE");
    snapshot.profit_ccy = trimmed(fields, "QUOTE.PCCY");
    snapshot.margin_ccy = trimmed(fields, "QUOTE.MCCY");
    snapshot.calc = trimmed(fields, "QUOTE.CALC");
    const auto margin_mode = sent(fields, "MARGIN_MODE");
    snapshot.netting = margin_mode == "NETTING" || margin_mode == "EXCHANGE";
    snapshot.problem = position_list_problem(fields, snapshot, times.had_bad_value());
    return snapshot;
}

}  // namespace vostrel::bridge
