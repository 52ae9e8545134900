#pragma once
// Price files read into bars: MetaTrader history exports (tab separated,
// <DATE> style headers), vendors' CSV files and bare rows without a header.
// Pure functions of the text: no settings, no database, no lock. Times in the
// file are taken as the broker's clock; nothing converts zones.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "agents/bars/bar_store.hpp"
#include "core/result.hpp"

namespace vostrel::bars {

// What a price file holds: bars oldest first, one per time, and the largest
// number of price decimals seen in the close column (0..6).
struct PriceFile {
    std::vector<Bar> bars;
    std::uint32_t digits = 0;
    friend bool operator==(const PriceFile&, const PriceFile&) = default;
};

// Reads the whole content of a price file. The delimiter and whether a header
// row is there are settled from the first non-blank line. Rows that cannot be
// read are skipped; the error is a message for the trader when no row could be
// read at all (or the header lacks a required column).
Result<PriceFile> parse_price_csv(std::string_view content);

// Splits a line at every delimiter (quotes do not protect one); each field is
// trimmed of white space, then stripped of every double quote at either end.
// The fields view the line.
std::vector<std::string_view> split_csv_fields(std::string_view line, char delimiter);

// The leftmost header column whose normalised name (lower-cased, without
// '<', '>', blanks and '_') starts with one of `words` and contains none of
// `excluded`; nothing when no column qualifies.
std::optional<std::size_t> find_header_column(std::span<const std::string_view> header,
                                              std::span<const std::string_view> words,
                                              std::span<const std::string_view> excluded);

}  // namespace vostrel::bars
