// Random input against the wire readers and writers: readers never crash
// and agree with themselves; writers never let a text field change the
// shape of a line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text_utf8.hpp"
#include "engine/bridge/wire_line.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_snapshot.hpp"

namespace vostrel::bridge {
namespace {

using namespace std::string_literals;

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

    template <class T>
    const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

    std::string bytes(std::size_t max_length) {
        std::string out(below(max_length + 1), '\0');
        for (char& c : out) c = static_cast<char>(below(256));
        return out;
    }

    double number() {
        static const std::vector<double> specials = {
            0.0, -0.0, 1e-9, -1e-9, 0.000005, 1e9, -1e300, std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
        if (chance(30)) return pick(specials);
        return std::uniform_real_distribution<double>(-1e6, 1e6)(engine_);
    }

    std::uint32_t u32() { return static_cast<std::uint32_t>(engine_()); }
    std::int64_t i64() { return static_cast<std::int64_t>(engine_()); }

private:
    std::mt19937_64 engine_;
};

const std::vector<std::string> reply_tokens = {
    "OK", "ERR", "REC", "QUOTE", "POSITIONS", "REQ_ID", "TICKET", "DEAL", "SNAPSHOT", "ORDER",
    "FILL_STATE", "FILLED", "PARTIAL", "PLACED", "LOTS", "FILLED_LOTS", "REMAINING_LOTS", "COUNT",
    "MARKET_COUNT", "PENDING_COUNT", "CAPS", "RISK1", "RISK1,HIST2", "RSTAT", "RISK", "TYPE", "BUY",
    "SELL", "SNAP_TIME", "QTIME", "ACCOUNT", "SYMBOL", "EQUITY", "ORISK_STAT", "ORISK", "OVOL",
    "OSIDE", "OENTRY", "OSL", "MTARGET", "MRISK_STAT", "MNEW_SL", "MRISK", "MTICKET", "VOL", "LIQ",
    "SL", "POINT", "TICK_SIZE", "TICK_VALUE", "LOT_MIN", "LOT_MAX", "LOT_STEP", "STOP_LEVEL",
    "MARGIN_MODE", "NETTING", "NO_STOP", "PENDING", "0", "-1", "+5", " 3 ", "1e999", "-1e-999",
    "nan", "-inf", "Infinity", "0.00001", "9223372036854775808", "18446744073709551616", ".5",
    "5.", "e5", "", " ", "\0"s, "\xff", "\xc3", "\u00a0", "\u3000",
};

std::string random_tail(Random& random) {
    std::string tail;
    const std::size_t count = random.below(40);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) tail += '|';
        tail += random.chance(95) ? random.pick(reply_tokens) : random.bytes(6);
    }
    return tail;
}

std::string random_reply(Random& random) {
    std::string line;
    // Often a usable snapshot head, so the snapshot reader sees deep input.
    if (random.chance(30)) return "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|1000|" + random_tail(random);
    if (random.chance(10)) line += random.pick<std::string>({" ", "\t", "\0"s, "\r\n"});
    const std::size_t count = random.below(24);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) line += '|';
        if (i == 0 && random.chance(90)) {
            line += random.pick<std::string>({"OK", "ERR"});
        } else if (i == 1 && random.chance(60)) {
            line += random.pick<std::string>({"SNAPSHOT", "ORDER", "TICKET", "POSITIONS"});
        } else {
            line += random.chance(90) ? random.pick(reply_tokens) : random.bytes(6);
        }
    }
    if (random.chance(10)) line += random.pick<std::string>({" ", "\n", "\0"s});
    return line;
}

