#include "core/text_utf8.hpp"

namespace vostrel::text {
namespace {

struct SequenceShape {
    std::size_t length = 0;         // 0: not a lead byte
    unsigned char second_low = 0x80;  // the second byte's range narrows to rule out
    unsigned char second_high = 0xBF; // overlongs, surrogates and values past U+10FFFF
};

// Well-formed sequences as the Unicode standard's table lists them.
constexpr SequenceShape shape_of(unsigned char lead) {
    if (lead < 0x80) return {1, 0x80, 0xBF};
    if (lead < 0xC2) return {};
    if (lead < 0xE0) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead < 0xF0) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead < 0xF4) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {};
}

constexpr char32_t lead_bits(unsigned char lead, std::size_t length) {
    switch (length) {
        case 1: return lead;
        case 2: return lead & 0x1Fu;
        case 3: return lead & 0x0Fu;
        default: return lead & 0x07u;
    }
}

}  // namespace

DecodedCodePoint decode_utf8_at(std::string_view bytes, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(bytes[offset]);
    const SequenceShape shape = shape_of(lead);
    if (shape.length == 0) return {replacement_character, 1, false};
    if (shape.length == 1) return {lead, 1, true};

    char32_t value = lead_bits(lead, shape.length);
    std::size_t taken = 1;
    while (taken < shape.length) {
        const std::size_t at = offset + taken;
        if (at >= bytes.size()) break;
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const unsigned char low = taken == 1 ? shape.second_low : 0x80;
        const unsigned char high = taken == 1 ? shape.second_high : 0xBF;
        if (byte < low || byte > high) break;
        value = (value << 6) | (byte & 0x3Fu);
        ++taken;
    }
    // A truncated or interrupted sequence is one maximal subpart: the bytes that still fit.
    if (taken < shape.length) return {replacement_character, taken, false};
    return {value, taken, true};
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
            ++offset;
            continue;
        }
        const DecodedCodePoint step = decode_utf8_at(bytes, offset);
        if (!step.valid) return false;
        offset += step.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const DecodedCodePoint step = decode_utf8_at(bytes, offset);
        if (step.valid) {
            out.append(bytes.substr(offset, step.length));
        } else {
            append_utf8(out, replacement_character);
        }
        offset += step.length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t code_point) {
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        code_point = replacement_character;
    }
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

std::string encode_utf8(char32_t code_point) {
    std::string out;
    append_utf8(out, code_point);
    return out;
}

std::size_t count_code_points(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < bytes.size(); ++count) {
        offset += decode_utf8_at(bytes, offset).length;
    }
    return count;
}

std::string_view cut_to_code_points(std::string_view bytes, std::size_t max_code_points) {
    std::size_t offset = 0;
    for (std::size_t count = 0; count < max_code_points && offset < bytes.size(); ++count) {
        offset += decode_utf8_at(bytes, offset).length;
    }
    return bytes.substr(0, offset);
}

CodePoints::iterator::iterator(std::string_view bytes, std::size_t offset)
    : bytes_(bytes), offset_(offset) {
    load();
}

void CodePoints::iterator::load() {
    current_ = offset_ < bytes_.size() ? decode_utf8_at(bytes_, offset_) : DecodedCodePoint{};
}

CodePoints::iterator& CodePoints::iterator::operator++() {
    offset_ += current_.length;
    load();
    return *this;
}

CodePoints::iterator CodePoints::iterator::operator++(int) {
    iterator before = *this;
    ++*this;
    return before;
}

}  // namespace vostrel::text
