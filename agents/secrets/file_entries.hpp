#pragma once
// Entries kept in "secrets.json" in the data folder, for machines without a
// Secret Service: one JSON object of entry name to text, mode 0600, replaced
// whole and durably on every change. A file that cannot be read or parsed
// makes the backend unavailable and is never written over.

#include <filesystem>
#include <string>
#include <string_view>

#include "agents/secrets/secret_entries.hpp"

namespace vostrel::secrets {

inline constexpr std::string_view secrets_file_name = "secrets.json";

class FileEntries final : public SecretEntries {
public:
    explicit FileEntries(const std::filesystem::path& data_dir);

    SecretRead read_entry(std::string_view entry) override;
    Result<void> write_entry(std::string_view entry, std::string_view text) override;
    Result<bool> delete_entry(std::string_view entry) override;

private:
    std::filesystem::path path_;
    std::filesystem::path lock_path_;
};

}  // namespace vostrel::secrets
