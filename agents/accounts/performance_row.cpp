#include "agents/accounts/performance_row.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/json_writer.hpp"
#include "core/number_text.hpp"

namespace vostrel::accounts {
namespace {

class RowWriter {
public:
    explicit RowWriter(std::string& out) : out_(out) { out_ += '{'; }
    ~RowWriter() { out_ += '}'; }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void integer(std::string_view key, std::int64_t value) { raw(key, std::to_string(value)); }
    void number(std::string_view key, double value) { raw(key, float_text(value)); }
    void number(std::string_view key, const std::optional<double>& value) {
        raw(key, value ? float_text(*value) : std::string("null"));
    }
    void text(std::string_view key, std::string_view value) {
        next(key);
        json::append_string_literal(out_, value);
    }
    void optional_text(std::string_view key, const std::optional<std::string>& value) {
        if (!value) return raw(key, "null");
        text(key, *value);
    }

    void raw(std::string_view key, std::string_view value) {
        next(key);
        out_ += value;
    }

private:
    void next(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        json::append_string_literal(out_, key);
        out_ += ':';
    }

    std::string& out_;
    bool first_ = true;
};

}  // namespace

double to_cents(double value) { return std::round(value * 100.0) / 100.0; }

double trade_hours(std::int64_t open_ms, std::int64_t close_ms) {
    const double held = static_cast<double>(std::max<std::int64_t>(close_ms - open_ms, 0));
    return std::round(held / 3'600'000.0 * 100.0) / 100.0;
}

void write_performance_trade_row(const PerformanceTradeRow& row, std::string& out) {
    RowWriter writer(out);
    writer.integer("id", row.id);
    writer.integer("ticket", row.ticket);
    writer.integer("account_id", row.account_id);
    writer.text("symbol", row.symbol);
    writer.text("side", row.side);
    writer.text("origin", row.origin);
    writer.number("lots", row.lots);
    writer.number("open_price", row.open_price);
    writer.number("close_price", row.close_price);
    writer.integer("open_ms", row.open_ms);
    writer.integer("close_ms", row.close_ms);
    writer.number("hours", row.hours);
    writer.number("net", row.net);
    writer.number("pct", row.pct);
    writer.number("r", row.r);
    writer.optional_text("playbook", row.playbook);
    writer.raw("playbook_version", row.playbook_version ? std::to_string(*row.playbook_version) : "null");
    writer.optional_text("compliance", row.compliance);
    writer.optional_text("strategy_name", row.strategy_name);
    writer.optional_text("strategy_kind", row.strategy_kind);
    writer.optional_text("strategy_version", row.strategy_version);
    writer.optional_text("attribution", row.attribution);
}

}  // namespace vostrel::accounts
