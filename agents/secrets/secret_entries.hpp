#pragma once
// One credential backend: single entries addressed by name under the
// application's service. Splitting long values is the store's job, not the
// backend's, so every backend keeps the same entry layout.

#include <string>
#include <string_view>

#include "agents/secrets/secret_read.hpp"
#include "core/result.hpp"

namespace vostrel::secrets {

class SecretEntries {
public:
    virtual ~SecretEntries() = default;

    // The entry's text, missing when no such entry exists, unavailable when
    // the backend could not be asked or its answer could not be decoded.
    virtual SecretRead read_entry(std::string_view entry) = 0;

    // Creates or replaces the entry. The error is the backend's own reason.
    virtual Result<void> write_entry(std::string_view entry, std::string_view text) = 0;

    // True when an entry was removed, false when there was none.
    virtual Result<bool> delete_entry(std::string_view entry) = 0;
};

}  // namespace vostrel::secrets
