#pragma once
// One schema per record type drives four things: reading it from JSON text,
// reading it from a value tree, writing it as text (pretty or compact) and
// turning it into an ordered value tree. A record is declared once:
//
//   namespace vostrel::json {
//   template <> struct Schema<Calendar> {
//       static constexpr std::string_view name = "CalendarSettings";  // "struct CalendarSettings"
//       static Calendar defaults();   // optional; otherwise Calendar{}
//       static constexpr auto fields = std::tuple{
//           field("enabled", &Calendar::enabled),
//           required("id", &Calendar::id),
//           field("api_key", &Calendar::api_key).not_written(),
//           field("alerts", &Calendar::alerts).omitted_when_empty(),
//       };
//   };
//   }
//
// Reading a record, the same on both paths: an object is read by key (exact
// match; unknown keys skipped with their values; a missing key takes the
// value of defaults(), a missing required key fails "missing field `id`");
// an array is read by position in declaration order, the remaining fields
// keeping their defaults; any other kind fails "invalid type: <found>,
// expected struct <name>". Null is refused except by std::optional members,
// which read it as absent. The first failure ends the read and nothing is
// returned. Only the text path sees a repeated key ("duplicate field `k`");
// a value tree holds each key once and is visited in ascending key order.
//
// Member types: bool, std::uint8_t..std::uint64_t, std::int8_t..std::int64_t,
// double, std::string, std::vector<T>, std::map<std::string, T> (written in
// ascending key order), std::optional<T>, std::pair<A, B> (a two-element
// array), other records, and std::variant records tagged by a key
// (TaggedSchema below). Any other type plugs in by specialising Codec<T>
// with the four functions that the specialisations here have.

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json_reader.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"
#include "core/result.hpp"

namespace vostrel::json {

// How one C++ type is read and written:
//   static ReadResult<T> read(TextReader&);      // text path
//   static ReadResult<T> from_value(const Value&); // value path
//   static void write(Writer&, const T&);
//   static OrderedValue to_value(const T&);
template <class T>
struct Codec;

template <class T>
struct Schema;

// A std::variant whose alternatives are records, written as an object whose
// first key (tag_key) names the alternative:
//   template <> struct TaggedSchema<Provider> {
//       static constexpr std::string_view name = "ProviderConfig";
//       static constexpr std::string_view tag_key = "kind";
//       static constexpr auto variants = std::tuple{
//           variant<AnthropicApi>("anthropic_api"), variant<Ollama>("ollama")};
//   };
// Read from an object (the tag by key, the other members by the
// alternative's schema) or from an array (the tag first, then the members
// by position).
template <class T>
struct TaggedSchema;

template <class T>
concept Codable = requires(TextReader& reader, const Value& value, Writer& writer, const T& object) {
    { Codec<T>::read(reader) } -> std::same_as<ReadResult<T>>;
    { Codec<T>::from_value(value) } -> std::same_as<ReadResult<T>>;
    Codec<T>::write(writer, object);
    { Codec<T>::to_value(object) } -> std::same_as<OrderedValue>;
};

template <class T>
concept RecordType = requires {
    { Schema<T>::name } -> std::convertible_to<std::string_view>;
    Schema<T>::fields;
};

template <class T>
concept TaggedType = requires {
    { TaggedSchema<T>::name } -> std::convertible_to<std::string_view>;
    { TaggedSchema<T>::tag_key } -> std::convertible_to<std::string_view>;
    TaggedSchema<T>::variants;
};

// ---------------------------------------------------------------------------
// Declaring fields and variants

template <class Record, class Member>
struct FieldDecl {
    using record_type = Record;
    using member_type = Member;

    std::string_view key;
    Member Record::*member;
    bool is_required = false;
    bool is_written = true;
    bool skip_when_empty = false;

