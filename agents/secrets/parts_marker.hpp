#pragma once
// The text a main entry holds instead of a long value: U+0001, "parts:" and
// the number of parts the value was cut into.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::secrets {

std::string parts_marker(std::uint64_t count);

// The part count when `text` is a marker: the prefix, one optional "+", then
// only decimal digits whose number fits in 64 bits. Anything else is a value.
std::optional<std::uint64_t> parse_parts_marker(std::string_view text);

// Entry name of part `index` (1-based): the secret's name, "#" and the index.
std::string part_entry_name(std::string_view name, std::uint64_t index);

}  // namespace vostrel::secrets
