#pragma once
// Builds the Expert Advisor's reply lines: "OK" or "ERR", the kind or error
// code, an optional message, then key/value pairs, with "REC" opening a
// record and "QUOTE"/"POSITIONS" opening a section of a snapshot. Every
// piece is cleaned of the field separator and of line breaks, so a value
// can never shift the pairs that follow it.

#include <cstdint>
#include <string>
#include <string_view>

namespace vostrel::ea_sim {

class ReplyLine {
public:
    static ReplyLine ok(std::string_view kind);
    // Without a message the number of tokens after the code stays even, which
    // is how a reader tells that no message is there.
    static ReplyLine err(std::string_view code, std::string_view message);

    ReplyLine& add(std::string_view key, std::string_view value);
    ReplyLine& add(std::string_view key, std::int64_t value);
    // A marker token with no value: "REC", "QUOTE", "POSITIONS".
    ReplyLine& token(std::string_view marker);

    const std::string& text() const { return text_; }

private:
    explicit ReplyLine(std::string start) : text_(std::move(start)) {}
    void append(std::string_view piece);

    std::string text_;
};

// A piece as it may stand in a reply: without "|", control characters and
// surrounding blanks.
std::string clean_piece(std::string_view text);

// Number forms of the replies: prices with the symbol's digits, money with
// two decimals.
std::string price_text(double price, int digits);
std::string money_text(double amount);

}  // namespace vostrel::ea_sim
