#include "agents/bars/gap_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "agents/bars/tests/bar_times.hpp"

namespace vostrel::bars {

void PrintTo(const Gap& gap, std::ostream* out) { *out << gap.from << " .. " << gap.to << " missing " << gap.missing; }

namespace {

using testing::at;
using testing::bars_at;
using testing::bars_every;

constexpr std::int64_t kM1 = 60;
constexpr std::int64_t kH1 = 3600;
constexpr std::int64_t kW1 = 604800;

struct ExpectedGap {
    std::string from;
    std::string to;
    std::uint64_t missing;
};

struct ScanRow {
    std::string name;
    std::vector<std::int64_t> times;
    std::int64_t tf;
    std::int64_t from_t = kWholeSeriesFrom;
    std::int64_t to_t = kWholeSeriesTo;
    std::vector<ExpectedGap> gaps = {};
    std::uint64_t holiday_missing = 0;
};

std::vector<std::int64_t> hourly_without(std::int64_t first, std::int64_t last,
                                         const std::vector<std::int64_t>& left_out) {
    std::vector<std::int64_t> times;
    for (std::int64_t t = first; t <= last; t += kH1) {
        if (std::find(left_out.begin(), left_out.end(), t) == left_out.end()) times.push_back(t);
    }
    return times;
}

// Holes in an otherwise short series: fewer than 4 weeks, so the FX week
// decides which slots are expected (except for weekly bars).
TEST(GapScan, CountsOpenMissingBarsPerHole) {
    const std::vector<ScanRow> rows = {
        {"missing Monday 00:00 is outside the FX week", {at("2024.03.10 23:00"), at("2024.03.11 01:00")}, kH1},
        {"missing Friday 21:00 is outside the FX week", {at("2024.03.15 20:00"), at("2024.03.15 22:00")}, kH1},
        {"missing Wednesday 10:00 is a gap of one",
         {at("2024.03.13 09:00"), at("2024.03.13 11:00")},
         kH1,
         kWholeSeriesFrom,
         kWholeSeriesTo,
         {{"2024.03.13 10:00", "2024.03.13 10:00", 1}}},
        {"a weekend is no gap", {at("2024.03.15 20:00"), at("2024.03.18 01:00")}, kH1},
        {"14 missing minutes are too few", {at("2024.03.13 10:00"), at("2024.03.13 10:15")}, kM1},
        {"15 missing minutes are a gap",
         {at("2024.03.13 10:00"), at("2024.03.13 10:16")},
         kM1,
         kWholeSeriesFrom,
         kWholeSeriesTo,
         {{"2024.03.13 10:01", "2024.03.13 10:15", 15}}},
        // 9 holiday minutes on 26 December would lift 6 open ones to 15.
        {"holiday minutes do not count toward a gap",
         {at("2024.12.26 23:50"), at("2024.12.27 00:06")},
         kM1,
         kWholeSeriesFrom,
         kWholeSeriesTo,
         {},
         9},
        {"a hole over Christmas holds only holiday hours",
         {at("2024.12.24 20:00"), at("2024.12.26 20:00")},
         kH1,
         kWholeSeriesFrom,
         kWholeSeriesTo,
         {},
         47},
        {"weekly bars expect every week but New Year's",
         {at("2023.12.18 00:00"), at("2024.01.08 00:00"), at("2024.01.22 00:00")},
         kW1,
         kWholeSeriesFrom,
         kWholeSeriesTo,
         {{"2024.01.15 00:00", "2024.01.15 00:00", 1}},
         2},
        // Range scans: holes wholly before or after the range are not walked;
        // a hole straddling the start is judged whole but counts from it on.
        {"holes outside the range are not walked",
         hourly_without(at("2024.03.12 08:00"), at("2024.03.14 14:00"),
                        {at("2024.03.12 10:00"), at("2024.03.13 10:00"), at("2024.03.14 12:00")}),
         kH1,
         at("2024.03.12 10:30"),
         at("2024.03.14 11:30"),
         {{"2024.03.13 10:00", "2024.03.13 10:00", 1}}},
        {"a hole straddling the start counts from it on",
         {at("2024.03.13 10:00"), at("2024.03.13 10:21")},
         kM1,
         at("2024.03.13 10:16"),
         kWholeSeriesTo,
         {{"2024.03.13 10:16", "2024.03.13 10:20", 5}}},
        {"a hole straddling the end counts up to it",
         {at("2024.12.23 22:00"), at("2024.12.27 03:00")},
         kH1,
         kWholeSeriesFrom,
         at("2024.12.24 02:00"),
         {{"2024.12.23 23:00", "2024.12.23 23:00", 1}},
         3},
    };
    for (const auto& row : rows) {
        const auto bars = bars_at(row.times);
        const auto hours = learn_market_hours(bars, row.tf);
        const auto scan = find_gaps(bars, row.tf, hours, row.from_t, row.to_t);
        std::vector<Gap> expected;
        std::uint64_t missing = 0;
        for (const auto& gap : row.gaps) {
            expected.push_back(Gap{gap.from, gap.to, at(gap.from), at(gap.to), gap.missing});
            missing += gap.missing;
        }
        EXPECT_EQ(scan.gaps, expected) << row.name;
        EXPECT_EQ(scan.missing, missing) << row.name;
        EXPECT_EQ(scan.holiday_missing, row.holiday_missing) << row.name;
        EXPECT_FALSE(scan.at_least) << row.name;
    }
}

TEST(GapScan, LearnedHoursExpectOnlyTheSlotsTheSeriesTrades) {
    // Six weeks of H4 bars at 02:00, 06:00, ... from Monday to Friday.
    std::vector<TimedBar> bars;
    const std::int64_t monday = at("2024.02.05 02:00");
    for (int day = 0; day < 6 * 7; ++day) {
        if (day % 7 >= 5) continue;
        for (int bar = 0; bar < 6; ++bar) bars.push_back(testing::sound_bar(monday + day * 86400 + bar * 14400));
    }
    // Drop Wednesday 10:00 of the third week.
    std::erase_if(bars, [&](const TimedBar& bar) { return bar.t == at("2024.02.21 10:00"); });
    const auto hours = learn_market_hours(bars, 14400);
    ASSERT_TRUE(hours.learned);
    const auto scan = find_gaps(bars, 14400, hours);
    ASSERT_EQ(scan.gaps.size(), 1u);
    EXPECT_EQ(scan.gaps[0].from, "2024.02.21 10:00");
    EXPECT_EQ(scan.missing, 1u);
}

TEST(GapScan, StopsAtTheSlotLimitAndStillReportsTheHole) {
    // 40 years of one-minute slots pass the limit inside the first hole; the
    // second hole is never walked.
    const auto bars = bars_at({at("2000.01.03 00:00"), at("2040.01.02 00:00"), at("2040.01.03 00:00")});
    const MarketHours all_open{{}, 0, false, true, true};
    const auto scan = find_gaps(bars, kM1, all_open);
    EXPECT_TRUE(scan.at_least);
    ASSERT_EQ(scan.gaps.size(), 1u);
    EXPECT_EQ(scan.gaps[0].from, "2000.01.03 00:01");
    EXPECT_GT(scan.missing, kSlotLimit - kSlotLimit / 10);
    EXPECT_LT(scan.missing, kSlotLimit);
    EXPECT_EQ(scan.missing + scan.holiday_missing, kSlotLimit);
}

TEST(GapScan, TimesAtTheEndsOfTheClockDoNotOverflow) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const auto late = bars_at({kMax - 200, kMax - 30, kMax});
    const auto scan = find_gaps(late, kM1, learn_market_hours(late, kM1));
    EXPECT_FALSE(scan.at_least);
    EXPECT_LE(scan.missing, 2u);
    const auto early = bars_at({kMin, kMin + 3600});
    EXPECT_NO_THROW(find_gaps(early, kH1, learn_market_hours(early, kH1)));
    EXPECT_TRUE(find_gaps(bars_every(0, 3600, 60), 0, learn_market_hours(late, kM1)).gaps.empty());
}

}  // namespace
}  // namespace vostrel::bars
