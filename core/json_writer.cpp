#include "core/json_writer.hpp"

#include <array>
#include <charconv>

#include "core/number_text.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::json {
namespace {

template <class Int>
void append_integer(std::string& out, Int value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(run_start, i - run_start));
        run_start = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    out.append(text.substr(run_start));
    out += '"';
}

template <class Tree>
void write_any(Writer& writer, const Tree& value) {
    using Kind = nlohmann::detail::value_t;
    switch (value.type()) {
        case Kind::null:
        case Kind::discarded: writer.null(); return;
        case Kind::boolean: writer.boolean(value.template get<bool>()); return;
        case Kind::number_integer: writer.integer(value.template get<std::int64_t>()); return;
        case Kind::number_unsigned: writer.unsigned_integer(value.template get<std::uint64_t>()); return;
        case Kind::number_float: writer.decimal(value.template get<double>()); return;
        case Kind::string: writer.string(value.template get_ref<const std::string&>()); return;
        case Kind::object:
            writer.begin_object();
            for (const auto& [name, member] : value.items()) {
                writer.key(name);
                write_any(writer, member);
            }
            writer.end_object();
            return;
        case Kind::array:
            writer.begin_array();
            for (const auto& element : value) write_any(writer, element);
            writer.end_array();
            return;
        case Kind::binary:
            writer.begin_array();
            for (std::uint8_t byte : value.get_binary()) writer.unsigned_integer(byte);
            writer.end_array();
            return;
    }
}

}  // namespace

void append_string_literal(std::string& out, std::string_view text) {
    if (text::is_valid_utf8(text)) {
        append_escaped(out, text);
    } else {
        append_escaped(out, text::to_valid_utf8(text));
    }
}

Writer::Writer(Style style, std::size_t reserve) : style_(style) { out_.reserve(reserve); }

void Writer::new_line() {
    if (style_ != Style::pretty) return;
    out_ += '\n';
    out_.append(levels_.size() * 2, ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (level.has_members) out_ += ',';
    level.has_members = true;
    new_line();
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
    before_value();
    append_integer(out_, value);
}

void Writer::unsigned_integer(std::uint64_t value) {
    before_value();
    append_integer(out_, value);
}

void Writer::decimal(double value) {
    before_value();
    out_ += float_text(value);
}

void Writer::string(std::string_view text) {
    before_value();
    append_string_literal(out_, text);
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    levels_.push_back(Level{true});
}

void Writer::key(std::string_view name) {
    Level& level = levels_.back();
    if (level.has_members) out_ += ',';
    level.has_members = true;
    new_line();
    append_string_literal(out_, name);
    out_ += style_ == Style::pretty ? ": " : ":";
    after_key_ = true;
}

void Writer::close(char bracket) {
    const bool had_members = levels_.back().has_members;
    levels_.pop_back();
    if (had_members) new_line();
    out_ += bracket;
}

void Writer::end_object() { close('}'); }

void Writer::begin_array() {
    before_value();
    out_ += '[';
    levels_.push_back(Level{false});
}

void Writer::end_array() { close(']'); }

void write_tree(Writer& writer, const Value& value) { write_any(writer, value); }
void write_tree(Writer& writer, const OrderedValue& value) { write_any(writer, value); }

std::string write_tree(const Value& value, Style style) {
    Writer writer(style);
    write_any(writer, value);
    return writer.take();
}

std::string write_tree(const OrderedValue& value, Style style) {
    Writer writer(style);
    write_any(writer, value);
    return writer.take();
}

}  // namespace vostrel::json