    // Read, but never written (a value kept elsewhere, such as a secret).
    constexpr FieldDecl not_written() const {
        FieldDecl copy = *this;
        copy.is_written = false;
        return copy;
    }
    // Written only when the container holds something.
    constexpr FieldDecl omitted_when_empty() const {
        FieldDecl copy = *this;
        copy.skip_when_empty = true;
        return copy;
    }
};

// A field that takes the record's default when its key is missing.
template <class Record, class Member>
constexpr FieldDecl<Record, Member> field(std::string_view key, Member Record::*member) {
    return FieldDecl<Record, Member>{key, member};
}

// A field whose key must be present.
template <class Record, class Member>
constexpr FieldDecl<Record, Member> required(std::string_view key, Member Record::*member) {
    return FieldDecl<Record, Member>{key, member, true};
}

template <class Alternative>
struct VariantDecl {
    using type = Alternative;
    std::string_view tag;
};

template <class Alternative>
constexpr VariantDecl<Alternative> variant(std::string_view tag) {
    return VariantDecl<Alternative>{tag};
}

// ---------------------------------------------------------------------------
// Entry points

// One whole document: the value, then only whitespace. The failure is the
// sentence with " at line L column C".
template <class T>
Result<T> read_text(std::string_view text);
template <class T>
Result<T> read_tree(const Value& value);
template <class T>
std::string write_text(const T& object, Style style);
template <class T>
OrderedValue to_tree(const T& object);

// ---------------------------------------------------------------------------
// Plain kinds

namespace detail {

bool container_next(TextReader& reader, unsigned char bracket);
// The failure when the expected container is not next: what stands there, or EOF.
ReadError not_a_container(TextReader& reader, std::string_view expected);

template <class T>
constexpr std::string_view whole_number_name() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else return "i64";
}

template <class T>
concept WholeNumber =
    std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>;

// A whole number in the range of T; a decimal is the wrong type even when whole.
template <WholeNumber T>
ReadResult<T> whole_number_from(const Number& number) {
    constexpr std::string_view name = whole_number_name<T>();
    if (const auto* u = std::get_if<std::uint64_t>(&number)) {
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(*u);
        return read_failure(message::invalid_value(found::number(number), name));
    }
    if (const auto* i = std::get_if<std::int64_t>(&number)) {
        if constexpr (std::is_signed_v<T>) {
            if (*i >= std::numeric_limits<T>::min()) return static_cast<T>(*i);
        }
        return read_failure(message::invalid_value(found::number(number), name));
    }
    return read_failure(message::invalid_type(found::number(number), name));
}

}  // namespace detail

template <>
struct Codec<bool> {
    static ReadResult<bool> read(TextReader& reader);
    static ReadResult<bool> from_value(const Value& value);
    static void write(Writer& writer, bool value) { writer.boolean(value); }
    static OrderedValue to_value(bool value) { return value; }
};

template <detail::WholeNumber T>
struct Codec<T> {
    static ReadResult<T> read(TextReader& reader) {
        auto number = reader.read_number_value(detail::whole_number_name<T>());
        if (!number) return std::unexpected(std::move(number.error()));
        auto value = detail::whole_number_from<T>(*number);
        if (!value) return std::unexpected(reader.placed(std::move(value.error())));
        return value;
    }
    static ReadResult<T> from_value(const Value& value) {
        const auto number = number_of(value);
        if (!number) {
            return read_failure(message::invalid_type(found::of(value), detail::whole_number_name<T>()));
        }
        return detail::whole_number_from<T>(*number);
    }
    static void write(Writer& writer, T value) {
        if constexpr (std::is_signed_v<T>) {
            writer.integer(value);
        } else {
            writer.unsigned_integer(value);
        }
    }
    static OrderedValue to_value(T value) { return value; }
};

template <>
struct Codec<double> {
    static ReadResult<double> read(TextReader& reader);
    static ReadResult<double> from_value(const Value& value);
    static void write(Writer& writer, double value) { writer.decimal(value); }
    static OrderedValue to_value(double value) { return value; }
};

template <>
struct Codec<std::string> {
    static ReadResult<std::string> read(TextReader& reader);
    static ReadResult<std::string> from_value(const Value& value);
    static void write(Writer& writer, const std::string& value) { writer.string(value); }
    static OrderedValue to_value(const std::string& value) { return value; }
};

// ---------------------------------------------------------------------------
// Containers

template <class T>
struct Codec<std::vector<T>> {
    static constexpr std::string_view expecting = "a sequence";

