#include "agents/bars/mt_time.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "core/text_unicode.hpp"
#include "core/time.hpp"

namespace vostrel::bars {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Walks a time text field by field; every field is 1..max_digits ASCII digits.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::optional<int> number(std::size_t max_digits) {
        std::size_t taken = 0;
        int value = 0;
        while (taken < max_digits && at_ < text_.size() && is_digit(text_[at_])) {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++taken;
        }
        if (taken == 0) return std::nullopt;
        return value;
    }

    bool take(char separator) {
        if (at_ >= text_.size() || text_[at_] != separator) return false;
        ++at_;
        return true;
    }

    bool at_end() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The three patterns share their beginnings, so one walk tries them in order:
// date and time with seconds, date and time, date alone.
std::optional<Fields> read_fields(std::string_view text) {
    FieldReader reader(text);
    Fields f;
    const auto year = reader.number(4);
    if (!year || !reader.take('.')) return std::nullopt;
    const auto month = reader.number(2);
    if (!month || !reader.take('.')) return std::nullopt;
    const auto day = reader.number(2);
    if (!day) return std::nullopt;
    f.year = *year;
    f.month = *month;
    f.day = *day;
    if (reader.at_end()) return f;

    if (!reader.take(' ')) return std::nullopt;
    const auto hour = reader.number(2);
    if (!hour || !reader.take(':')) return std::nullopt;
    const auto minute = reader.number(2);
    if (!minute) return std::nullopt;
    f.hour = *hour;
    f.minute = *minute;
    if (reader.at_end()) return f;

    if (!reader.take(':')) return std::nullopt;
    const auto second = reader.number(2);
    if (!second || !reader.at_end()) return std::nullopt;
    f.second = *second;
    return f;
}

// "+7200", "-3600", "7200": a sign at most, then digits only, within 64 bits.
std::optional<std::int64_t> parse_offset(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::nullopt;
    // Accumulated on the negative side, which holds one more value.
    std::int64_t value = 0;
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    for (const char c : text) {
        const int digit = c - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == lowest) return std::nullopt;
    return -value;
}

}  // namespace

std::optional<std::int64_t> parse_mt_datetime(std::string_view text) {
    std::string normal(text::trim(text));
    std::ranges::replace(normal, 'T', ' ');
    std::ranges::replace(normal, '-', '.');

    const auto f = read_fields(normal);
    if (!f) return std::nullopt;
    const time::Date date{std::chrono::year(f->year), std::chrono::month(static_cast<unsigned>(f->month)),
                          std::chrono::day(static_cast<unsigned>(f->day))};
    if (!date.ok() || f->hour > 23 || f->minute > 59 || f->second > 60) return std::nullopt;
    // A leap second counts as the second before it.
    const int second = std::min(f->second, 59);
    return time::days_from_civil(date) * kSecondsPerDay + f->hour * 3600 + f->minute * 60 + second;
}

std::string format_mt_time(std::int64_t seconds) {
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t of_day = seconds % kSecondsPerDay;
    if (of_day < 0) {
        of_day += kSecondsPerDay;
        days -= 1;
    }
    const auto date = time::civil_from_days(days);
    if (!date) return {};
    const int year = static_cast<int>(date->year());
    if (year < kFirstYear || year > kLastYear) return {};
    return fmt::format("{:04}.{:02}.{:02} {:02}:{:02}", year, static_cast<unsigned>(date->month()),
                       static_cast<unsigned>(date->day()), of_day / 3600, of_day % 3600 / 60);
}

std::optional<std::int64_t> timeframe_secs(std::string_view code) {
    const auto same = [&](std::string_view known) {
        return std::ranges::equal(code, known, [](char a, char b) {
            const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
            return upper(a) == upper(b);
        });
    };
    for (const auto& timeframe : kTimeframes) {
        if (same(timeframe.code)) return timeframe.seconds;
    }
    return std::nullopt;
}

std::optional<std::int64_t> broker_offset_secs(history::HistoryStore& store) {
    const auto stored = history::app_kv_get(store, history::kv_key::broker_offset_s);
    if (!stored) return std::nullopt;
    return parse_offset(*stored);
}

}  // namespace vostrel::bars
