#include "engine/risk/clock_time.hpp"

#include "core/text_unicode.hpp"

namespace vostrel::risk {

namespace {

// One or two ASCII digits at the front of text, taken off it.
std::optional<int> take_digits(std::string_view& text) {
    std::size_t count = 0;
    int value = 0;
    while (count < text.size() && count < 3 && text[count] >= '0' && text[count] <= '9') {
        value = value * 10 + (text[count] - '0');
        ++count;
    }
    if (count == 0 || count > 2) return std::nullopt;
    text.remove_prefix(count);
    return value;
}

}  // namespace

std::optional<ClockTime> parse_clock_time(std::string_view text) {
    std::string_view rest = text::trim(text);
    const auto hour = take_digits(rest);
    if (!hour || rest.empty() || rest.front() != ':') return std::nullopt;
    rest.remove_prefix(1);
    const auto minute = take_digits(rest);
    if (!minute || !rest.empty() || *hour > 23 || *minute > 59) return std::nullopt;
    return ClockTime{*hour, *minute};
}

}  // namespace vostrel::risk