    static ReadResult<std::vector<T>> read(TextReader& reader) {
        if (!detail::container_next(reader, '[')) {
            return std::unexpected(detail::not_a_container(reader, expecting));
        }
        return reader.in_array([&]() -> ReadResult<std::vector<T>> {
            std::vector<T> out;
            bool first = true;
            while (true) {
                auto more = reader.next_element(first);
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) return out;
                auto element = Codec<T>::read(reader);
                if (!element) return std::unexpected(std::move(element.error()));
                out.push_back(std::move(*element));
            }
        });
    }
    static ReadResult<std::vector<T>> from_value(const Value& value) {
        if (!value.is_array()) return read_failure(message::invalid_type(found::of(value), expecting));
        std::vector<T> out;
        out.reserve(value.size());
        for (const Value& element : value) {
            auto item = Codec<T>::from_value(element);
            if (!item) return std::unexpected(std::move(item.error()));
            out.push_back(std::move(*item));
        }
        return out;
    }
    static void write(Writer& writer, const std::vector<T>& list) {
        writer.begin_array();
        for (const auto& element : list) Codec<T>::write(writer, element);
        writer.end_array();
    }
    static OrderedValue to_value(const std::vector<T>& list) {
        OrderedValue out = OrderedValue::array();
        for (const auto& element : list) out.push_back(Codec<T>::to_value(element));
        return out;
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    using Map = std::map<std::string, T>;
    static constexpr std::string_view expecting = "a map";

    static ReadResult<Map> read(TextReader& reader) {
        if (!detail::container_next(reader, '{')) {
            return std::unexpected(detail::not_a_container(reader, expecting));
        }
        return reader.in_object([&]() -> ReadResult<Map> {
            Map out;
            bool first = true;
            while (true) {
                auto more = reader.next_key(first);
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) return out;
                reader.advance();
                std::string key;
                if (auto ok = reader.read_string(key); !ok) return std::unexpected(std::move(ok.error()));
                if (auto ok = reader.expect_colon(); !ok) return std::unexpected(std::move(ok.error()));
                auto member = Codec<T>::read(reader);
                if (!member) return std::unexpected(std::move(member.error()));
                out.insert_or_assign(std::move(key), std::move(*member));
            }
        });
    }
    static ReadResult<Map> from_value(const Value& value) {
        if (!value.is_object()) return read_failure(message::invalid_type(found::of(value), expecting));
        Map out;
        for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
            auto item = Codec<T>::from_value(member);
            if (!item) return std::unexpected(std::move(item.error()));
            out.emplace(key, std::move(*item));
        }
        return out;
    }
    static void write(Writer& writer, const Map& map) {
        writer.begin_object();
        for (const auto& [key, member] : map) {
            writer.key(key);
            Codec<T>::write(writer, member);
        }
        writer.end_object();
    }
    static OrderedValue to_value(const Map& map) {
        OrderedValue out = OrderedValue::object();
        for (const auto& [key, member] : map) out.emplace(key, Codec<T>::to_value(member));
        return out;
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static ReadResult<std::optional<T>> read(TextReader& reader) {
        if (reader.skip_whitespace() == 'n') {
            reader.advance();
            if (auto ok = reader.expect_literal("ull"); !ok) return std::unexpected(std::move(ok.error()));
            return std::optional<T>{};
        }
        auto value = Codec<T>::read(reader);
        if (!value) return std::unexpected(std::move(value.error()));
        return std::optional<T>(std::move(*value));
    }
    static ReadResult<std::optional<T>> from_value(const Value& value) {
        if (value.is_null()) return std::optional<T>{};
        auto inner = Codec<T>::from_value(value);
        if (!inner) return std::unexpected(std::move(inner.error()));
        return std::optional<T>(std::move(*inner));
    }
    static void write(Writer& writer, const std::optional<T>& value) {
        if (value) {
            Codec<T>::write(writer, *value);
        } else {
            writer.null();
        }
    }
    static OrderedValue to_value(const std::optional<T>& value) {
        return value ? Codec<T>::to_value(*value) : OrderedValue(nullptr);
    }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
    using Pair = std::pair<A, B>;
    static constexpr std::string_view expecting = "a tuple of size 2";

    static ReadResult<Pair> read(TextReader& reader) {
        if (!detail::container_next(reader, '[')) {
            return std::unexpected(detail::not_a_container(reader, expecting));
        }
        return reader.in_array([&]() -> ReadResult<Pair> {
            bool first = true;
            auto has_first = reader.next_element(first);
            if (!has_first) return std::unexpected(std::move(has_first.error()));
            if (!*has_first) return read_failure(message::invalid_length(0, expecting));
            auto a = Codec<A>::read(reader);
            if (!a) return std::unexpected(std::move(a.error()));
            auto has_second = reader.next_element(first);
            if (!has_second) return std::unexpected(std::move(has_second.error()));
            if (!*has_second) return read_failure(message::invalid_length(1, expecting));
            auto b = Codec<B>::read(reader);
            if (!b) return std::unexpected(std::move(b.error()));
            return Pair(std::move(*a), std::move(*b));
        });
    }
    static ReadResult<Pair> from_value(const Value& value) {
        if (!value.is_array()) return read_failure(message::invalid_type(found::of(value), expecting));
        if (value.empty()) return read_failure(message::invalid_length(0, expecting));
        auto a = Codec<A>::from_value(value[0]);
        if (!a) return std::unexpected(std::move(a.error()));
        if (value.size() < 2) return read_failure(message::invalid_length(1, expecting));
        auto b = Codec<B>::from_value(value[1]);
        if (!b) return std::unexpected(std::move(b.error()));
        if (value.size() > 2) {
            return read_failure(message::invalid_length(value.size(), "fewer elements in array"));
        }
        return Pair(std::move(*a), std::move(*b));
    }
    static void write(Writer& writer, const Pair& pair) {
        writer.begin_array();
        Codec<A>::write(writer, pair.first);
        Codec<B>::write(writer, pair.second);
        writer.end_array();
    }
    static OrderedValue to_value(const Pair& pair) {
        OrderedValue out = OrderedValue::array();
        out.push_back(Codec<A>::to_value(pair.first));
        out.push_back(Codec<B>::to_value(pair.second));
        return out;
    }
};

