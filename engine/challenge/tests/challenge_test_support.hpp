#pragma once
// Instants and challenges for the challenge tests.

#include <chrono>
#include <cstdint>
#include <string>

#include "core/time.hpp"
#include "engine/challenge/challenge_record.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::challenge::testing {

// Unix milliseconds of a UTC calendar time.
inline std::int64_t utc_ms(int y, unsigned m, unsigned d, int hour = 0, int minute = 0, int second = 0) {
    const time::Date date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    return ((time::days_from_civil(date) * 24 + hour) * 60 + minute) * 60'000LL + second * 1'000LL;
}

// An active challenge of 10,000 on account "1001" with the given rules.
inline Challenge make_challenge(ChallengeRules rules = default_challenge_rules(), std::int64_t start_ms = 0) {
    Challenge challenge;
    challenge.id = 1;
    challenge.name = "Test";
    challenge.account = "1001";
    challenge.rules = std::move(rules);
    challenge.start_balance = 10'000.0;
    challenge.start_ms = start_ms;
    challenge.phase = 1;
    return challenge;
}

inline ChallengeDay day_record(std::string key, double start_balance, double start_equity, double balance,
                               bool traded = false) {
    ChallengeDay day;
    day.day = std::move(key);
    day.start_balance = start_balance;
    day.start_equity = start_equity;
    day.balance = balance;
    day.traded = traded;
    return day;
}

}  // namespace vostrel::challenge::testing
