#include "core/json_reader.hpp"

#include <algorithm>
#include <limits>

#include "core/number_text.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::json {
namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes that end the plain run of a string: quote, backslash, control characters.
bool ends_plain_run(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

}  // namespace

std::optional<unsigned char> TextReader::peek() const {
    if (index_ >= text_.size()) return std::nullopt;
    return static_cast<unsigned char>(text_[index_]);
}

std::optional<unsigned char> TextReader::skip_whitespace() {
    while (index_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[index_]);
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
        ++index_;
    }
    return std::nullopt;
}

Position TextReader::position_of(std::size_t index) const {
    const std::string_view before = text_.substr(0, index);
    const std::size_t last_break = before.rfind('\n');
    const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    const auto breaks = std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
    return Position{static_cast<std::size_t>(breaks) + 1, index - line_start};
}

Position TextReader::peek_position() const { return position_of(std::min(text_.size(), index_ + 1)); }

ReadError TextReader::error_here(std::string_view message) const {
    return ReadError{std::string(message), position()};
}

ReadError TextReader::error_at_peek(std::string_view message) const {
    return ReadError{std::string(message), peek_position()};
}

ReadError TextReader::placed(ReadError error) const {
    if (!error.position) error.position = position();
    return error;
}

ReadResult<void> TextReader::expect_literal(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= text_.size()) return std::unexpected(error_here(message::eof_value));
        const char c = text_[index_++];
        if (c != expected) return std::unexpected(error_here(message::expected_ident));
    }
    return {};
}

ReadResult<Number> TextReader::read_number(bool positive) {
    const std::size_t start = positive ? index_ : index_ - 1;
    std::uint64_t significand = 0;
    bool too_long = false;  // beyond 64 bits: read as a decimal

    const auto first = peek();
    if (!first || !is_digit(*first)) {
        if (first) ++index_;
        return std::unexpected(error_here(message::invalid_number));
    }
    ++index_;
    if (*first == '0') {
        if (const auto c = peek(); c && is_digit(*c)) {
            return std::unexpected(error_at_peek(message::invalid_number));
        }
    } else {
        significand = *first - '0';
        for (auto c = peek(); c && is_digit(*c); c = peek()) {
            const unsigned digit = *c - '0';
            if (!too_long && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                too_long = true;
            }
            if (!too_long) significand = significand * 10 + digit;
            ++index_;
        }
    }

    bool decimal = too_long;
    if (peek() == '.') {
        decimal = true;
        ++index_;
        bool any_digit = false;
        for (auto c = peek(); c && is_digit(*c); c = peek()) {
            any_digit = true;
            ++index_;
        }
        if (!any_digit) {
            return std::unexpected(
                error_at_peek(peek() ? message::invalid_number : message::eof_value));
        }
    }
    if (const auto c = peek(); c == 'e' || c == 'E') {
        decimal = true;
        ++index_;
        if (const auto sign = peek(); sign == '+' || sign == '-') ++index_;
        const auto digit = peek();
        if (!digit) return std::unexpected(error_here(message::eof_value));
        ++index_;
        if (!is_digit(*digit)) return std::unexpected(error_here(message::invalid_number));
        for (auto d = peek(); d && is_digit(*d); d = peek()) ++index_;
    }

    if (!decimal) {
        if (positive) return Number(significand);
        constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
        // "-0" and whole numbers below the signed range are decimals.
        if (significand != 0 && significand <= most_negative) {
            return Number(significand == most_negative ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(significand));
        }
    }
    const auto value = decimal_from_literal(text_.substr(start, index_ - start));
    if (!value) return std::unexpected(error_here(message::number_out_of_range));
    return Number(*value);
}

ReadResult<unsigned> TextReader::read_hex4() {
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        return std::unexpected(error_here(message::eof_string));
    }
    unsigned value = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(static_cast<unsigned char>(text_[index_ + i]));
        valid = valid && digit >= 0;
        value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
    }
    index_ += 4;
    if (!valid) return std::unexpected(error_here(message::invalid_escape));
    return value;
}

