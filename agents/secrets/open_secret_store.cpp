#include <cstdlib>

#include <fmt/format.h>

#include "agents/secrets/file_entries.hpp"
#include "agents/secrets/memory_entries.hpp"
#include "agents/secrets/secret_service_entries.hpp"
#include "agents/secrets/secret_store.hpp"

namespace vostrel::secrets {
namespace {

constexpr SecretBackend all_backends[] = {SecretBackend::secret_service, SecretBackend::file, SecretBackend::memory};

OpenedSecretStore opened(SecretBackend backend, const std::filesystem::path& data_dir) {
    switch (backend) {
        case SecretBackend::secret_service:
            return {SecretStore(std::make_shared<SecretServiceEntries>()), backend};
        case SecretBackend::file:
            return {SecretStore(std::make_shared<FileEntries>(data_dir)), backend};
        case SecretBackend::memory:
            break;
    }
    return {SecretStore(std::make_shared<MemoryEntries>()), SecretBackend::memory};
}

}  // namespace

std::string_view secret_backend_name(SecretBackend backend) {
    switch (backend) {
        case SecretBackend::secret_service:
            return "secret-service";
        case SecretBackend::file:
            return "file";
        case SecretBackend::memory:
            break;
    }
    return "memory";
}

Result<OpenedSecretStore> open_secret_store(const std::filesystem::path& data_dir,
                                            std::optional<std::string_view> forced_backend) {
    if (forced_backend && !forced_backend->empty()) {
        for (const SecretBackend backend : all_backends) {
            if (secret_backend_name(backend) == *forced_backend) return opened(backend, data_dir);
        }
        return fail(fmt::format("{} must be \"secret-service\", \"file\" or \"memory\", not \"{}\".", backend_variable,
                                *forced_backend));
    }
    return opened(secret_service_answers() ? SecretBackend::secret_service : SecretBackend::file, data_dir);
}

Result<OpenedSecretStore> open_secret_store(const std::filesystem::path& data_dir) {
    const char* forced = std::getenv(std::string(backend_variable).c_str());
    if (forced == nullptr) return open_secret_store(data_dir, std::nullopt);
    return open_secret_store(data_dir, std::string_view(forced));
}

}  // namespace vostrel::secrets
