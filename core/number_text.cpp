#include "core/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vostrel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    return std::ranges::equal(text, lower_word, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// Plain or scientific notation of a finite value from its shortest digits.
// Plain notation is used while the exponent lies in -5..15.
std::string finite_float_text(double value, bool plus_in_exponent) {
    const ShortestDecimal d = shortest_decimal(value);
    std::string out = d.negative ? "-" : "";
    if (d.digits == "0") return out + "0.0";
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    if (e >= -5 && e <= 15) {
        if (e < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += d.digits;
        } else if (e <= n - 2) {
            out.append(d.digits, 0, static_cast<std::size_t>(e + 1));
            out += '.';
            out.append(d.digits, static_cast<std::size_t>(e + 1));
        } else {
            out += d.digits;
            out.append(static_cast<std::size_t>(e - n + 1), '0');
            out += ".0";
        }
        return out;
    }
    out += d.digits[0];
    if (n > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += 'e';
    if (e < 0) {
        out += '-';
    } else if (plus_in_exponent) {
        out += '+';
    }
    out += std::to_string(e < 0 ? -e : e);
    return out;
}

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

// Order of magnitude of a nonzero literal (digits, optional fraction,
// optional exponent; no sign): positive when it is at least 1.
long long magnitude_of(std::string_view literal) {
    long long position = 0;  // power of ten of the next digit, relative to the point
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    while (i < literal.size() && is_digit(literal[i])) {
        ++integer_digits;
        ++i;
    }
    long long first_nonzero = std::numeric_limits<long long>::min();
    for (std::size_t k = 0; k < integer_digits; ++k) {
        if (literal[k] != '0') {
            first_nonzero = static_cast<long long>(integer_digits - k) - 1;
            break;
        }
    }
    if (i < literal.size() && literal[i] == '.') {
        ++i;
        position = -1;
        while (i < literal.size() && is_digit(literal[i])) {
            if (first_nonzero == std::numeric_limits<long long>::min() && literal[i] != '0') {
                first_nonzero = position;
            }
            --position;
            ++i;
        }
    }
    long long exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
            negative = literal[i] == '-';
            ++i;
        }
        for (; i < literal.size() && is_digit(literal[i]); ++i) {
            exponent = std::min(exponent * 10 + (literal[i] - '0'), 1'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    if (first_nonzero == std::numeric_limits<long long>::min()) return -1;  // all zeros
    return first_nonzero + exponent;
}

// Checks the reply-line grammar of a number without its sign.
bool is_decimal_literal(std::string_view s) {
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
        ++i;
        ++integer_digits;
    }
    std::size_t fraction_digits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++fraction_digits;
        }
    }
    if (integer_digits + fraction_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) return false;
    }
    return i == s.size();
}

}  // namespace

ShortestDecimal shortest_decimal(double finite_value) {
    ShortestDecimal out;
    out.negative = std::signbit(finite_value);
    const double magnitude = std::fabs(finite_value);
    if (magnitude == 0.0) {
        out.digits.push_back('0');  // assigning a literal trips a false -Wrestrict in g++ 12
        return out;
    }
    std::array<char, 40> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e)) {
        if (c != '.') out.digits += c;
    }
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.exponent);
    return out;
}

std::string float_text(double value) {
    if (!std::isfinite(value)) return "null";
    return finite_float_text(value, true);
}

std::string float_text_for_messages(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    return finite_float_text(value, false);
}

std::string decimal_sentence_text(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    const ShortestDecimal d = shortest_decimal(value);
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    if (e >= n - 1) {
        out += d.digits;
        out.append(static_cast<std::size_t>(e - n + 1), '0');
    } else if (e >= 0) {
        out.append(d.digits, 0, static_cast<std::size_t>(e + 1));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(e + 1));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += d.digits;
    }
    return out;
}

std::string wire_number(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 5);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text.empty() || text == "-" || text == "-0") return "0";
    return text;
}

std::optional<double> decimal_from_literal(std::string_view literal) {
    double value = 0.0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec == std::errc()) return value;
    if (result.ec != std::errc::result_out_of_range) return std::nullopt;
    const bool negative = !literal.empty() && literal.front() == '-';
    if (negative) literal.remove_prefix(1);
    if (magnitude_of(literal) >= 0) return std::nullopt;
    return negative ? -0.0 : 0.0;
}

std::optional<double> parse_wire_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
        return negative ? -infinity : infinity;
    }
    if (equals_ignoring_case(text, "nan")) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return negative ? -nan : nan;
    }
    if (!is_decimal_literal(text)) return std::nullopt;
    const std::optional<double> magnitude = decimal_from_literal(text);
    const double value = magnitude ? *magnitude : infinity;
    return negative ? -value : value;
}

std::optional<std::int64_t> parse_wire_integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty() || text == "-") return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace vostrel
