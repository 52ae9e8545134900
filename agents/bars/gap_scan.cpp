#include "agents/bars/gap_scan.hpp"

#include <optional>

#include "agents/bars/mt_time.hpp"

namespace vostrel::bars {
namespace {

std::uint64_t minimum_run(std::int64_t tf) {
    if (tf < 61) return 15;
    if (tf < 301) return 3;
    return 1;
}

struct Hole {
    std::uint64_t expected = 0;
    std::uint64_t missing = 0;
    std::uint64_t holiday = 0;
    std::optional<std::int64_t> first;
    std::int64_t last = 0;
};

}  // namespace

GapScan find_gaps(std::span<const TimedBar> bars, std::int64_t tf, const MarketHours& hours, std::int64_t from_t,
                  std::int64_t to_t) {
    GapScan scan;
    if (tf <= 0 || bars.size() < 2) return scan;
    const std::uint64_t min_run = minimum_run(tf);
    HolidayMemo holiday;
    std::uint64_t walked = 0;

    for (std::size_t i = 1; i < bars.size() && !scan.at_least; ++i) {
        const std::int64_t a = bars[i - 1].t;
        const std::int64_t b = bars[i].t;
        std::int64_t slot = 0;
        // An overflowing first slot lies past every stored time: no hole.
        if (a > to_t || b < from_t || __builtin_add_overflow(a, tf, &slot) || b <= slot) continue;

        Hole hole;
        for (; slot < b;) {
            if (++walked > kSlotLimit) {
                scan.at_least = true;
                break;
            }
            const bool in_range = from_t <= slot && slot <= to_t;
            if (slot_is_open(hours, slot)) {
                if (holiday(slot)) {
                    if (in_range) ++hole.holiday;
                } else {
                    ++hole.expected;
                    if (in_range) {
                        ++hole.missing;
                        if (!hole.first) hole.first = slot;
                        hole.last = slot;
                    }
                }
            }
            if (__builtin_add_overflow(slot, tf, &slot)) break;
        }

        scan.holiday_missing += hole.holiday;
        if (hole.missing > 0 && hole.expected >= min_run) {
            scan.gaps.push_back(Gap{format_mt_time(*hole.first), format_mt_time(hole.last), *hole.first, hole.last,
                                    hole.missing});
            scan.missing += hole.missing;
        }
    }
    return scan;
}

nlohmann::ordered_json gap_json(const Gap& gap) {
    return nlohmann::ordered_json{{"from", gap.from},
                                  {"to", gap.to},
                                  {"from_t", gap.from_t},
                                  {"to_t", gap.to_t},
                                  {"missing", gap.missing}};
}

}  // namespace vostrel::bars
