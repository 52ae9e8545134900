#pragma once
// Entries kept in memory, for tests. It can be switched to "unavailable" to
// act like a locked keyring: every read, write and delete then fails.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "agents/secrets/secret_entries.hpp"

namespace vostrel::secrets {

class MemoryEntries final : public SecretEntries {
public:
    SecretRead read_entry(std::string_view entry) override;
    Result<void> write_entry(std::string_view entry, std::string_view text) override;
    Result<bool> delete_entry(std::string_view entry) override;

    // nullopt makes it answer again; a reason makes every call fail with it.
    void set_unavailable(std::optional<std::string> reason);
    // Every entry as stored, parts and markers included.
    std::map<std::string, std::string, std::less<>> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> entries_;
    std::optional<std::string> unavailable_;
};

}  // namespace vostrel::secrets