TEST(WireFuzz, ReplyReadersNeverFailAndAgreeWithThemselves) {
    Random random(20240521);
    for (int i = 0; i < 40000; ++i) {
        const std::string line = random.chance(5) ? random.bytes(40) : random_reply(random);
        const auto ack = parse_reply_line(line);
        if (!ack) {
            EXPECT_FALSE(ack.error().text().empty());
            continue;
        }
        // The stored raw line reads back to the same reply.
        const auto again = parse_reply_line(ack->raw);
        ASSERT_TRUE(again.has_value()) << ack->raw;
        EXPECT_EQ(*again, *ack) << line;

        const double requested = random.chance(50) ? 0.5 : 1.25;
        if (const auto fill = parse_fill_fields(*ack, requested)) {
            EXPECT_TRUE(std::isfinite(fill->filled_lots) && fill->filled_lots >= 0.0) << line;
            EXPECT_TRUE(std::isfinite(fill->remaining_lots) && fill->remaining_lots >= 0.0) << line;
            EXPECT_GT(fill->ticket.value_or(1), 0) << line;
        } else {
            EXPECT_TRUE(ack->is_err);
        }
        const auto filled = reply_fill_value(ack->fields);
        EXPECT_TRUE(std::isfinite(filled.value_or(0.0))) << line;

        if (const auto snapshot = parse_snapshot_reply(*ack)) {
            EXPECT_EQ(snapshot->positions.size(), ack->records.size());
            EXPECT_TRUE(std::isfinite(snapshot->equity));
            for (const auto& row : snapshot->positions) {
                EXPECT_TRUE(row.risk_status == RiskStatus::Ok || !row.risk.has_value()) << line;
            }
        }
    }
}

std::string random_text(Random& random) {
    static const std::vector<std::string> pieces = {
        "EUR", "USD", "|", "@", "\"", " ", "\t", "\n", "\0"s, "\x7f", "\u0085", "\u009f", "\u00a0",
        "é", "€", "\xff", "\xe2\x82", "REC", "OK"};
    std::string out;
    const std::size_t count = random.below(12);
    for (std::size_t i = 0; i < count; ++i) out += random.pick(pieces);
    return out;
}

std::optional<std::string> maybe_text(Random& random) {
    if (random.chance(30)) return std::nullopt;
    return random_text(random);
}

Side random_side(Random& random) { return random.chance(50) ? Side::Buy : Side::Sell; }

struct Shaped {
    EaRequest request;
    std::size_t fields;
};

Shaped random_request(Random& random) {
    using namespace request;
    switch (random.below(13)) {
        case 0: return {Account{}, 1};
        case 1: return {Positions{static_cast<PositionFilter>(random.below(3)), maybe_text(random)}, 2};
        case 2: return {Quote{random_text(random)}, 2};
        case 3: {
            const std::uint32_t shift = random.chance(50) ? 0 : random.u32();
            return {Bars{random_text(random), random_text(random), random.u32(), shift}, shift == 0 ? 4u : 5u};
        }
        case 4:
            switch (random.below(3)) {
                case 0: return {Snapshot{random_text(random), probe::Plain{}}, 2};
                case 1: return {Snapshot{random_text(random), probe::Order{random_side(random), random.number(), random.u32()}}, 6};
                default: return {Snapshot{random_text(random), probe::Modify{random.i64(), random.number()}}, 5};
            }
        case 5: return {History{random.u32(), maybe_text(random)}, 3};
        case 6: return {Symbols{random.u32(), random.u32()}, 3};
        case 7: return {Ticks{random_text(random), random.u32(), random.u32()}, 4};
        case 8: return {Unticks{maybe_text(random)}, 2};
        case 9:
            return {CloseAll{maybe_text(random), static_cast<CloseScope>(random.below(3)), random.number(),
                             random.number(), random.i64()},
                    7};
        case 10: {
            std::optional<double> sl;
            std::optional<double> tp;
            if (random.chance(60)) sl = random.number();
            if (random.chance(60)) tp = random.number();
            return {Modify{random.i64(), sl, tp}, 4};
        }
        case 11: return {ClosePartial{random.i64(), random.number()}, 3};
        default:
            return {Order{random_side(random), random_text(random), random.number(), random.u32(), random.u32(),
                          random.i64(), maybe_text(random)},
                    7};
    }
}

bool carries_forbidden(std::string_view line) {
    for (const char32_t c : text::CodePoints(line)) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'"' || c == U'@') return true;
    }
    return false;
}

TEST(WireFuzz, TextFieldsNeverChangeTheShapeOfALine) {
    Random random(7);
    for (int i = 0; i < 20000; ++i) {
        const Shaped shaped = random_request(random);
        const std::string line = command_wire_line(shaped.request, "1700000000000123");
        std::size_t bars = 0;
        for (const char c : line) bars += c == '|' ? 1 : 0;
        EXPECT_EQ(bars + 1, shaped.fields) << line;
        EXPECT_TRUE(text::is_valid_utf8(line)) << line;
        EXPECT_FALSE(carries_forbidden(line)) << line;
        EXPECT_FALSE(command_wording(shaped.request).empty());
    }
}

}  // namespace
}  // namespace vostrel::bridge