ReadResult<void> TextReader::read_escape(std::string& out) {
    if (index_ >= text_.size()) return std::unexpected(error_here(message::eof_string));
    const char c = text_[index_++];
    switch (c) {
        case '"': out += '"'; return {};
        case '\\': out += '\\'; return {};
        case '/': out += '/'; return {};
        case 'b': out += '\b'; return {};
        case 'f': out += '\f'; return {};
        case 'n': out += '\n'; return {};
        case 'r': out += '\r'; return {};
        case 't': out += '\t'; return {};
        case 'u': break;
        default: return std::unexpected(error_here(message::invalid_escape));
    }
    const auto lead = read_hex4();
    if (!lead) return std::unexpected(lead.error());
    if (*lead >= 0xDC00 && *lead <= 0xDFFF) {
        return std::unexpected(error_here(message::lone_leading_surrogate));
    }
    if (*lead < 0xD800 || *lead > 0xDBFF) {
        text::append_utf8(out, static_cast<char32_t>(*lead));
        return {};
    }
    // A leading surrogate must be followed by \u and a trailing one.
    for (char expected : {'\\', 'u'}) {
        if (index_ >= text_.size()) return std::unexpected(error_here(message::eof_string));
        if (text_[index_++] != expected) {
            return std::unexpected(error_here(message::unexpected_end_of_hex_escape));
        }
    }
    const auto trail = read_hex4();
    if (!trail) return std::unexpected(trail.error());
    if (*trail < 0xDC00 || *trail > 0xDFFF) {
        return std::unexpected(error_here(message::lone_leading_surrogate));
    }
    const char32_t code_point = 0x10000 + ((*lead - 0xD800) << 10) + (*trail - 0xDC00);
    text::append_utf8(out, code_point);
    return {};
}

ReadResult<void> TextReader::read_string(std::string& out) {
    const std::size_t out_start = out.size();
    std::size_t run_start = index_;
    while (true) {
        while (index_ < text_.size() && !ends_plain_run(static_cast<unsigned char>(text_[index_]))) {
            ++index_;
        }
        if (index_ == text_.size()) return std::unexpected(error_here(message::eof_string));
        const char c = text_[index_];
        out.append(text_.substr(run_start, index_ - run_start));
        ++index_;
        if (c == '"') break;
        if (c != '\\') return std::unexpected(error_here(message::control_character));
        if (auto ok = read_escape(out); !ok) return ok;
        run_start = index_;
    }
    if (!text::is_valid_utf8(std::string_view(out).substr(out_start))) {
        return std::unexpected(error_here(message::invalid_code_point));
    }
    return {};
}

ReadError TextReader::invalid_type_here(std::string_view expected) {
    std::string what;
    switch (peek().value_or(0)) {
        case 'n':
            advance();
            if (auto ok = expect_literal("ull"); !ok) return ok.error();
            what = found::null();
            break;
        case 't':
            advance();
            if (auto ok = expect_literal("rue"); !ok) return ok.error();
            what = found::boolean(true);
            break;
        case 'f':
            advance();
            if (auto ok = expect_literal("alse"); !ok) return ok.error();
            what = found::boolean(false);
            break;
        case '"': {
            advance();
            scratch_.clear();
            if (auto ok = read_string(scratch_); !ok) return ok.error();
            what = found::string(scratch_);
            break;
        }
        case '[': what = found::sequence(); break;
        case '{': what = found::map(); break;
        default: {
            const auto c = peek().value_or(0);
            if (c != '-' && !is_digit(c)) return error_at_peek(message::expected_value);
            if (c == '-') advance();
            auto number = read_number(c != '-');
            if (!number) return number.error();
            what = found::number(*number);
        }
    }
    return error_here(message::invalid_type(what, expected));
}

ReadResult<Number> TextReader::read_number_value(std::string_view expected) {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_value));
    if (*next == '-') {
        advance();
        return read_number(false);
    }
    if (is_digit(*next)) return read_number(true);
    return std::unexpected(invalid_type_here(expected));
}

ReadResult<std::string> TextReader::read_string_value(std::string_view expected) {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_value));
    if (*next != '"') return std::unexpected(invalid_type_here(expected));
    advance();
    std::string text;
    if (auto ok = read_string(text); !ok) return std::unexpected(std::move(ok.error()));
    return text;
}

