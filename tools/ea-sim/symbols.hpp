#pragma once
// The instruments the simulated terminal offers, with the contract data a
// MetaTrader terminal reports for them.

#include <string>
#include <vector>

namespace vostrel::ea_sim {

struct SymbolSpec {
    std::string name;
    std::string description;
    std::string path;  // the terminal's folder of the symbol
    int digits = 5;
    double contract_size = 100000.0;
    double lot_min = 0.01;
    double lot_max = 100.0;
    double lot_step = 0.01;
    int stop_level = 0;  // minimum stop distance in points
    int spread = 10;     // points
    std::string base;
    std::string profit_ccy;
    std::string margin_ccy;
    std::string calc;    // the terminal's valuation mode: FOREX, CFD, CFDINDEX, ...
    double start_bid = 1.0;
    double volatility = 2.0;  // standard deviation of the bid's move per second, in points

    double point() const;
    // Prices move in whole points here, so a tick is one point.
    double tick_size() const { return point(); }
};

// Majors, a yen pair, gold and an index: enough to exercise the currency
// model's mapped, metal and outside cases.
std::vector<SymbolSpec> standard_symbols();

}  // namespace vostrel::ea_sim
