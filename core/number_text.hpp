#pragma once
// Numbers to text and back in the handful of fixed forms the program uses:
// the stored-document form of a decimal, the form inside reader messages,
// the plain form inside sentences, and the fields of bridge lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel {

// The shortest digit string that reads back as exactly the same double:
// value = d1.d2...dn x 10^exponent. Zero gives digits "0" and exponent 0.
struct ShortestDecimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};
ShortestDecimal shortest_decimal(double finite_value);

// Stored documents: "1.0", "100.0", "0.5", "0.00001", "1e-6", "1e+16",
// "1.5e-7"; plain notation while the exponent is -5..15. Not finite: "null".
std::string float_text(double value);

// Reader messages: as float_text but "1e16" (no "+"), and "NaN", "inf",
// "-inf" for values that are not finite.
std::string float_text_for_messages(double value);

// Inside sentences: shortest round trip, never an exponent and no ".0":
// 3.0 -> "3", 0.1 -> "0.1", 1e20 -> "100000000000000000000", 1e-7 -> "0.0000001".
std::string decimal_sentence_text(double value);

// Bridge line fields: five decimals with trailing zeros and then a trailing
// point removed; 2.0 -> "2", 1.234567 -> "1.23457"; never "-0".
std::string wire_number(double value);

// A decimal literal whose grammar the caller already checked ("-12.5e3",
// "1.", ".5"; no "+"), correctly rounded. Beyond the double range it gives
// nullopt; below it, a zero of the literal's sign.
std::optional<double> decimal_from_literal(std::string_view literal);

// Decimal values of reply lines: optional sign, digits with an optional
// fraction (".5" and "5." too), optional exponent, or "inf", "infinity",
// "nan" in any letter case. No white space. Too large gives an infinity,
// too small zero.
std::optional<double> parse_wire_decimal(std::string_view text);

// Whole values of reply lines: optional "+" or "-", then decimal digits,
// within the signed 64-bit range.
std::optional<std::int64_t> parse_wire_integer(std::string_view text);

}  // namespace vostrel
