#pragma once
// UTF-8 checks and lossy decoding over raw bytes. Anything that reaches us
// from files, sockets or other programs goes through to_valid_utf8 before it
// is treated as text.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace vostrel::text {

inline constexpr char32_t replacement_character = U'\uFFFD';

// Well-formed UTF-8: no overlongs, no encoded surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Valid text unchanged; every maximal ill-formed subpart becomes one U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// One step of decoding. An ill-formed subpart decodes as U+FFFD with
// valid == false and length = the bytes it covers (always at least 1).
struct DecodedCodePoint {
    char32_t code_point = replacement_character;
    std::size_t length = 0;
    bool valid = false;
};

// Decodes the code point starting at bytes[offset]; offset must be < bytes.size().
DecodedCodePoint decode_utf8_at(std::string_view bytes, std::size_t offset);

// Appends the UTF-8 form of a scalar value; surrogates and values above
// U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(char32_t code_point);

// Counts code points; each ill-formed subpart counts as one (as lossy decoding would show it).
std::size_t count_code_points(std::string_view bytes);

// The longest prefix holding at most max_code_points code points, never
// splitting a character.
std::string_view cut_to_code_points(std::string_view bytes, std::size_t max_code_points);

// Forward iteration over code points: `for (char32_t c : CodePoints(s))`.
// Ill-formed subparts come out as U+FFFD.
class CodePoints {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = char32_t;

        iterator() = default;
        iterator(std::string_view bytes, std::size_t offset);

        char32_t operator*() const { return current_.code_point; }
        // Byte offset of the current code point and the bytes it covers.
        std::size_t offset() const { return offset_; }
        std::size_t length() const { return current_.length; }
        bool valid() const { return current_.valid; }

        iterator& operator++();
        iterator operator++(int);
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.offset_ == b.offset_;
        }

    private:
        void load();

        std::string_view bytes_;
        std::size_t offset_ = 0;
        DecodedCodePoint current_;
    };

    explicit CodePoints(std::string_view bytes) : bytes_(bytes) {}
    iterator begin() const { return iterator(bytes_, 0); }
    iterator end() const { return iterator(bytes_, bytes_.size()); }

private:
    std::string_view bytes_;
};

}  // namespace vostrel::text
