#pragma once
// Entries in the desktop's Secret Service (GNOME Keyring, KWallet...) over
// the session bus, each an item with the attributes "service" (the
// application identifier) and "username" (the entry's name). The service is
// asked afresh on every call; a locked keyring reads as unavailable.

#include <string_view>

#include "agents/secrets/secret_entries.hpp"

namespace vostrel::secrets {

class SecretServiceEntries final : public SecretEntries {
public:
    SecretRead read_entry(std::string_view entry) override;
    Result<void> write_entry(std::string_view entry, std::string_view text) override;
    Result<bool> delete_entry(std::string_view entry) override;
};

// Whether a Secret Service answers on the session bus right now.
bool secret_service_answers();

}  // namespace vostrel::secrets