// ---------------------------------------------------------------------------
// Records

namespace detail {

template <class T>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Schema<T>::fields)>>;

template <class T>
T default_of() {
    if constexpr (requires { Schema<T>::defaults(); }) {
        return Schema<T>::defaults();
    } else {
        return T{};
    }
}

// How failures name a record: "struct Name", or for an alternative of a
// tagged variant "struct variant Owner::Name".
struct RecordLabel {
    std::string_view name;
    std::string_view owner;  // empty for a record of its own

    std::string expecting() const;
    std::string with_elements(std::size_t count) const;  // "struct X with 3 elements"
};

std::string expected_in_sequence(std::size_t count);  // "3 elements in sequence"

template <class T>
std::size_t field_index(std::string_view key) {
    std::size_t index = field_count<T>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((std::get<I>(Schema<T>::fields).key == key ? (index = I, true) : false) || ...);
    }(std::make_index_sequence<field_count<T>>{});
    return index;
}

// Calls action(field) for the field at a runtime index.
template <class T, class Action>
ReadResult<void> with_field(std::size_t index, Action&& action) {
    ReadResult<void> result;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((index == I ? (result = action(std::get<I>(Schema<T>::fields)), true) : false) || ...);
    }(std::make_index_sequence<field_count<T>>{});
    return result;
}

template <class T, std::size_t N>
std::optional<std::string_view> first_missing_required(const std::array<bool, N>& seen) {
    std::optional<std::string_view> missing;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((std::get<I>(Schema<T>::fields).is_required && !seen[I]
                    ? (missing = std::get<I>(Schema<T>::fields).key, true)
                    : false) ||
               ...);
    }(std::make_index_sequence<N>{});
    return missing;
}

template <class Field, class Record>
void store(Record& record, const Field& decl, typename Field::member_type&& value) {
    record.*(decl.member) = std::move(value);
}

