#include "tools/ea-sim/bars.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "tools/ea-sim/market.hpp"

namespace vostrel::ea_sim {

namespace {

std::uint64_t mix(std::uint64_t value) {
    // splitmix64's finaliser: a well-spread hash of one 64-bit value.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

std::uint64_t name_hash(std::string_view name) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash;
}

// A value in [-1, 1) fixed by the three inputs.
double noise(std::uint64_t seed, std::uint64_t symbol, std::int64_t time) {
    const std::uint64_t h = mix(seed ^ mix(symbol ^ mix(static_cast<std::uint64_t>(time))));
    return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

// The made-up price path: a weekly and a daily swing plus a little noise.
double path(const SymbolSpec& spec, std::uint64_t seed, std::uint64_t symbol, std::int64_t time) {
    constexpr double two_pi = 2.0 * std::numbers::pi;
    const double phase = static_cast<double>(mix(seed ^ symbol) % 1000) / 1000.0 * two_pi;
    const double t = static_cast<double>(time);
    return spec.start_bid * (1.0 + 0.02 * std::sin(t / (7.0 * 86400.0) * two_pi + phase) +
                             0.004 * std::sin(t / 86400.0 * two_pi + 2.0 * phase) +
                             0.0008 * noise(seed, symbol, time));
}

}  // namespace

std::optional<std::int64_t> timeframe_seconds(std::string_view timeframe) {
    static constexpr std::array<std::pair<std::string_view, std::int64_t>, 8> kTable = {{
        {"M1", 60}, {"M5", 300}, {"M15", 900}, {"M30", 1800},
        {"H1", 3600}, {"H4", 14400}, {"D1", 86400}, {"W1", 604800},
    }};
    for (const auto& [code, seconds] : kTable) {
        const bool same = code.size() == timeframe.size() &&
                          std::equal(code.begin(), code.end(), timeframe.begin(), [](char a, char b) {
                              return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
                          });
        if (same) return seconds;
    }
    return std::nullopt;
}

std::vector<Bar> make_bars(const SymbolSpec& spec, double live_bid, std::int64_t timeframe_s, std::uint32_t count,
                           std::uint32_t shift, std::int64_t now_broker_s, std::uint64_t seed) {
    std::vector<Bar> bars;
    if (shift >= kBarsAvailable || timeframe_s <= 0) return bars;
    const std::uint32_t take = std::min(count, kBarsAvailable - shift);
    const std::uint64_t symbol = name_hash(spec.name);
    const std::int64_t current_open = now_broker_s - now_broker_s % timeframe_s;
    // Shift the whole path so that it meets the live price now.
    const double anchor = live_bid - path(spec, seed, symbol, now_broker_s);
    const double floor_price = spec.point();
    auto price_at = [&](std::int64_t time) {
        return round_to_digits(std::max(path(spec, seed, symbol, time) + anchor, floor_price), spec.digits);
    };

    bars.reserve(take);
    for (std::uint32_t i = take; i-- > 0;) {
        const std::int64_t index = static_cast<std::int64_t>(shift) + i;  // 0: the bar forming now
        const std::int64_t open_time = current_open - index * timeframe_s;
        Bar bar;
        bar.time = open_time;
        bar.open = price_at(open_time);
        bar.close = index == 0 ? live_bid : price_at(open_time + timeframe_s);
        const double reach = spec.start_bid * 0.0005 * std::sqrt(static_cast<double>(timeframe_s) / 60.0) / 10.0;
        bar.high = round_to_digits(
            std::max(bar.open, bar.close) + std::abs(noise(seed + 1, symbol, open_time)) * reach, spec.digits);
        bar.low = round_to_digits(
            std::max(std::min(bar.open, bar.close) - std::abs(noise(seed + 2, symbol, open_time)) * reach,
                     floor_price),
            spec.digits);
        bar.volume = 100 + static_cast<std::int64_t>(mix(seed ^ symbol ^ static_cast<std::uint64_t>(open_time)) % 900);
        bars.push_back(bar);
    }
    return bars;
}

}  // namespace vostrel::ea_sim
