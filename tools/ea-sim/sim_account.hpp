#pragma once
// The simulated trading account: balance, open positions, resting orders and
// the closed-trade history, valued against the market. Equity follows the
// open positions; stops, targets and resting orders trigger as prices move.
// Refusals come back as errors whose code is the terminal's error word and
// whose sentence carries its MetaTrader error number, as an Expert Advisor
// would pass them on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "engine/bridge/wire_request.hpp"
#include "tools/ea-sim/market.hpp"

namespace vostrel::ea_sim {

using bridge::CloseScope;
using bridge::Side;

struct AccountIdentity {
    std::string login;
    std::string server;
    std::string platform;  // "MT4" or "MT5"
    std::string currency = "USD";
    std::string company = "Vostrel Simulated Broker";
    double leverage = 100.0;
};

struct Position {
    std::int64_t ticket = 0;
    std::string symbol;
    Side side = Side::Buy;
    double lots = 0.0;
    double open_price = 0.0;
    double sl = 0.0;  // 0: no stop
    double tp = 0.0;  // 0: no target
    std::int64_t open_ms = 0;
    std::int64_t magic = 0;
    std::string comment;
};

// A limit order resting at the broker; when it fills, its position keeps the ticket.
struct RestingOrder {
    std::int64_t ticket = 0;
    std::string symbol;
    Side side = Side::Buy;
    double lots = 0.0;
    double price = 0.0;
    double sl = 0.0;
    double tp = 0.0;
    std::int64_t placed_ms = 0;
    std::int64_t magic = 0;
    std::string comment;
};
std::string_view resting_type(Side side);  // "BUYLIMIT", "SELLLIMIT"

// One closing piece of a position in the account history.
struct ClosedDeal {
    std::int64_t deal = 0;
    std::int64_t position = 0;
    std::string symbol;
    Side side = Side::Buy;
    double lots = 0.0;
    double open_price = 0.0;
    double close_price = 0.0;
    double sl = 0.0;
    double tp = 0.0;
    std::int64_t open_ms = 0;
    std::int64_t close_ms = 0;
    double profit = 0.0;
    std::int64_t magic = 0;
    std::string comment;
    bool position_closed = true;  // false for a partial close of a position still open
};

struct OrderRequest {
    Side side = Side::Buy;
    std::string symbol;
    double lots = 0.0;
    std::uint32_t sl_points = 0;
    std::uint32_t tp_points = 0;
    std::int64_t magic = 0;
    std::string comment;
};

// How the broker fills a market order.
struct FillMode {
    enum class Kind { Full, Partial, Placed } kind = Kind::Full;
    double fraction = 1.0;  // share filled for Partial
};

enum class FillState { Filled, Partial, Placed };
std::string_view fill_state_word(FillState state);  // "FILLED", "PARTIAL", "PLACED"

struct OrderOutcome {
    std::int64_t ticket = 0;
    std::int64_t deal = 0;  // 0 when nothing traded (a resting order)
    FillState state = FillState::Filled;
    double lots = 0.0;
    double filled_lots = 0.0;
    double remaining_lots = 0.0;
    double price = 0.0;
    double sl = 0.0;
    double tp = 0.0;
};

struct ModifyOutcome {
    std::int64_t ticket = 0;
    std::string symbol;
    double sl = 0.0;
    double tp = 0.0;
};

struct CloseOutcome {
    std::int64_t ticket = 0;
    std::int64_t deal = 0;
    double closed_lots = 0.0;
    double remaining_lots = 0.0;
    double price = 0.0;
    double profit = 0.0;
};

struct CloseAllOutcome {
    int closed = 0;
    int cancelled = 0;
};

class SimAccount {
public:
    SimAccount(AccountIdentity identity, double balance, std::int64_t first_ticket);

    const AccountIdentity& identity() const { return identity_; }
    double balance() const { return balance_; }
    const std::vector<Position>& positions() const { return positions_; }
    const std::vector<RestingOrder>& resting_orders() const { return resting_; }
    const std::vector<ClosedDeal>& history() const { return history_; }

    // In the account currency; a symbol without a conversion rate counts as 0.
    double profit_of(const Market& market, const Position& position) const;
    double floating_profit(const Market& market) const;
    double equity(const Market& market) const;
    double margin(const Market& market) const;
    // Loss from the closing price to the stop for `lots` (0 when the stop is
    // already beyond the price); nothing when the symbol cannot be valued.
    std::optional<double> risk_to_stop(const Market& market, const SymbolSpec& spec, Side side,
                                       double from_price, double stop, double lots) const;

    Result<OrderOutcome> place(const Market& market, const OrderRequest& request, FillMode mode,
                               std::int64_t now_ms);
    // sl/tp: nothing leaves the level as it is, 0 removes it. Works on open
    // positions and resting orders alike.
    Result<ModifyOutcome> modify(const Market& market, std::int64_t ticket, std::optional<double> sl,
                            std::optional<double> tp);
    Result<CloseOutcome> close_partial(const Market& market, std::int64_t ticket, double lots,
                                       std::int64_t now_ms);
    CloseAllOutcome close_all(const Market& market, const std::optional<std::string>& symbol, CloseScope scope,
                              std::int64_t now_ms);

    // Fills resting orders the price has reached and closes positions whose
    // stop or target it has touched; says what it did, for the log.
    std::vector<std::string> on_prices(const Market& market, std::int64_t now_ms);

private:
    // What a price move of 1.0 on one lot is worth in the account currency;
    // 0 when the symbol cannot be valued.
    double value_per_price_unit(const Market& market, const std::string& symbol) const;
    CloseOutcome close_lots(const Market& market, std::size_t index, double lots, double price, std::int64_t now_ms);
    Result<double> checked_lots(const SymbolSpec& spec, double lots) const;

    AccountIdentity identity_;
    double balance_;
    std::int64_t next_ticket_;
    std::int64_t next_deal_;
    std::vector<Position> positions_;
    std::vector<RestingOrder> resting_;
    std::vector<ClosedDeal> history_;
};

}  // namespace vostrel::ea_sim