template <class T>
ReadResult<T> read_record_members(TextReader& reader) {
    constexpr std::size_t count = field_count<T>;
    T record = default_of<T>();
    std::array<bool, count> seen{};
    bool first = true;
    std::string key;
    while (true) {
        auto more = reader.next_key(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        reader.advance();
        key.clear();
        if (auto ok = reader.read_string(key); !ok) return std::unexpected(std::move(ok.error()));
        const std::size_t index = field_index<T>(key);
        if (index < count && seen[index]) return read_failure(message::duplicate_field(key));
        if (auto ok = reader.expect_colon(); !ok) return std::unexpected(std::move(ok.error()));
        if (index == count) {
            if (auto ok = reader.skip_value(); !ok) return std::unexpected(std::move(ok.error()));
            continue;
        }
        seen[index] = true;
        auto stored = with_field<T>(index, [&](const auto& decl) -> ReadResult<void> {
            using Member = typename std::remove_cvref_t<decltype(decl)>::member_type;
            auto value = Codec<Member>::read(reader);
            if (!value) return std::unexpected(std::move(value.error()));
            store(record, decl, std::move(*value));
            return {};
        });
        if (!stored) return std::unexpected(std::move(stored.error()));
    }
    if (const auto missing = first_missing_required<T>(seen)) {
        return read_failure(message::missing_field(*missing));
    }
    return record;
}

template <class T>
ReadResult<T> read_record_elements(TextReader& reader, const RecordLabel& label) {
    T record = default_of<T>();
    bool first = true;
    ReadResult<void> status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((status = [&]() -> ReadResult<void> {
                    const auto& decl = std::get<I>(Schema<T>::fields);
                    using Member = typename std::remove_cvref_t<decltype(decl)>::member_type;
                    auto more = reader.next_element(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) {
                        if (decl.is_required) {
                            return read_failure(message::invalid_length(I, label.with_elements(field_count<T>)));
                        }
                        return {};
                    }
                    auto value = Codec<Member>::read(reader);
                    if (!value) return std::unexpected(std::move(value.error()));
                    store(record, decl, std::move(*value));
                    return {};
                }(),
                status.has_value()) &&
               ...);
    }(std::make_index_sequence<field_count<T>>{});
    if (!status) return std::unexpected(std::move(status.error()));
    return record;
}

template <class T>
ReadResult<T> read_record_text(TextReader& reader, const RecordLabel& label) {
    const auto next = reader.skip_whitespace();
    if (!next) return std::unexpected(reader.error_at_peek(message::eof_value));
    if (*next == '{') return reader.in_object([&] { return read_record_members<T>(reader); });
    if (*next == '[') return reader.in_array([&] { return read_record_elements<T>(reader, label); });
    return std::unexpected(reader.invalid_type_here(label.expecting()));
}

// Members as (key, value) pairs in the order to visit them; a key may repeat.
template <class T, class Entries>
ReadResult<T> read_record_entries(const Entries& entries) {
    constexpr std::size_t count = field_count<T>;
    T record = default_of<T>();
    std::array<bool, count> seen{};
    for (const auto& entry : entries) {
        const std::size_t index = field_index<T>(entry.first);
        if (index == count) continue;
        if (seen[index]) return read_failure(message::duplicate_field(entry.first));
        seen[index] = true;
        auto stored = with_field<T>(index, [&](const auto& decl) -> ReadResult<void> {
            using Member = typename std::remove_cvref_t<decltype(decl)>::member_type;
            auto value = Codec<Member>::from_value(entry.second);
            if (!value) return std::unexpected(std::move(value.error()));
            store(record, decl, std::move(*value));
            return {};
        });
        if (!stored) return std::unexpected(std::move(stored.error()));
    }
    if (const auto missing = first_missing_required<T>(seen)) {
        return read_failure(message::missing_field(*missing));
    }
    return record;
}

// Fields by position; elements beyond the fields are the caller's to refuse.
template <class T>
ReadResult<T> read_record_sequence(const std::vector<Value>& elements, const RecordLabel& label) {
    T record = default_of<T>();
    ReadResult<void> status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((status = [&]() -> ReadResult<void> {
                    const auto& decl = std::get<I>(Schema<T>::fields);
                    using Member = typename std::remove_cvref_t<decltype(decl)>::member_type;
                    if (I >= elements.size()) {
                        if (decl.is_required) {
                            return read_failure(message::invalid_length(I, label.with_elements(field_count<T>)));
                        }
                        return {};
                    }
                    auto value = Codec<Member>::from_value(elements[I]);
                    if (!value) return std::unexpected(std::move(value.error()));
                    store(record, decl, std::move(*value));
                    return {};
                }(),
                status.has_value()) &&
               ...);
    }(std::make_index_sequence<field_count<T>>{});
    if (!status) return std::unexpected(std::move(status.error()));
    return record;
}

