// Choosing the backend, and the Secret Service backend where one answers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "agents/secrets/secret_service_entries.hpp"
#include "agents/secrets/secret_store.hpp"

namespace vostrel::secrets {
namespace {

namespace fs = std::filesystem;

TEST(OpenSecretStoreTest, ForcedBackendIsTakenAsNamed) {
    const fs::path dir = fs::temp_directory_path();
    for (const SecretBackend backend : {SecretBackend::secret_service, SecretBackend::file, SecretBackend::memory}) {
        const Result<OpenedSecretStore> opened = open_secret_store(dir, secret_backend_name(backend));
        ASSERT_TRUE(opened) << secret_backend_name(backend);
        EXPECT_EQ(opened->backend, backend);
    }

    const Result<OpenedSecretStore> unknown = open_secret_store(dir, "keychain");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message,
              "VOSTREL_SECRET_BACKEND must be \"secret-service\", \"file\" or \"memory\", not \"keychain\".");
}

TEST(OpenSecretStoreTest, ReadsTheEnvironmentAndOtherwiseFallsBackToTheFile) {
    const fs::path dir = fs::temp_directory_path();
    ASSERT_EQ(::setenv("VOSTREL_SECRET_BACKEND", "memory", 1), 0);
    const Result<OpenedSecretStore> forced = open_secret_store(dir);
    ::unsetenv("VOSTREL_SECRET_BACKEND");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->backend, SecretBackend::memory);

    const Result<OpenedSecretStore> chosen = open_secret_store(dir, std::nullopt);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->backend, secret_service_answers() ? SecretBackend::secret_service : SecretBackend::file);
}

TEST(SecretServiceEntriesTest, NoAnswerIsUnavailableNotMissing) {
    if (secret_service_answers()) GTEST_SKIP() << "a Secret Service answers here";
    const Result<OpenedSecretStore> forced = open_secret_store(fs::temp_directory_path(), "secret-service");
    ASSERT_TRUE(forced);
    const SecretRead read = forced->store.get(bridge_api_key);
    ASSERT_TRUE(read.is_unavailable());
    EXPECT_TRUE(read.reason().starts_with("The system keychain couldn't be reached: ")) << read.reason();
    EXPECT_FALSE(forced->store.set(bridge_api_key, "0123"));
}

TEST(SecretServiceEntriesTest, RoundTripsASplitValue) {
    if (!secret_service_answers()) GTEST_SKIP() << "no Secret Service on the session bus";
    const SecretStore store(std::make_shared<SecretServiceEntries>());
    const std::string name = "vostrel_test_" + std::to_string(::getpid());
    const std::string value(1500, 's');

    ASSERT_TRUE(store.set(name, value));
    EXPECT_EQ(store.get(name), SecretRead::of(value));
    ASSERT_TRUE(store.set(name, "short"));
    EXPECT_TRUE(SecretServiceEntries().read_entry(name + "#2").is_missing());
    ASSERT_TRUE(store.remove(name));
    EXPECT_TRUE(store.get(name).is_missing());
}

}  // namespace
}  // namespace vostrel::secrets