ReadResult<bool> TextReader::next_element(bool& first) {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_list));
    if (*next == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (*next != ',') return std::unexpected(error_at_peek(message::expected_list_comma_or_end));
    advance();
    const auto after = skip_whitespace();
    if (!after) return std::unexpected(error_at_peek(message::eof_value));
    if (*after == ']') return std::unexpected(error_at_peek(message::trailing_comma));
    return true;
}

ReadResult<bool> TextReader::next_key(bool& first) {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_object));
    if (*next == '}') return false;
    if (first) {
        first = false;
        if (*next == '"') return true;
        return std::unexpected(error_at_peek(message::key_must_be_string));
    }
    if (*next != ',') return std::unexpected(error_at_peek(message::expected_object_comma_or_end));
    advance();
    const auto after = skip_whitespace();
    if (!after) return std::unexpected(error_at_peek(message::eof_value));
    if (*after == '"') return true;
    if (*after == '}') return std::unexpected(error_at_peek(message::trailing_comma));
    return std::unexpected(error_at_peek(message::key_must_be_string));
}

ReadResult<void> TextReader::expect_colon() {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_object));
    if (*next != ':') return std::unexpected(error_at_peek(message::expected_colon));
    advance();
    return {};
}

ReadResult<void> TextReader::enter() {
    if (--remaining_depth_ == 0) return std::unexpected(error_at_peek(message::recursion_limit));
    return {};
}

ReadResult<void> TextReader::end_array() {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_list));
    if (*next == ']') {
        advance();
        return {};
    }
    if (*next == ',') {
        advance();
        if (skip_whitespace() == ']') return std::unexpected(error_at_peek(message::trailing_comma));
    }
    return std::unexpected(error_at_peek(message::trailing_characters));
}

ReadResult<void> TextReader::end_object() {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_object));
    if (*next == '}') {
        advance();
        return {};
    }
    if (*next == ',') return std::unexpected(error_at_peek(message::trailing_comma));
    return std::unexpected(error_at_peek(message::trailing_characters));
}

ReadResult<void> TextReader::skip_value() {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_value));
    switch (*next) {
        case 'n': advance(); return expect_literal("ull");
        case 't': advance(); return expect_literal("rue");
        case 'f': advance(); return expect_literal("alse");
        case '"':
            advance();
            scratch_.clear();
            return read_string(scratch_);
        case '[':
            return in_array([&]() -> ReadResult<void> {
                bool first = true;
                while (true) {
                    auto more = next_element(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) return {};
                    if (auto ok = skip_value(); !ok) return ok;
                }
            });
        case '{':
            return in_object([&]() -> ReadResult<void> {
                bool first = true;
                while (true) {
                    auto more = next_key(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) return {};
                    advance();
                    scratch_.clear();
                    if (auto ok = read_string(scratch_); !ok) return ok;
                    if (auto ok = expect_colon(); !ok) return ok;
                    if (auto ok = skip_value(); !ok) return ok;
                }
            });
        default:
            if (*next == '-' || is_digit(*next)) {
                const bool positive = *next != '-';
                if (!positive) advance();
                auto number = read_number(positive);
                if (!number) return std::unexpected(std::move(number.error()));
                return {};
            }
            return std::unexpected(error_at_peek(message::expected_value));
    }
}

ReadResult<void> TextReader::finish() {
    if (skip_whitespace()) return std::unexpected(error_at_peek(message::trailing_characters));
    return {};
}

namespace {

template <class Tree>
Result<Tree> parse_whole(std::string_view text) {
    TextReader reader(text);
    auto value = reader.read_value<Tree>();
    if (!value) return fail(value.error().sentence());
    if (auto end = reader.finish(); !end) return fail(end.error().sentence());
    return std::move(*value);
}

}  // namespace

Result<Value> parse_json(std::string_view text) { return parse_whole<Value>(text); }

Result<OrderedValue> parse_json_ordered(std::string_view text) {
    return parse_whole<OrderedValue>(text);
}

}  // namespace vostrel::json
