#pragma once
// What the engine can ask of the MetaTrader terminal. Each request becomes
// one "|"-separated command line (wire_line.hpp); the Expert Advisor answers
// it with one reply line (wire_reply.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vostrel::bridge {

enum class Side { Buy, Sell };
enum class PositionFilter { All, Open, Pending };
enum class CloseScope { All, Open, Pending };

// "BUY", "SELL"
std::string_view wire_word(Side side);
// "POSITIONS", "POSITIONSOPEN", "POSITIONSPENDING"
std::string_view wire_word(PositionFilter filter);
// "ALL", "OPEN", "PENDING"
std::string_view wire_word(CloseScope scope);

namespace request {

// A snapshot may also ask the terminal to measure, before it is sent, the
// risk of an order or of a stop change.
namespace probe {
struct Plain {
    friend bool operator==(const Plain&, const Plain&) = default;
};
struct Order {
    Side side = Side::Buy;
    double lots = 0.0;
    std::uint32_t sl_points = 0;
    friend bool operator==(const Order&, const Order&) = default;
};
struct Modify {
    std::int64_t ticket = 0;
    double new_sl = 0.0;
    friend bool operator==(const Modify&, const Modify&) = default;
};
}  // namespace probe

using SnapshotProbe = std::variant<probe::Plain, probe::Order, probe::Modify>;

// The account figures.
struct Account {
    friend bool operator==(const Account&, const Account&) = default;
};

// Open positions and pending orders; no symbol means every symbol.
struct Positions {
    PositionFilter filter = PositionFilter::All;
    std::optional<std::string> symbol;
    friend bool operator==(const Positions&, const Positions&) = default;
};

// The symbol's quote and contract data.
struct Quote {
    std::string symbol;
    friend bool operator==(const Quote&, const Quote&) = default;
};

// `count` bars of the timeframe, skipping the `shift` newest.
struct Bars {
    std::string symbol;
    std::string timeframe;
    std::uint32_t count = 0;
    std::uint32_t shift = 0;
    friend bool operator==(const Bars&, const Bars&) = default;
};

// Account, quote and positions in one consistent picture.
struct Snapshot {
    std::string symbol;
    SnapshotProbe probe = probe::Plain{};
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The account history of the last `days` days.
struct History {
    std::uint32_t days = 0;
    std::optional<std::string> symbol;
    friend bool operator==(const History&, const History&) = default;
};

// One page of the terminal's symbol list.
struct Symbols {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    friend bool operator==(const Symbols&, const Symbols&) = default;
};

// Tick subscription; the two numbers mean what the Expert Advisor makes of them.
struct Ticks {
    std::string symbol;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    friend bool operator==(const Ticks&, const Ticks&) = default;
};

// Ends tick subscriptions, of one symbol or of all.
struct Unticks {
    std::optional<std::string> symbol;
    friend bool operator==(const Unticks&, const Unticks&) = default;
};

// Closes every matching position or deletes every matching pending order.
// The three numbers are the Expert Advisor's to interpret; flattening and
// pending-order cancellation send 0 in each.
struct CloseAll {
    std::optional<std::string> symbol;
    CloseScope scope = CloseScope::All;
    double first_number = 0.0;
    double second_number = 0.0;
    std::int64_t whole_number = 0;
    friend bool operator==(const CloseAll&, const CloseAll&) = default;
};

// New stop loss and take profit prices; an absent one stays as it is.
struct Modify {
    std::int64_t ticket = 0;
    std::optional<double> sl;
    std::optional<double> tp;
    friend bool operator==(const Modify&, const Modify&) = default;
};

// Far above any position's lots: the terminal closes the whole of it.
inline constexpr double kWholePositionLots = 1'000'000'000.0;

struct ClosePartial {
    std::int64_t ticket = 0;
    double lots = 0.0;
    friend bool operator==(const ClosePartial&, const ClosePartial&) = default;
};

// A market order with stop and target as distances in points (0 = none).
struct Order {
    Side side = Side::Buy;
    std::string symbol;
    double lots = 0.0;
    std::uint32_t sl_points = 0;
    std::uint32_t tp_points = 0;
    std::int64_t magic = 0;
    std::optional<std::string> comment;
    friend bool operator==(const Order&, const Order&) = default;
};

}  // namespace request

using SnapshotProbe = request::SnapshotProbe;

using EaRequest = std::variant<request::Account, request::Positions, request::Quote, request::Bars,
                               request::Snapshot, request::History, request::Symbols,
                               request::Ticks, request::Unticks, request::CloseAll,
                               request::Modify, request::ClosePartial, request::Order>;

}  // namespace vostrel::bridge