template <class T>
ReadResult<T> read_record_value(const Value& value, const RecordLabel& label) {
    if (value.is_object()) return read_record_entries<T>(value.get_ref<const Value::object_t&>());
    if (value.is_array()) {
        const auto& elements = value.get_ref<const Value::array_t&>();
        auto record = read_record_sequence<T>(elements, label);
        if (record && elements.size() > field_count<T>) {
            return read_failure(message::invalid_length(elements.size(), "fewer elements in array"));
        }
        return record;
    }
    return read_failure(message::invalid_type(found::of(value), label.expecting()));
}

template <class Member>
bool is_empty_member(const Member& member) {
    if constexpr (requires { member.empty(); }) {
        return member.empty();
    } else {
        return false;
    }
}

template <class T>
void write_fields(Writer& writer, const T& record) {
    std::apply(
        [&](const auto&... decl) {
            auto write_one = [&](const auto& one) {
                using Member = typename std::remove_cvref_t<decltype(one)>::member_type;
                const Member& member = record.*(one.member);
                if (!one.is_written || (one.skip_when_empty && is_empty_member(member))) return;
                writer.key(one.key);
                Codec<Member>::write(writer, member);
            };
            (write_one(decl), ...);
        },
        Schema<T>::fields);
}

template <class T>
void add_fields(OrderedValue& object, const T& record) {
    std::apply(
        [&](const auto&... decl) {
            auto add_one = [&](const auto& one) {
                using Member = typename std::remove_cvref_t<decltype(one)>::member_type;
                const Member& member = record.*(one.member);
                if (!one.is_written || (one.skip_when_empty && is_empty_member(member))) return;
                object.emplace(std::string(one.key), Codec<Member>::to_value(member));
            };
            (add_one(decl), ...);
        },
        Schema<T>::fields);
}

template <class T>
constexpr bool all_members_codable() {
    return std::apply(
        [](const auto&... decl) {
            return (Codable<typename std::remove_cvref_t<decltype(decl)>::member_type> && ...);
        },
        Schema<T>::fields);
}

}  // namespace detail

template <RecordType T>
struct Codec<T> {
    static constexpr detail::RecordLabel label{Schema<T>::name, {}};

    static ReadResult<T> read(TextReader& reader) {
        check();
        return detail::read_record_text<T>(reader, label);
    }
    static ReadResult<T> from_value(const Value& value) {
        check();
        return detail::read_record_value<T>(value, label);
    }
    static void write(Writer& writer, const T& record) {
        check();
        writer.begin_object();
        detail::write_fields(writer, record);
        writer.end_object();
    }
    static OrderedValue to_value(const T& record) {
        check();
        OrderedValue object = OrderedValue::object();
        detail::add_fields(object, record);
        return object;
    }

private:
    static constexpr void check() {
        static_assert(detail::all_members_codable<T>(),
                      "a member type of this record has no Codec: give it a Schema, a "
                      "TaggedSchema or a Codec specialisation");
    }
};

// ---------------------------------------------------------------------------
// Tagged variants

namespace detail {

template <class T>
inline constexpr std::size_t variant_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(TaggedSchema<T>::variants)>>;

template <class T>
std::string tagged_expecting() {
    return "internally tagged enum " + std::string(TaggedSchema<T>::name);
}

template <class T>
std::optional<std::size_t> variant_index(std::string_view tag) {
    std::optional<std::size_t> index;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((std::get<I>(TaggedSchema<T>::variants).tag == tag ? (index = I, true) : false) || ...);
    }(std::make_index_sequence<variant_count<T>>{});
    return index;
}

template <class T>
std::string unknown_variant(std::string_view tag) {
    return std::apply(
        [&](const auto&... decl) { return message::unknown_variant(tag, {decl.tag...}); },
        TaggedSchema<T>::variants);
}

inline constexpr std::string_view variant_identifier = "variant identifier";

// The tag and the other members, kept as they were written until the
// alternative is known.
struct TaggedContent {
    std::size_t variant = 0;
    std::variant<std::vector<std::pair<std::string, Value>>, std::vector<Value>> members;
};

