#pragma once
// Strict pull reader of JSON text. It refuses a byte-order mark, nesting
// deeper than 127 levels, trailing commas and characters after the value,
// and reports each failure with its fixed message and " at line L column C".
//
// The typed readers (json_schema.hpp) drive it piece by piece. Where a
// failure is placed follows one rule: syntax found by looking at a byte
// names that byte (its index + 1 on the line); a value found to be of the
// wrong type or range names the position after it; a record's own failures
// (missing or repeated field) name the position after the record.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json_value.hpp"
#include "core/result.hpp"

namespace vostrel::json {

class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    // Skips spaces, tabs, line feeds and carriage returns; gives the next
    // byte without taking it, or nullopt at the end.
    std::optional<unsigned char> skip_whitespace();
    std::optional<unsigned char> peek() const;
    void advance() { ++index_; }

    Position position() const { return position_of(index_); }
    Position peek_position() const;
    ReadError error_here(std::string_view message) const;   // after what was taken
    ReadError error_at_peek(std::string_view message) const; // at the byte looked at
    // Places a failure that has no position yet after what was taken.
    ReadError placed(ReadError error) const;

    // Scalars. Each expects the first byte to have been looked at.
    ReadResult<void> expect_literal(std::string_view rest);  // after 'n', 't' or 'f'
    ReadResult<Number> read_number(bool positive);           // after '-', or at the first digit
    ReadResult<void> read_string(std::string& out);          // after the opening quote

    // "invalid type: <what stands here>, expected <expected>", placed after
    // that value; a '[' or '{' is named without taking it.
    ReadError invalid_type_here(std::string_view expected);

    // A number wherever a numeric field stands ('-' or a digit next),
    // else the failure naming what stands there.
    ReadResult<Number> read_number_value(std::string_view expected);
    // A string wherever a text field stands.
    ReadResult<std::string> read_string_value(std::string_view expected);

    // Walking arrays and objects. `first` starts true for each container.
    ReadResult<bool> next_element(bool& first);
    ReadResult<bool> next_key(bool& first);  // true: at the key's opening quote
    ReadResult<void> expect_colon();

    // Runs body() inside the array or object whose bracket is next: checks
    // the nesting limit, takes the bracket, runs the body, takes the closing
    // bracket. A body failure without a position is placed after the close.
    template <class Body>
    auto in_array(Body&& body) -> decltype(body());
    template <class Body>
    auto in_object(Body&& body) -> decltype(body());

    // Reads and discards one value of any kind; it must still be well-formed.
    ReadResult<void> skip_value();
    // Reads one value of any kind into a tree; a repeated key takes its later value.
    template <class Tree>
    ReadResult<Tree> read_value();

    // Only whitespace may follow the document.
    ReadResult<void> finish();

private:
    static constexpr int max_depth = 128;  // 127 nested levels are accepted

    Position position_of(std::size_t index) const;
    ReadResult<void> enter();
    void leave() { ++remaining_depth_; }
    ReadResult<void> end_array();
    ReadResult<void> end_object();
    ReadResult<void> read_escape(std::string& out);
    ReadResult<unsigned> read_hex4();
    template <class Tree>
    static Tree tree_of(const Number& number);

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = max_depth;
    std::string scratch_;
};

// The whole text as one value tree (object keys sorted; a repeated key takes
// its later value; numbers keep their class). Failure: the sentence with its
// position.
Result<Value> parse_json(std::string_view text);
// The same, keeping object keys in the order of the text.
Result<OrderedValue> parse_json_ordered(std::string_view text);

// ---------------------------------------------------------------------------

template <class Body>
auto TextReader::in_array(Body&& body) -> decltype(body()) {
    if (auto entered = enter(); !entered) return std::unexpected(std::move(entered.error()));
    advance();
    auto result = body();
    leave();
    auto closed = end_array();
    if (!result) return std::unexpected(placed(std::move(result.error())));
    if (!closed) return std::unexpected(std::move(closed.error()));
    return result;
}

template <class Body>
auto TextReader::in_object(Body&& body) -> decltype(body()) {
    if (auto entered = enter(); !entered) return std::unexpected(std::move(entered.error()));
    advance();
    auto result = body();
    leave();
    auto closed = end_object();
    if (!result) return std::unexpected(placed(std::move(result.error())));
    if (!closed) return std::unexpected(std::move(closed.error()));
    return result;
}

template <class Tree>
Tree TextReader::tree_of(const Number& number) {
    return std::visit([](auto n) { return Tree(n); }, number);
}

template <class Tree>
ReadResult<Tree> TextReader::read_value() {
    const auto next = skip_whitespace();
    if (!next) return std::unexpected(error_at_peek(message::eof_value));
    switch (*next) {
        case 'n':
            advance();
            if (auto ok = expect_literal("ull"); !ok) return std::unexpected(std::move(ok.error()));
            return Tree(nullptr);
        case 't':
            advance();
            if (auto ok = expect_literal("rue"); !ok) return std::unexpected(std::move(ok.error()));
            return Tree(true);
        case 'f':
            advance();
            if (auto ok = expect_literal("alse"); !ok) return std::unexpected(std::move(ok.error()));
            return Tree(false);
        case '"': {
            advance();
            std::string text;
            if (auto ok = read_string(text); !ok) return std::unexpected(std::move(ok.error()));
            return Tree(std::move(text));
        }
        case '[':
            return in_array([&]() -> ReadResult<Tree> {
                Tree array = Tree::array();
                bool first = true;
                while (true) {
                    auto more = next_element(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) return array;
                    auto element = read_value<Tree>();
                    if (!element) return element;
                    array.push_back(std::move(*element));
                }
            });
        case '{':
            return in_object([&]() -> ReadResult<Tree> {
                Tree object = Tree::object();
                auto& members = object.template get_ref<typename Tree::object_t&>();
                bool first = true;
                while (true) {
                    auto more = next_key(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) return object;
                    advance();
                    std::string key;
                    if (auto ok = read_string(key); !ok) return std::unexpected(std::move(ok.error()));
                    if (auto ok = expect_colon(); !ok) return std::unexpected(std::move(ok.error()));
                    auto member = read_value<Tree>();
                    if (!member) return member;
                    members[std::move(key)] = std::move(*member);
                }
            });
        default:
            if (*next == '-' || (*next >= '0' && *next <= '9')) {
                const bool positive = *next != '-';
                if (!positive) advance();
                auto number = read_number(positive);
                if (!number) return std::unexpected(std::move(number.error()));
                return tree_of<Tree>(*number);
            }
            return std::unexpected(error_at_peek(message::expected_value));
    }
}

}  // namespace vostrel::json
