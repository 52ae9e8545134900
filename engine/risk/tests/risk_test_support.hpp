#pragma once
// Instants for the risk tests and a fixture that pins the local zone.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/time.hpp"

namespace vostrel::risk::testing {

// Unix milliseconds of a UTC calendar time.
inline std::int64_t utc_ms(int y, unsigned m, unsigned d, int hour = 0, int minute = 0, int second = 0) {
    const time::Date date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    return ((time::days_from_civil(date) * 24 + hour) * 60 + minute) * 60'000LL + second * 1'000LL;
}

// Runs each test in the given zone and puts the previous one back after.
class ZoneFixture : public ::testing::Test {
protected:
    void use_zone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void SetUp() override {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        use_zone("UTC");
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace vostrel::risk::testing