template <class T>
ReadResult<std::size_t> read_tag_text(TextReader& reader) {
    const auto next = reader.skip_whitespace();
    if (!next) return std::unexpected(reader.error_at_peek(message::eof_value));
    if (*next != '"') return std::unexpected(reader.invalid_type_here(variant_identifier));
    reader.advance();
    std::string tag;
    if (auto ok = reader.read_string(tag); !ok) return std::unexpected(std::move(ok.error()));
    if (const auto index = variant_index<T>(tag)) return *index;
    return std::unexpected(reader.placed(ReadError{unknown_variant<T>(tag), std::nullopt}));
}

template <class T>
ReadResult<std::size_t> read_tag_value(const Value& value) {
    if (!value.is_string()) {
        return read_failure(message::invalid_type(found::of(value), variant_identifier));
    }
    const auto& tag = value.get_ref<const std::string&>();
    if (const auto index = variant_index<T>(tag)) return *index;
    return read_failure(unknown_variant<T>(tag));
}

template <class T>
ReadResult<TaggedContent> buffer_members_text(TextReader& reader) {
    const std::string_view tag_key = TaggedSchema<T>::tag_key;
    std::optional<std::size_t> variant;
    std::vector<std::pair<std::string, Value>> members;
    bool first = true;
    while (true) {
        auto more = reader.next_key(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        reader.advance();
        std::string key;
        if (auto ok = reader.read_string(key); !ok) return std::unexpected(std::move(ok.error()));
        if (key == tag_key && variant) return read_failure(message::duplicate_field(tag_key));
        if (auto ok = reader.expect_colon(); !ok) return std::unexpected(std::move(ok.error()));
        if (key == tag_key) {
            auto index = read_tag_text<T>(reader);
            if (!index) return std::unexpected(std::move(index.error()));
            variant = *index;
            continue;
        }
        auto member = reader.read_value<Value>();
        if (!member) return std::unexpected(std::move(member.error()));
        members.emplace_back(std::move(key), std::move(*member));
    }
    if (!variant) return read_failure(message::missing_field(tag_key));
    return TaggedContent{*variant, std::move(members)};
}

template <class T>
ReadResult<TaggedContent> buffer_elements_text(TextReader& reader) {
    bool first = true;
    auto has_tag = reader.next_element(first);
    if (!has_tag) return std::unexpected(std::move(has_tag.error()));
    if (!*has_tag) return read_failure(message::missing_field(TaggedSchema<T>::tag_key));
    auto variant = read_tag_text<T>(reader);
    if (!variant) return std::unexpected(std::move(variant.error()));
    std::vector<Value> elements;
    while (true) {
        auto more = reader.next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto element = reader.read_value<Value>();
        if (!element) return std::unexpected(std::move(element.error()));
        elements.push_back(std::move(*element));
    }
    return TaggedContent{*variant, std::move(elements)};
}

template <class T>
ReadResult<TaggedContent> buffer_value(const Value& value) {
    const std::string tag_key(TaggedSchema<T>::tag_key);
    if (value.is_object()) {
        std::optional<std::size_t> variant;
        std::vector<std::pair<std::string, Value>> members;
        for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
            if (key == tag_key) {
                auto index = read_tag_value<T>(member);
                if (!index) return std::unexpected(std::move(index.error()));
                variant = *index;
            } else {
                members.emplace_back(key, member);
            }
        }
        if (!variant) return read_failure(message::missing_field(tag_key));
        return TaggedContent{*variant, std::move(members)};
    }
    if (value.is_array()) {
        if (value.empty()) return read_failure(message::missing_field(tag_key));
        auto variant = read_tag_value<T>(value[0]);
        if (!variant) return std::unexpected(std::move(variant.error()));
        return TaggedContent{*variant, std::vector<Value>(value.begin() + 1, value.end())};
    }
    return read_failure(message::invalid_type(found::of(value), tagged_expecting<T>()));
}

template <class T, class Alternative>
ReadResult<T> read_alternative(const TaggedContent& content) {
    const RecordLabel label{Schema<Alternative>::name, TaggedSchema<T>::name};
    ReadResult<Alternative> alternative = std::visit(
        [&](const auto& members) -> ReadResult<Alternative> {
            using Members = std::remove_cvref_t<decltype(members)>;
            if constexpr (std::is_same_v<Members, std::vector<Value>>) {
                auto record = read_record_sequence<Alternative>(members, label);
                if (record && members.size() > field_count<Alternative>) {
                    return read_failure(message::invalid_length(
                        members.size(), expected_in_sequence(field_count<Alternative>)));
                }
                return record;
            } else {
                return read_record_entries<Alternative>(members);
            }
        },
        content.members);
    if (!alternative) return std::unexpected(std::move(alternative.error()));
    return T(std::in_place_type<Alternative>, std::move(*alternative));
}

