#include "tools/ea-sim/reply_line.hpp"

#include <cmath>

#include <fmt/format.h>

namespace vostrel::ea_sim {

std::string clean_piece(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '|' || byte < 0x20 || byte == 0x7f) continue;
        out.push_back(c);
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

ReplyLine ReplyLine::ok(std::string_view kind) { return ReplyLine("OK|" + clean_piece(kind)); }

ReplyLine ReplyLine::err(std::string_view code, std::string_view message) {
    ReplyLine line("ERR|" + clean_piece(code));
    // An empty message token would still count as a message; leave it out instead.
    const std::string cleaned = clean_piece(message);
    if (!cleaned.empty()) line.append(cleaned);
    return line;
}

void ReplyLine::append(std::string_view piece) {
    text_.push_back('|');
    text_.append(piece);
}

ReplyLine& ReplyLine::add(std::string_view key, std::string_view value) {
    append(clean_piece(key));
    append(clean_piece(value));
    return *this;
}

ReplyLine& ReplyLine::add(std::string_view key, std::int64_t value) { return add(key, std::to_string(value)); }

ReplyLine& ReplyLine::token(std::string_view marker) {
    append(clean_piece(marker));
    return *this;
}

std::string price_text(double price, int digits) {
    const double value = price == 0.0 ? 0.0 : price;  // never "-0.00000"
    return fmt::format("{:.{}f}", value, digits);
}

std::string money_text(double amount) {
    const double rounded = std::round(amount * 100.0) / 100.0;
    return fmt::format("{:.2f}", rounded == 0.0 ? 0.0 : rounded);
}

}  // namespace vostrel::ea_sim
