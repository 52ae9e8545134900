#pragma once
// The per-user secret store: API keys, tokens, logins and the bridge key live
// here, never in the settings document. A value longer than 1000 characters is
// kept in parts, invisibly to callers. No cache and no state of its own: every
// call goes to the backend, so several stores on one backend agree.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agents/secrets/secret_entries.hpp"
#include "agents/secrets/secret_names.hpp"
#include "agents/secrets/secret_read.hpp"
#include "core/result.hpp"

namespace vostrel::secrets {

// Characters (Unicode scalar values) per entry; longer values are split.
inline constexpr std::size_t part_length = 1000;

class SecretStore {
public:
    explicit SecretStore(std::shared_ptr<SecretEntries> entries);

    // The value, missing (nothing stored, an empty value, or a split value
    // with a part gone), or unavailable (the backend could not be read).
    SecretRead get(std::string_view name) const;

    // Replaces whatever was stored under `name`, split or not. The value must
    // be UTF-8 text.
    Result<void> set(std::string_view name, std::string_view value) const;

    // Removes the secret and its parts; a name holding nothing succeeds.
    Result<void> remove(std::string_view name) const;

private:
    std::shared_ptr<SecretEntries> entries_;
};

enum class SecretBackend { secret_service, file, memory };

// "secret-service", "file" or "memory": the spelling VOSTREL_SECRET_BACKEND takes.
std::string_view secret_backend_name(SecretBackend backend);

struct OpenedSecretStore {
    SecretStore store;
    SecretBackend backend;
};

// Environment variable that forces one backend.
inline constexpr std::string_view backend_variable = "VOSTREL_SECRET_BACKEND";

// Chooses the backend once: the forced one when VOSTREL_SECRET_BACKEND is
// set, else the Secret Service when it answers, else "secrets.json" in the
// data folder. Fails only for an unknown forced name.
Result<OpenedSecretStore> open_secret_store(const std::filesystem::path& data_dir);
// The same with the forced backend given (nullopt or empty: choose).
Result<OpenedSecretStore> open_secret_store(const std::filesystem::path& data_dir,
                                            std::optional<std::string_view> forced_backend);

// A store kept in memory, for tests. To make reads fail, build the store on
// a MemoryEntries of your own and call its set_unavailable.
SecretStore make_memory_secret_store();

}  // namespace vostrel::secrets