template <class T, std::size_t I>
using alternative_at =
    typename std::remove_cvref_t<decltype(std::get<I>(TaggedSchema<T>::variants))>::type;

template <class T>
ReadResult<T> read_tagged(const TaggedContent& content) {
    using Reader = ReadResult<T> (*)(const TaggedContent&);
    static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Reader, sizeof...(I)>{&read_alternative<T, alternative_at<T, I>>...};
    }(std::make_index_sequence<variant_count<T>>{});
    return readers[content.variant](content);
}

template <class T, class Alternative>
std::string_view tag_of() {
    std::string_view tag;
    std::apply(
        [&](const auto&... decl) {
            (void)((std::is_same_v<typename std::remove_cvref_t<decltype(decl)>::type, Alternative>
                        ? (tag = decl.tag, true)
                        : false) ||
                   ...);
        },
        TaggedSchema<T>::variants);
    return tag;
}

}  // namespace detail

template <TaggedType T>
struct Codec<T> {
    // Failures inside the chosen alternative have no position of their own;
    // the enclosing record or list places them after itself.
    static ReadResult<T> read(TextReader& reader) {
        const auto next = reader.skip_whitespace();
        if (!next) return std::unexpected(reader.error_at_peek(message::eof_value));
        ReadResult<detail::TaggedContent> content;
        if (*next == '{') {
            content = reader.in_object([&] { return detail::buffer_members_text<T>(reader); });
        } else if (*next == '[') {
            content = reader.in_array([&] { return detail::buffer_elements_text<T>(reader); });
        } else {
            return std::unexpected(reader.invalid_type_here(detail::tagged_expecting<T>()));
        }
        if (!content) return std::unexpected(std::move(content.error()));
        return detail::read_tagged<T>(*content);
    }
    static ReadResult<T> from_value(const Value& value) {
        auto content = detail::buffer_value<T>(value);
        if (!content) return std::unexpected(std::move(content.error()));
        return detail::read_tagged<T>(*content);
    }
    static void write(Writer& writer, const T& tagged) {
        std::visit(
            [&](const auto& alternative) {
                using Alternative = std::remove_cvref_t<decltype(alternative)>;
                writer.begin_object();
                writer.key(TaggedSchema<T>::tag_key);
                writer.string(detail::tag_of<T, Alternative>());
                detail::write_fields(writer, alternative);
                writer.end_object();
            },
            tagged);
    }
    static OrderedValue to_value(const T& tagged) {
        return std::visit(
            [&](const auto& alternative) {
                using Alternative = std::remove_cvref_t<decltype(alternative)>;
                OrderedValue object = OrderedValue::object();
                object.emplace(std::string(TaggedSchema<T>::tag_key),
                               std::string(detail::tag_of<T, Alternative>()));
                detail::add_fields(object, alternative);
                return object;
            },
            tagged);
    }
};

// ---------------------------------------------------------------------------

template <class T>
Result<T> read_text(std::string_view text) {
    static_assert(Codable<T>, "no Codec for this type: give it a Schema or a Codec specialisation");
    TextReader reader(text);
    auto value = Codec<T>::read(reader);
    if (!value) return fail(value.error().sentence());
    if (auto end = reader.finish(); !end) return fail(end.error().sentence());
    return std::move(*value);
}

template <class T>
Result<T> read_tree(const Value& value) {
    static_assert(Codable<T>, "no Codec for this type: give it a Schema or a Codec specialisation");
    auto read = Codec<T>::from_value(value);
    if (!read) return fail(read.error().sentence());
    return std::move(*read);
}

template <class T>
std::string write_text(const T& object, Style style) {
    Writer writer(style);
    Codec<T>::write(writer, object);
    return writer.take();
}

template <class T>
OrderedValue to_tree(const T& object) {
    return Codec<T>::to_value(object);
}

}  // namespace vostrel::json
