#include "agents/bars/price_csv.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "agents/bars/mt_time.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::bars {
namespace {

// Larger whole numbers in a date column are milliseconds, smaller ones seconds.
constexpr std::int64_t kLargestSecondsValue = 100'000'000'000;
constexpr std::size_t kMostDecimalsCounted = 8;
constexpr std::uint32_t kMostDigits = 6;

bool is_ascii_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Unicode white space at both ends; ASCII ends are handled without decoding,
// which is what almost every price file holds.
std::string_view trim_white(std::string_view text) {
    while (!text.empty() && is_ascii_white(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_white(text.back())) text.remove_suffix(1);
    const auto non_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (!text.empty() && (non_ascii(text.front()) || non_ascii(text.back()))) return text::trim(text);
    return text;
}

// Every occurrence of `c` at either end goes, runs included.
std::string_view trim_char(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

// Kept lines: split at line feeds, trimmed, blank ones dropped. A carriage
// return before a line feed is white space at the line's end and goes too.
std::vector<std::string_view> kept_lines(std::string_view content) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const auto end = content.find('\n');
        const auto line = trim_white(content.substr(0, end));
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

char choose_delimiter(std::string_view first_line) {
    const auto commas = std::ranges::count(first_line, ',');
    const auto semicolons = std::ranges::count(first_line, ';');
    const auto tabs = std::ranges::count(first_line, '\t');
    const char candidate = commas > semicolons ? ',' : ';';
    return tabs >= std::max(commas, semicolons) ? '\t' : candidate;
}

std::string normalised_header(std::string_view name) {
    std::string lower = text::to_lower(name);
    std::erase_if(lower, [](char c) { return c == '<' || c == '>' || c == ' ' || c == '_'; });
    return lower;
}

// Removes the blanks inside a number such as "1 234.5"; `scratch` holds the
// result only when there were any.
std::string_view without_blanks(std::string_view field, std::string& scratch) {
    if (field.find(' ') == std::string_view::npos) return field;
    scratch.assign(field);
    std::erase(scratch, ' ');
    return scratch;
}

// Optional sign, digits with an optional fraction (".5" and "5." too), an
// optional exponent. No "nan", no "inf", no decimal comma.
bool is_decimal_number(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t digits = 0;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        std::size_t exponent_digits = 0;
        while (at < text.size() && is_digit(text[at])) ++at, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return at == text.size();
}

// A price or volume field. A value the store cannot keep (not a number,
// infinite, beyond the double range) counts as unreadable, so that one such
// row is skipped instead of failing the whole import.
std::optional<double> read_number(std::string_view field) {
    std::string scratch;
    std::string_view text = without_blanks(field, scratch);
    if (!is_decimal_number(text)) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    const auto value = decimal_from_literal(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// A date such as 05.01.2024 or 2024/01/05 rewritten year first, with any
// fraction of a second dropped; anything else goes to the reader unchanged.
std::optional<std::int64_t> read_dated_text(std::string_view text) {
    const auto blank = text.find(' ');
    const std::string_view date_part = text.substr(0, blank);
    std::string remainder;
    if (blank != std::string_view::npos) {
        const std::string_view rest = text.substr(blank + 1);
        remainder = " ";
        remainder += rest.substr(0, rest.find('.'));
    }
    std::array<std::string_view, 3> pieces;
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= date_part.size(); ++at) {
        if (at < date_part.size() && date_part[at] != '-' && date_part[at] != '.' && date_part[at] != '/') {
            continue;
        }
        if (count == pieces.size()) return parse_mt_datetime(text);
        pieces[count++] = date_part.substr(start, at - start);
        start = at + 1;
    }
    if (count == 3 && pieces[0].size() == 4) {
        return parse_mt_datetime(fmt::format("{}.{}.{}{}", pieces[0], pieces[1], pieces[2], remainder));
    }
    if (count == 3 && pieces[2].size() == 4) {
        return parse_mt_datetime(fmt::format("{}.{}.{}{}", pieces[2], pieces[1], pieces[0], remainder));
    }
    return parse_mt_datetime(text);
}

// A whole number is a Unix time (milliseconds when large); it is written as a
// minute and read back, so seconds within the minute fall away.
std::optional<std::int64_t> read_row_time(std::string_view text) {
    text = trim_white(text);
    if (const auto whole = parse_wire_integer(text)) {
        const std::int64_t seconds = *whole > kLargestSecondsValue ? *whole / 1000 : *whole;
        return parse_mt_datetime(format_mt_time(seconds));
    }
    return read_dated_text(text);
}

// Where a row's values stand. Header files settle it once; headerless rows
// each say whether field 1 is a separate time.
struct Columns {
    std::size_t date = 0;
    std::optional<std::size_t> time;
    std::size_t open = 1, high = 2, low = 3, close = 4;
    std::optional<std::size_t> volume = 5;
};

Columns headerless_columns(std::span<const std::string_view> fields) {
    if (fields.size() >= 2 && fields[1].find(':') != std::string_view::npos) {
        return Columns{.date = 0, .time = 1, .open = 2, .high = 3, .low = 4, .close = 5, .volume = 6};
    }
    return Columns{};
}

Result<Columns> header_columns(std::span<const std::string_view> header) {
    using Words = std::span<const std::string_view>;
    static constexpr std::array<std::string_view, 6> kDate = {"date",      "datetime", "time",
                                                               "timestamp", "gmttime",  "localtime"};
    static constexpr std::array<std::string_view, 1> kTime = {"time"};
    static constexpr std::array<std::string_view, 4> kNotTime = {"date", "stamp", "gmt", "local"};
    static constexpr std::array<std::string_view, 1> kOpen = {"open"};
    static constexpr std::array<std::string_view, 1> kHigh = {"high"};
    static constexpr std::array<std::string_view, 1> kLow = {"low"};
    static constexpr std::array<std::string_view, 1> kClose = {"close"};
    static constexpr std::array<std::string_view, 1> kNotClose = {"adj"};
    static constexpr std::array<std::string_view, 3> kVolume = {"tickvol", "volume", "vol"};

    Columns columns;
    const auto date = find_header_column(header, kDate, Words{});
    if (!date) return fail("no date column in the header");
    columns.date = *date;
    const auto time = find_header_column(header, kTime, kNotTime);
    columns.time = time && *time != *date ? time : std::nullopt;
    const auto open = find_header_column(header, kOpen, Words{});
    if (!open) return fail("no Open column");
    const auto high = find_header_column(header, kHigh, Words{});
    if (!high) return fail("no High column");
    const auto low = find_header_column(header, kLow, Words{});
    if (!low) return fail("no Low column");
    const auto close = find_header_column(header, kClose, kNotClose);
    if (!close) return fail("no Close column");
    columns.open = *open;
    columns.high = *high;
    columns.low = *low;
    columns.close = *close;
    columns.volume = find_header_column(header, kVolume, Words{});
    return columns;
}

// One accepted row; the time text is written only for the rows that remain.
struct Record {
    std::int64_t t = 0;
    double open = 0.0, high = 0.0, low = 0.0, close = 0.0, volume = 0.0;
};

std::optional<std::string_view> field_at(std::span<const std::string_view> fields, std::size_t index) {
    if (index >= fields.size()) return std::nullopt;
    return fields[index];
}

std::optional<double> number_at(std::span<const std::string_view> fields, std::size_t index) {
    const auto field = field_at(fields, index);
    return field ? read_number(*field) : std::nullopt;
}

// A row is taken when its time and four prices read, high is not below low
// and open is above 0 (comparisons with NaN cannot pass, and none gets here).
std::optional<Record> read_row(std::span<const std::string_view> fields, const Columns& columns) {
    std::string time_text(field_at(fields, columns.date).value_or(std::string_view{}));
    if (columns.time) {
        if (const auto time = field_at(fields, *columns.time)) {
            time_text += ' ';
            time_text += *time;
        }
    }
    const auto t = read_row_time(time_text);
    if (!t) return std::nullopt;
    const auto open = number_at(fields, columns.open);
    const auto high = number_at(fields, columns.high);
    const auto low = number_at(fields, columns.low);
    const auto close = number_at(fields, columns.close);
    if (!open || !high || !low || !close) return std::nullopt;
    if (!(*high >= *low) || !(*open > 0.0)) return std::nullopt;
    Record record{.t = *t, .open = *open, .high = *high, .low = *low, .close = *close};
    if (columns.volume) {
        const auto volume = number_at(fields, *columns.volume);
        if (volume && *volume > 0.0) record.volume = *volume;
    }
    return record;
}

// Reuses `fields` so a long file does not allocate per line.
void split_into(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
    fields.clear();
    while (true) {
        const auto end = line.find(delimiter);
        fields.push_back(trim_char(trim_white(line.substr(0, end)), '"'));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end + 1);
    }
}

std::size_t close_decimals(std::string_view close_field) {
    const auto point = close_field.find('.');
    if (point == std::string_view::npos) return 0;
    return std::min(close_field.size() - point - 1, kMostDecimalsCounted);
}

std::string no_bars_message(std::uint64_t skipped) {
    return fmt::format(
        "no bars could be read ({} {} skipped). Expected columns: date[, time], open, high, low, close[, volume].",
        skipped, skipped == 1 ? "line" : "lines");
}

}  // namespace

std::vector<std::string_view> split_csv_fields(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    split_into(line, delimiter, fields);
    return fields;
}

std::optional<std::size_t> find_header_column(std::span<const std::string_view> header,
                                              std::span<const std::string_view> words,
                                              std::span<const std::string_view> excluded) {
    for (std::size_t index = 0; index < header.size(); ++index) {
        const std::string name = normalised_header(header[index]);
        const auto starts = [&](std::string_view word) { return name.starts_with(word); };
        const auto contains = [&](std::string_view word) { return name.find(word) != std::string::npos; };
        if (std::ranges::any_of(words, starts) && std::ranges::none_of(excluded, contains)) return index;
    }
    return std::nullopt;
}

Result<PriceFile> parse_price_csv(std::string_view content) {
    const std::vector<std::string_view> lines = kept_lines(content);
    if (lines.empty()) return fail("the file is empty");

    const char delimiter = choose_delimiter(lines.front());
    const auto first_fields = split_csv_fields(lines.front(), delimiter);
    const bool has_header = first_fields.front().empty() || !is_digit(first_fields.front().front());
    std::optional<Columns> header;
    if (has_header) {
        auto columns = header_columns(first_fields);
        if (!columns) return std::unexpected(columns.error());
        header = *columns;
    }

    std::vector<Record> records;
    records.reserve(lines.size());
    std::uint64_t skipped = 0;
    std::size_t decimals = 0;
    std::vector<std::string_view> fields;
    for (std::size_t i = has_header ? 1 : 0; i < lines.size(); ++i) {
        split_into(lines[i], delimiter, fields);
        const Columns columns = header ? *header : headerless_columns(fields);
        const auto record = read_row(fields, columns);
        if (!record) {
            ++skipped;
            continue;
        }
        decimals = std::max(decimals, close_decimals(fields[columns.close]));
        records.push_back(*record);
    }
    if (records.empty()) return fail(no_bars_message(skipped));

    // Equal times keep their file order, so the first row of a time is kept.
    std::ranges::stable_sort(records, {}, &Record::t);
    const auto repeated = std::ranges::unique(records, {}, &Record::t);
    records.erase(repeated.begin(), repeated.end());

    PriceFile file;
    file.digits = static_cast<std::uint32_t>(std::min<std::size_t>(decimals, kMostDigits));
    file.bars.reserve(records.size());
    for (const Record& r : records) {
        file.bars.push_back(Bar{format_mt_time(r.t), r.open, r.high, r.low, r.close, r.volume});
    }
    return file;
}

}  // namespace vostrel::bars
