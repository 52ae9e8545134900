#include "tools/ea-sim/symbols.hpp"

#include <cmath>

namespace vostrel::ea_sim {

double SymbolSpec::point() const { return std::pow(10.0, -digits); }

namespace {

SymbolSpec forex(std::string name, std::string base, std::string quote, int digits, double start_bid,
                 double volatility) {
    SymbolSpec spec;
    spec.description = base + "/" + quote;
    spec.path = "Forex\\Majors\\" + name;
    spec.name = std::move(name);
    spec.digits = digits;
    spec.stop_level = 10;
    spec.spread = 12;
    spec.margin_ccy = base;
    spec.base = std::move(base);
    spec.profit_ccy = std::move(quote);
    spec.calc = "FOREX";
    spec.start_bid = start_bid;
    spec.volatility = volatility;
    return spec;
}

}  // namespace

std::vector<SymbolSpec> standard_symbols() {
    std::vector<SymbolSpec> symbols;
    symbols.push_back(forex("EURUSD", "EUR", "USD", 5, 1.08500, 3.0));
    symbols.push_back(forex("GBPUSD", "GBP", "USD", 5, 1.27000, 4.0));
    symbols.push_back(forex("USDJPY", "USD", "JPY", 3, 150.000, 3.0));
    symbols.push_back(forex("EURGBP", "EUR", "GBP", 5, 0.85500, 2.0));

    SymbolSpec gold;
    gold.name = "XAUUSD";
    gold.description = "Gold vs US Dollar";
    gold.path = "Metals\\XAUUSD";
    gold.digits = 2;
    gold.contract_size = 100.0;
    gold.stop_level = 50;
    gold.spread = 30;
    gold.base = "XAU";
    gold.profit_ccy = "USD";
    gold.margin_ccy = "USD";
    gold.calc = "CFD";
    gold.start_bid = 2000.00;
    gold.volatility = 40.0;
    symbols.push_back(gold);

    SymbolSpec index;
    index.name = "US500";
    index.description = "US 500 Index";
    index.path = "Indices\\US500";
    index.digits = 2;
    index.contract_size = 1.0;
    index.lot_min = 0.1;
    index.lot_step = 0.1;
    index.lot_max = 500.0;
    index.stop_level = 100;
    index.spread = 50;
    index.base = "USD";
    index.profit_ccy = "USD";
    index.margin_ccy = "USD";
    index.calc = "CFDINDEX";
    index.start_bid = 5000.00;
    index.volatility = 60.0;
    symbols.push_back(index);
    return symbols;
}

}  // namespace vostrel::ea_sim
