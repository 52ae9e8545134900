#include "agents/history/backup_files.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/time.hpp"

namespace vostrel::history {
namespace {

namespace fs = std::filesystem;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool name_taken(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    return !error && fs::exists(status);
}

// Takes a run of digits from the front of `text`; nothing when there is none
// or it does not fit.
std::optional<std::int64_t> take_number(std::string_view& text, std::size_t exact_length = 0) {
    std::size_t length = 0;
    while (length < text.size() && is_digit(text[length])) ++length;
    if (length == 0 || (exact_length != 0 && length != exact_length) || length > 18) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) value = value * 10 + (text[i] - '0');
    text.remove_prefix(length);
    return value;
}

bool take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::optional<PreMigrationCopy> parse_copy_name(std::string_view name) {
    PreMigrationCopy copy;
    copy.file_name = std::string(name);
    std::string_view rest = name;
    if (!take(rest, "history-v")) return std::nullopt;
    const auto version = take_number(rest);
    if (!version || !take(rest, "-")) return std::nullopt;
    const std::string_view stamp_start = rest;
    if (!take_number(rest, 8) || !take(rest, "-") || !take_number(rest, 6)) return std::nullopt;
    copy.version = *version;
    copy.stamp = std::string(stamp_start.substr(0, 15));
    if (take(rest, "-")) {
        const auto number = take_number(rest);
        if (!number) return std::nullopt;
        copy.copy_number = *number;
    }
    if (take(rest, ".failed-check")) copy.verified = false;
    if (rest != ".db") return std::nullopt;
    return copy;
}

}  // namespace

fs::path backups_folder_of(const fs::path& db_path) {
    const fs::path folder = db_path.parent_path();
    return (folder.empty() ? fs::path(".") : folder) / "backups";
}

std::string local_file_stamp(std::int64_t unix_ms) {
    auto civil = time::local_time(unix_ms);
    if (!civil) civil = time::utc_time(unix_ms);
    if (!civil) return "00000000-000000";
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", static_cast<int>(civil->date.year()),
                       static_cast<unsigned>(civil->date.month()), static_cast<unsigned>(civil->date.day()),
                       civil->hour, civil->minute, civil->second);
}

fs::path unique_backup_path(const fs::path& folder, std::string_view stem, std::string_view extension) {
    for (int number = 1;; ++number) {
        const std::string name = number == 1 ? fmt::format("{}{}", stem, extension)
                                             : fmt::format("{}-{}{}", stem, number, extension);
        const fs::path candidate = folder / name;
        if (!name_taken(candidate) && !name_taken(folder / (name + ".partial"))) return candidate;
    }
}

Result<void> vacuum_into(sql::Connection& db, const fs::path& target) {
    return db.execute("VACUUM INTO ?1", target.string());
}

Result<sql::Connection> open_database_read_only(const fs::path& path) {
    return sql::Connection::open(path, {.mode = sql::OpenMode::read_only});
}

Result<void> check_integrity(sql::Connection& db) {
    std::vector<std::string> answers;
    auto ran = db.query_all("PRAGMA integrity_check", [&](const sql::Row& row) { answers.push_back(row.text(0)); });
    if (!ran) return ran;
    if (answers.size() == 1 && answers.front() == "ok") return {};
    std::string joined;
    for (const auto& answer : answers) {
        if (!joined.empty()) joined += "; ";
        joined += answer;
    }
    return fail(joined);
}

std::string copy_failed_message(std::string_view reason) {
    return fmt::format(
        "The history database was not upgraded, because a copy could not be made first: {}. Nothing was changed.",
        reason);
}

std::vector<PreMigrationCopy> list_pre_migration_copies(const fs::path& db_folder) {
    std::vector<PreMigrationCopy> copies;
    std::error_code error;
    // Increments through error codes, so an unreadable entry ends the list
    // instead of throwing.
    for (fs::directory_iterator it(db_folder / "backups", error), end; !error && it != end; it.increment(error)) {
        std::error_code entry_error;
        const auto status = it->symlink_status(entry_error);
        if (entry_error || !fs::is_regular_file(status)) continue;  // links and folders are not copies
        auto copy = parse_copy_name(it->path().filename().string());
        if (!copy) continue;
        const auto size = it->file_size(entry_error);
        copy->size = entry_error ? 0 : size;
        copies.push_back(std::move(*copy));
    }
    std::ranges::sort(copies, [](const PreMigrationCopy& a, const PreMigrationCopy& b) {
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        return a.copy_number > b.copy_number;
    });
    return copies;
}

}  // namespace vostrel::history
