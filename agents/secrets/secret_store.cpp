#include "agents/secrets/secret_store.hpp"

#include <algorithm>
#include <vector>

#include "agents/secrets/memory_entries.hpp"
#include "agents/secrets/parts_marker.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::secrets {
namespace {

constexpr std::string_view save_failed = "could not save to the system keychain: ";

// Part names are built by appending "#" and a number, so a name holding "#"
// could address another secret's part.
bool is_usable_name(std::string_view name) {
    if (name.empty() || !text::is_valid_utf8(name)) return false;
    return std::ranges::none_of(name, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '#';
    });
}

Result<void> check_name(std::string_view name) {
    if (is_usable_name(name)) return {};
    return fail("That secret name can't be used: it must be non-empty UTF-8 text without control characters or \"#\".");
}

std::vector<std::string_view> cut_into_parts(std::string_view value) {
    std::vector<std::string_view> parts;
    while (!value.empty()) {
        const std::string_view part = text::cut_to_code_points(value, part_length);
        parts.push_back(part);
        value.remove_prefix(part.size());
    }
    return parts;
}

// Deletes parts first..last in order. A count read from a damaged marker may
// be huge, so the first part that is gone or refuses ends the sweep: parts are
// always written and deleted from 1 upwards, so nothing lies beyond a gap.
void delete_parts(SecretEntries& entries, std::string_view name, std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t index = first; index <= last && index != 0; ++index) {
        const Result<bool> deleted = entries.delete_entry(part_entry_name(name, index));
        if (!deleted || !*deleted) return;
    }
}

}  // namespace

SecretStore::SecretStore(std::shared_ptr<SecretEntries> entries) : entries_(std::move(entries)) {}

SecretRead SecretStore::get(std::string_view name) const {
    if (auto usable = check_name(name); !usable) return SecretRead::unavailable(usable.error().message);
    SecretRead main = entries_->read_entry(name);
    if (!main.has_value()) return main;
    if (main.value().empty()) return SecretRead::missing();
    const std::optional<std::uint64_t> count = parse_parts_marker(main.value());
    if (!count) return main;

    // The loop ends at the first missing part, so a damaged count cannot keep it going.
    std::string joined;
    for (std::uint64_t index = 1; index <= *count && index != 0; ++index) {
        SecretRead part = entries_->read_entry(part_entry_name(name, index));
        if (!part.has_value()) return part;
        joined += part.value();
    }
    if (joined.empty()) return SecretRead::missing();
    return SecretRead::of(std::move(joined));
}

Result<void> SecretStore::set(std::string_view name, std::string_view value) const {
    if (auto usable = check_name(name); !usable) return usable;
    if (!text::is_valid_utf8(value)) return fail("The secret is not valid UTF-8 text; nothing was saved.");

    // Without the old marker the parts a shorter value leaves behind could not be found again.
    const SecretRead old_main = entries_->read_entry(name);
    if (old_main.is_unavailable()) return fail(std::string(save_failed) + old_main.reason());
    const std::uint64_t old_count = parse_parts_marker(old_main.value()).value_or(0);

    // A short value that reads as a marker is kept in parts too, so it reads back as itself.
    const bool whole = text::count_code_points(value) <= part_length && !parse_parts_marker(value);
    const std::vector<std::string_view> parts = whole ? std::vector<std::string_view>{} : cut_into_parts(value);
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (auto written = entries_->write_entry(part_entry_name(name, index + 1), parts[index]); !written) {
            return fail(std::string(save_failed) + written.error().message);
        }
    }
    const std::string main_text = whole ? std::string(value) : parts_marker(parts.size());
    if (auto written = entries_->write_entry(name, main_text); !written) {
        return fail(std::string(save_failed) + written.error().message);
    }
    delete_parts(*entries_, name, parts.size() + 1, old_count);
    return {};
}

Result<void> SecretStore::remove(std::string_view name) const {
    if (auto usable = check_name(name); !usable) return usable;
    const SecretRead main = entries_->read_entry(name);
    if (main.is_unavailable()) return fail(main.reason());
    const std::uint64_t count = parse_parts_marker(main.value()).value_or(0);
    if (auto deleted = entries_->delete_entry(name); !deleted) return std::unexpected(deleted.error());
    delete_parts(*entries_, name, 1, count);
    return {};
}

SecretStore make_memory_secret_store() { return SecretStore(std::make_shared<MemoryEntries>()); }

}  // namespace vostrel::secrets
