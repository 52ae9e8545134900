#include "engine/risk/trading_sessions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/risk/tests/risk_test_support.hpp"

namespace vostrel::risk {
namespace {

using testing::utc_ms;

// 2024-03-06 is a Wednesday, 03-07 Thursday, 03-08 Friday, 03-09 Saturday.
class TradingSessions : public testing::ZoneFixture {};

TEST_F(TradingSessions, MembershipFollowsDaysTimesAndOvernightWindows) {
    const Session overnight{{5}, "22:00", "02:00"};
    const Session office{{1, 2, 3, 4, 5}, "09:00", "17:00"};
    const Session wednesday{{3}, "00:00", "00:00"};
    const Session broken{{8}, "09:00", "17:00"};
    struct Row {
        std::string name;
        Session session;
        std::int64_t now;
        bool inside;
    };
    const std::vector<Row> rows = {
        {"Friday 23:00", overnight, utc_ms(2024, 3, 8, 23), true},
        {"Saturday 01:30 belongs to Friday", overnight, utc_ms(2024, 3, 9, 1, 30), true},
        {"Saturday 02:00", overnight, utc_ms(2024, 3, 9, 2), false},
        {"Saturday 23:00", overnight, utc_ms(2024, 3, 9, 23), false},
        {"Thursday 01:00", overnight, utc_ms(2024, 3, 7, 1), false},
        {"open at 09:00:00", office, utc_ms(2024, 3, 6, 9), true},
        {"open at 16:59:59", office, utc_ms(2024, 3, 6, 16, 59, 59), true},
        {"closed at 17:00:00", office, utc_ms(2024, 3, 6, 17), false},
        {"closed on Saturday", office, utc_ms(2024, 3, 9, 10), false},
        {"whole Wednesday, early", wednesday, utc_ms(2024, 3, 6, 0), true},
        {"whole Wednesday, late", wednesday, utc_ms(2024, 3, 6, 23, 59, 59), true},
        {"Thursday 00:00", wednesday, utc_ms(2024, 3, 7, 0), false},
        {"an unreadable session is never open", broken, utc_ms(2024, 3, 6, 10), false},
    };
    for (const auto& row : rows) EXPECT_EQ(session_contains(row.session, row.now), row.inside) << row.name;
}

TEST_F(TradingSessions, SessionsUseTheLocalClock) {
    use_zone("EST5");  // 5 hours behind UTC, no daylight saving
    const Session office{{3}, "09:00", "17:00"};
    EXPECT_TRUE(session_contains(office, utc_ms(2024, 3, 6, 14)));   // 09:00 local
    EXPECT_FALSE(session_contains(office, utc_ms(2024, 3, 6, 9)));   // 04:00 local
}

TEST_F(TradingSessions, TradingDayStartsAtTheResetHour) {
    struct Row {
        std::string name;
        std::uint32_t reset_hour;
        std::int64_t now;
        std::string key;
        std::int64_t start;
    };
    const std::vector<Row> rows = {
        {"midnight reset, late evening", 0, utc_ms(2024, 3, 10, 23, 30), "2024-03-10", utc_ms(2024, 3, 10)},
        {"22:00 reset, just before", 22, utc_ms(2024, 3, 10, 21, 59), "2024-03-09", utc_ms(2024, 3, 9, 22)},
        {"22:00 reset, on the hour", 22, utc_ms(2024, 3, 10, 22), "2024-03-10", utc_ms(2024, 3, 10, 22)},
        {"across a year end", 5, utc_ms(2024, 1, 1, 4), "2023-12-31", utc_ms(2023, 12, 31, 5)},
    };
    for (const auto& row : rows) {
        const auto day = trading_day_start(row.reset_hour, row.now);
        ASSERT_TRUE(day.has_value()) << row.name;
        EXPECT_EQ(day->key, row.key) << row.name;
        EXPECT_EQ(day->start_ms, row.start) << row.name;
    }
}

TEST_F(TradingSessions, DaylightSavingChangesPickTheEarlierOrNow) {
    use_zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2024-10-27: 02:00-03:00 local happens twice; the first is 00:00 UTC.
    const auto repeated = trading_day_start(2, utc_ms(2024, 10, 27, 11));
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->key, "2024-10-27");
    EXPECT_EQ(repeated->start_ms, utc_ms(2024, 10, 27, 0));
    // 2024-03-31: 02:00 local never happens.
    const std::int64_t now = utc_ms(2024, 3, 31, 10);
    const auto skipped = trading_day_start(2, now);
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(skipped->key, "2024-03-31");
    EXPECT_EQ(skipped->start_ms, now);
    // An ordinary summer day: 02:00 CEST is 00:00 UTC.
    const auto summer = trading_day_start(2, utc_ms(2024, 7, 1, 12));
    ASSERT_TRUE(summer.has_value());
    EXPECT_EQ(summer->start_ms, utc_ms(2024, 7, 1, 0));
}

}  // namespace
}  // namespace vostrel::risk
