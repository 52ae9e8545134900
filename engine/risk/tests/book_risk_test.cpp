#include "engine/risk/book_risk.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::risk {
namespace {

using bridge::RiskStatus;
using bridge::Side;

bridge::SnapshotRow row(std::string type, std::string symbol, std::string base, std::string pccy,
                        std::string calc, RiskStatus status, std::optional<double> risk = std::nullopt) {
    bridge::SnapshotRow r;
    r.type = std::move(type);
    r.symbol = std::move(symbol);
    r.base_ccy = std::move(base);
    r.profit_ccy = std::move(pccy);
    r.calc = std::move(calc);
    r.risk_status = status;
    r.risk = risk;
    r.lots = 0.1;
    return r;
}

bridge::SnapshotRow eurusd(std::string type, double risk) {
    return row(std::move(type), "EURUSD", "EUR", "USD", "FOREX", RiskStatus::Ok, risk);
}

bridge::TerminalSnapshot snapshot_of(std::vector<bridge::SnapshotRow> rows, double equity = 1000.0) {
    bridge::TerminalSnapshot s;
    s.account = "12345";
    s.symbol = "EURUSD";
    s.equity = equity;
    s.positions = std::move(rows);
    return s;
}

CurrencyAttribution mapped(std::string base, std::string quote) {
    return attribution::Mapped{std::move(base), std::move(quote)};
}
CurrencyAttribution outside(std::string reason) { return attribution::Outside{std::move(reason)}; }
CurrencyAttribution unknown(std::string reason) { return attribution::Unknown{std::move(reason)}; }

TEST(CurrencyModel, InstrumentsMapToPairsOrSayWhyNot) {
    struct Row {
        std::string base, pccy, calc;
        CurrencyAttribution expected;
    };
    const std::vector<Row> rows = {
        {"EUR", "USD", "FOREX", mapped("EUR", "USD")},
        {"USD", "JPY", "FOREX_NO_LEVERAGE", mapped("USD", "JPY")},
        {"XAU", "USD", "CFD", mapped("XAU", "USD")},
        {"XAG", "EUR", "FOREX", mapped("XAG", "EUR")},
        {"XAU", "XYZ", "CFD", unknown("XAU priced in `XYZ`, not a currency the model maps")},
        {"EUR", "USD", "CFD", unknown("a CFD quoted as EUR/USD: it may be a currency pair set up as a CFD")},
        {"EUR", "USD", "CFDLEVERAGE",
         unknown("a CFD quoted as EUR/USD: it may be a currency pair set up as a CFD")},
        {"US500", "USD", "CFD", outside("a CFD, outside the currency model")},
        {"USD", "USD", "CFDLEVERAGE", outside("a leveraged CFD, outside the currency model")},
        {"EUR", "USD", "CFDINDEX", outside("an index CFD, outside the currency model")},
        {"AAPL", "USD", "EXCH_STOCKS", outside("an exchange-traded stock, outside the currency model")},
        {"", "", "EXCH_FUTURES_FORTS", outside("a futures contract, outside the currency model")},
        {"", "", "SERV_COLLATERAL", outside("collateral, outside the currency model")},
        {"EUR", "EUR", "FOREX", unknown("base and profit currency are both EUR")},
        {"EUR", "", "FOREX", unknown("the terminal did not report its currencies")},
        {"EUR", "XYZ", "FOREX", unknown("EUR/XYZ is not a currency pair the model maps")},
        {"eur", "usd", "FOREX", unknown("eur/usd is not a currency pair the model maps")},
        {"EUR", "USD", "", unknown("the terminal did not say how the instrument is valued")},
        {"EUR", "USD", "XYZ", unknown("unrecognised valuation mode `XYZ`")},
        {"EUR", "USD", "forex", unknown("unrecognised valuation mode `forex`")},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(instrument_currencies(r.base, r.pccy, r.calc), r.expected) << r.base << "/" << r.pccy << " " << r.calc;
    }
}

TEST(CurrencyModel, ExposureFollowsTheSide) {
    EXPECT_EQ(exposure_currencies(mapped("EUR", "USD"), Side::Buy), (Exposure{"EUR", "USD"}));
    EXPECT_EQ(exposure_currencies(mapped("EUR", "USD"), Side::Sell), (Exposure{"USD", "EUR"}));
    EXPECT_EQ(exposure_currencies(mapped("EUR", "USD"), std::nullopt), std::nullopt);
    EXPECT_EQ(exposure_currencies(outside("x"), Side::Buy), std::nullopt);
    EXPECT_EQ(exposure_currencies(unknown("x"), Side::Sell), std::nullopt);
}

TEST(BookValuation, StaleQuoteBoundary) {
    struct Row {
        std::optional<std::int64_t> snap, quote;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows = {
        {10'000, 10'000 - 900, std::nullopt},
        {10'000, 10'000 - 901, "has a stale quote (15 min old; its market may be closed)"},
        {10'000, 10'000 - 3'600, "has a stale quote (60 min old; its market may be closed)"},
        {std::nullopt, 0, std::nullopt},
        {10'000, std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(stale_quote_reason(r.snap, r.quote), r.expected);
}

TEST(BookValuation, RowsAreSortedTotalledAndSpreadOverCurrencies) {
    auto stale = eurusd("BUY", 50.0);
    stale.qtime = 100'000 - 901;
    auto stock = row("BUY", "AAPL", "AAPL", "USD", "EXCH_STOCKS", RiskStatus::Ok, 4.0);
    stock.ticket = 5;
    auto no_stop = row("SELL", "GBPUSD", "GBP", "USD", "FOREX", RiskStatus::NoStop);
    no_stop.vol = 0.3;
    auto snapshot = snapshot_of({
        eurusd("BUY", 12.5),
        eurusd("SELL", 7.5),
        row("BUYLIMIT", "EURUSD", "EUR", "USD", "FOREX", RiskStatus::Pending),
        stock,
        row("BALANCE", "", "", "", "", RiskStatus::Missing),
        no_stop,
        stale,
        row("BUY", "USDJPY", "USD", "JPY", "FOREX", RiskStatus::Missing),
    });
    snapshot.snap_time = 100'000;
    snapshot.caps = {"X", "RISK1"};
    snapshot.problem = "positions cut short";

    const BookRisk book = value_open_positions(snapshot, 77);
    EXPECT_EQ(book.account, "12345");
    EXPECT_EQ(book.measured_at_ms, 77);
    EXPECT_TRUE(book.capability);
    EXPECT_FALSE(book.complete);
    EXPECT_EQ(book.incomplete, "positions cut short");
    ASSERT_EQ(book.positions.size(), 7u);
    ASSERT_EQ(book.pending.size(), 1u);
    EXPECT_EQ(book.pending[0].kind, "BUYLIMIT");

    EXPECT_DOUBLE_EQ(book.total_known, 24.0);
    ASSERT_TRUE(book.total_pct.has_value());
    EXPECT_DOUBLE_EQ(*book.total_pct, 2.4);
    EXPECT_EQ(book.long_risk, (std::map<std::string, double>{{"EUR", 12.5}, {"USD", 7.5}}));
    EXPECT_EQ(book.short_risk, (std::map<std::string, double>{{"EUR", 7.5}, {"USD", 12.5}}));
    ASSERT_EQ(book.buckets.size(), 4u);
    EXPECT_EQ(book.buckets[0], (RiskBucket{"EUR", "long", 12.5, 1.25}));
    EXPECT_EQ(book.buckets[1], (RiskBucket{"USD", "long", 7.5, 0.75}));
    EXPECT_EQ(book.buckets[2], (RiskBucket{"EUR", "short", 7.5, 0.75}));
    EXPECT_EQ(book.buckets[3], (RiskBucket{"USD", "short", 12.5, 1.25}));

    const std::vector<UnmeasuredItem> unmeasured = {
        {std::nullopt, "", "is an unrecognised position type `BALANCE`"},
        {std::nullopt, "GBPUSD", "has no stop"},
        {std::nullopt, "EURUSD", "has a stale quote (15 min old; its market may be closed)"},
        {std::nullopt, "USDJPY", "was not measured (Corvale older than 3.03)"},
    };
    EXPECT_EQ(book.unknown, unmeasured);
    EXPECT_EQ(book.outside, (std::vector<AttributionItem>{
                                {5, "AAPL", "an exchange-traded stock, outside the currency model", 4.0}}));
    EXPECT_EQ(book.unmapped, (std::vector<AttributionItem>{
                                 {std::nullopt, "", "the terminal did not say how the instrument is valued",
                                  std::nullopt}}));

    // A row without a known side has no currencies; a row of another class keeps them.
    EXPECT_EQ(book.positions[3].long_ccy, std::nullopt);
    EXPECT_EQ(book.positions[4].long_ccy, "USD");
    EXPECT_EQ(book.positions[4].short_ccy, "GBP");
    EXPECT_EQ(book.positions[4].volume, 0.3);
    EXPECT_EQ(book.positions[0].volume, 0.1);
}

TEST(BookValuation, EquityAndCapabilityEdges) {
    for (const double equity : {0.0, -50.0}) {
        const BookRisk book = value_open_positions(snapshot_of({eurusd("BUY", 10.0)}, equity), 0);
        EXPECT_DOUBLE_EQ(book.total_known, 10.0);
        EXPECT_EQ(book.total_pct, std::nullopt);
        ASSERT_EQ(book.buckets.size(), 2u);
        EXPECT_DOUBLE_EQ(book.buckets[0].amount, 10.0);
        EXPECT_EQ(book.buckets[0].pct, std::nullopt);
    }
    for (const auto& caps : {std::vector<std::string>{"RISK10"}, std::vector<std::string>{"risk1"}, {}}) {
        auto snapshot = snapshot_of({});
        snapshot.caps = caps;
        EXPECT_FALSE(value_open_positions(snapshot, 0).capability);
    }
}

TEST(BookValuation, TheProspectiveOrderIsValuedFromItsMeasurement) {
    auto measured = [](std::optional<Side> side, std::optional<double> vol, RiskStatus status,
                       std::optional<double> risk) {
        bridge::OrderCheck check;
        check.side = side;
        check.vol = vol;
        check.status = status;
        check.risk = risk;
        return check;
    };
    struct Row {
        std::string name;
        std::optional<bridge::OrderCheck> check;
        std::optional<std::int64_t> quote_time;
        std::optional<double> risk;
        std::optional<std::string> unmeasured;
        double volume;
    };
    const std::vector<Row> rows = {
        {"same volume", measured(Side::Buy, 0.10, RiskStatus::Ok, 9.0), std::nullopt, 9.0, std::nullopt, 0.10},
        {"within the tolerance", measured(Side::Buy, 0.1000000005, RiskStatus::Ok, 9.0), std::nullopt, 9.0,
         std::nullopt, 0.1000000005},
        {"a larger volume", measured(Side::Buy, 0.10001, RiskStatus::Ok, 9.0), std::nullopt, std::nullopt,
         "got a measurement for a different order", 0.10001},
        {"a smaller volume", measured(Side::Buy, 0.05, RiskStatus::Ok, 4.5), std::nullopt, 4.5, std::nullopt, 0.05},
        {"the other side", measured(Side::Sell, 0.10, RiskStatus::Ok, 9.0), std::nullopt, std::nullopt,
         "got a measurement for a different order", 0.10},
        {"no side", measured(std::nullopt, 0.10, RiskStatus::Ok, 9.0), std::nullopt, std::nullopt,
         "got a measurement for a different order", 0.10},
        {"no volume", measured(Side::Buy, std::nullopt, RiskStatus::Ok, 9.0), std::nullopt, std::nullopt,
         "got a measurement for a different order", 0.10},
        {"no measurement", std::nullopt, std::nullopt, std::nullopt, "was not measured by the terminal", 0.10},
        {"a verdict", measured(Side::Buy, 0.10, RiskStatus::CalcFailed, std::nullopt), std::nullopt,
         std::nullopt, "could not be valued by the terminal", 0.10},
        {"a stale quote", measured(Side::Buy, 0.10, RiskStatus::Ok, 9.0), 100'000 - 3'600, std::nullopt,
         "has a stale quote (60 min old; its market may be closed)", 0.10},
    };
    for (const auto& r : rows) {
        auto snapshot = snapshot_of({eurusd("BUY", 1.0)});
        snapshot.base_ccy = "EUR";
        snapshot.profit_ccy = "USD";
        snapshot.calc = "FOREX";
        snapshot.snap_time = 100'000;
        snapshot.quote_time = r.quote_time;
        snapshot.order_check = r.check;
        const BookRisk before = value_open_positions(snapshot, 1);
        const BookRisk after = add_order_measurement(before, snapshot, Side::Buy, 0.10);
        ASSERT_EQ(before.positions.size(), 1u) << r.name;
        ASSERT_EQ(after.positions.size(), 2u) << r.name;
        const PositionRisk& order = after.positions.back();
        EXPECT_EQ(order.ticket, std::nullopt) << r.name;
        EXPECT_EQ(order.kind, "BUY") << r.name;
        EXPECT_EQ(order.risk, r.risk) << r.name;
        EXPECT_EQ(order.unmeasured, r.unmeasured) << r.name;
        EXPECT_EQ(order.volume, r.volume) << r.name;
        EXPECT_EQ(order.long_ccy, "EUR") << r.name;
        EXPECT_DOUBLE_EQ(after.total_known, 1.0 + r.risk.value_or(0.0)) << r.name;
        EXPECT_EQ(after.long_risk.at("EUR"), 1.0 + r.risk.value_or(0.0)) << r.name;
    }
}

}  // namespace
}  // namespace vostrel::risk
